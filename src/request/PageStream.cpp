// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/PageStream.h"

#include "protocol/Wire.h"
#include "request/Logging.h"
#include "request/ServerSocket.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace www {

namespace {

constexpr qsizetype kEndSize = qsizetype(sizeof kFrameEnd) - 1;

// Reads up to size bytes at offset; fewer only at the end of the file. -1 on failure.
qsizetype readAt(int fd, char *into, qsizetype size, qint64 offset)
{
    qsizetype used = 0;
    while (used < size) {
        const ssize_t n = ::pread(fd, into + used, size_t(size - used), off_t(offset + used));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        used += n;
    }
    return used;
}

} // namespace

bool SendPageFrame(ClientSocket &socket, const QByteArray &header, OpenedPage page,
                   QString *error)
{
    if (page.size() > kStreamedPageFrom) {
        auto stream = std::make_unique<PageStream>(header, std::move(page));
        if (!stream->start()) {
            if (error)
                *error = stream->cannotReadText();
            return false;
        }
        socket.sendStream(std::move(stream));
        return true;
    }

    // One buffer for the whole frame: the page is read into it right behind the header,
    // and when it is in wire form already (the editor writes pages so), only the end
    // marker is added.
    const qsizetype size = qsizetype(page.size());
    QByteArray frame;
    frame.resize(header.size() + size + 2 + kEndSize);
    std::memcpy(frame.data(), header.constData(), size_t(header.size()));
    char *body = frame.data() + header.size();
    const qsizetype got = readAt(page.fd(), body, size, 0);
    if (got < 0) {
        if (error)
            *error = page.cannotReadText();
        return false;
    }
    char *end = body + got;
    switch (WireFormOf(body, got)) {
    case WireForm::MissingLastEnd:
        *end++ = '\r';
        *end++ = '\n';
        [[fallthrough]];
    case WireForm::Exact:
        std::memcpy(end, kFrameEnd, size_t(kEndSize));
        frame.truncate(end + kEndSize - frame.constData());
        break;
    case WireForm::Other: {
        QByteArray converted;
        converted.resize(header.size() + PageLineConverter::roomFor(got) + 2 + kEndSize);
        std::memcpy(converted.data(), header.constData(), size_t(header.size()));
        PageLineConverter lines;
        char *out = converted.data() + header.size();
        out += lines.convert(body, got, out);
        out += lines.finish(out);
        std::memcpy(out, kFrameEnd, size_t(kEndSize));
        converted.truncate(out + kEndSize - converted.constData());
        frame = std::move(converted);
        break;
    }
    }
    socket.sendText(frame);
    return true;
}

// ---------------------------------------------------------------------------
// PageStream

PageStream::PageStream(const QByteArray &header, OpenedPage page)
    : m_page(std::move(page))
    , m_end(m_page.size())
    , m_out(header)
{
}

PageStream::~PageStream() = default;

QString PageStream::cannotReadText() const
{
    return m_page.cannotReadText();
}

bool PageStream::start()
{
    m_chunk = std::make_unique_for_overwrite<char[]>(size_t(kChunk));
    return fill();
}

qint64 PageStream::pendingBytes() const
{
    return (m_out.size() - m_outAt) + (m_asIsEnd - m_asIsAt) + (m_chunkSize - m_unconverted)
           + (m_end - m_readAt) + (m_finished ? m_tailEnd - m_tailAt : 2 + kEndSize);
}

// Makes the next part of the frame; false when reading the page failed.
bool PageStream::fill()
{
    if (m_unconverted < m_chunkSize) {
        convertPiece();
        return true;
    }
    if (m_lines.ended() || m_readAt >= m_end) {
        finishFrame();
        return true;
    }
    const qsizetype want = qsizetype(qMin<qint64>(kChunk, m_end - m_readAt));
    const qsizetype got = readAt(m_page.fd(), m_chunk.get(), want, m_readAt);
    if (got < 0)
        return false;
    if (got < want)
        m_end = m_readAt + got; // cut short since it was opened: the page ends there
    m_chunkSize = got;
    m_unconverted = got;
    const bool last = m_readAt + got >= m_end;

    // What of the chunk can go out as it is: whole lines in wire form; at the page's end
    // all of it, when only its last line lacks an end (the frame's end adds it).
    qsizetype asIs = 0;
    if (last) {
        if (WireFormOf(m_chunk.get(), got) != WireForm::Other)
            asIs = got;
    } else if (const void *lf = ::memrchr(m_chunk.get(), '\n', size_t(got))) {
        const qsizetype lines = static_cast<const char *>(lf) - m_chunk.get() + 1;
        if (WireFormOf(m_chunk.get(), lines) == WireForm::Exact)
            asIs = lines;
    }
    if (asIs > 0) {
        m_asIsAt = 0;
        m_asIsEnd = asIs;
        m_lines.passedAsIs(m_chunk[size_t(asIs - 1)]);
        m_readAt += asIs; // a line cut at the chunk's end is read again with the next one
        if (last)
            finishFrame();
        return true;
    }
    m_readAt += got;
    m_unconverted = 0;
    convertPiece();
    return true;
}

// Converts the next piece of the chunk into m_out, and ends the frame after the page's
// last piece.
void PageStream::convertPiece()
{
    const qsizetype piece = qMin(kConvertPiece, m_chunkSize - m_unconverted);
    const qsizetype before = m_out.size();
    m_out.resize(before + PageLineConverter::roomFor(piece));
    const qsizetype made =
        m_lines.convert(m_chunk.get() + m_unconverted, piece, m_out.data() + before);
    m_out.truncate(before + made);
    m_unconverted += piece;
    if (m_lines.ended() || (m_unconverted == m_chunkSize && m_readAt >= m_end))
        finishFrame();
}

void PageStream::finishFrame()
{
    if (m_finished)
        return;
    m_tailEnd = m_lines.finish(m_tail);
    std::memcpy(m_tail + m_tailEnd, kFrameEnd, size_t(kEndSize));
    m_tailEnd += kEndSize;
    m_finished = true;
    m_readAt = m_end;
    m_unconverted = m_chunkSize;
    m_page.close(); // nothing more is read; the descriptor is not held longer
}

OutputSource::Progress PageStream::sendTo(int fd, int *error)
{
    for (;;) {
        iovec parts[3];
        int count = 0;
        const auto add = [&](const char *data, qsizetype size) {
            if (size > 0)
                parts[count++] = iovec {const_cast<char *>(data), size_t(size)};
        };
        add(m_out.constData() + m_outAt, m_out.size() - m_outAt);
        add(m_chunk.get() + m_asIsAt, m_asIsEnd - m_asIsAt);
        add(m_tail + m_tailAt, m_tailEnd - m_tailAt);
        if (count == 0) {
            if (m_finished)
                return Progress::Done;
            if (!fill()) {
                const int code = errno;
                qCWarning(lcRequest).noquote()
                    << QStringLiteral("%1: reading failed after %2 bytes (%3); its frame ends "
                                      "there")
                           .arg(QString::fromLocal8Bit(m_page.path()))
                           .arg(m_readAt)
                           .arg(QString::fromLocal8Bit(std::strerror(code)));
                m_end = m_readAt;
                finishFrame();
            }
            continue;
        }

        msghdr message {};
        message.msg_iov = parts;
        message.msg_iovlen = size_t(count);
        // All but the frame's last part: the kernel holds a segment that is not full
        // until more comes (TCP_NODELAY would push it at once).
        const bool last = m_finished && m_tailAt < m_tailEnd;
        const ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL | (last ? 0 : MSG_MORE));
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Progress::Blocked;
        if (sent <= 0) {
            *error = sent < 0 ? errno : EPIPE;
            return Progress::Failed;
        }
        qsizetype left = sent;
        const auto take = [&left](qsizetype &at, qsizetype end) {
            const qsizetype n = qMin(left, end - at);
            at += n;
            left -= n;
        };
        qsizetype outEnd = m_out.size();
        take(m_outAt, outEnd);
        take(m_asIsAt, m_asIsEnd);
        take(m_tailAt, m_tailEnd);
        if (m_outAt == outEnd) {
            m_out.truncate(0); // keeps the room for the next piece
            m_outAt = 0;
        }
    }
}

} // namespace www
