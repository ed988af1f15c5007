// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/PageStream.h"

#include "request/Logging.h"
#include "request/ResponseFrames.h"
#include "request/ServerSocket.h"

#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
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

void setCork(int fd, bool on)
{
    const int value = on ? 1 : 0;
    ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &value, sizeof value);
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
        socket.SendStream(std::move(stream));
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
    socket.SendText(frame);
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
    return fill() == Fill::More;
}

qint64 PageStream::pendingBytes() const
{
    return (m_out.size() - m_outAt) + (m_fileEnd - m_fileAt) + (m_chunkSize - m_unconverted)
           + (m_end - m_readAt) + (m_finished ? 0 : 2 + kEndSize);
}

PageStream::Fill PageStream::fill()
{
    if (m_unconverted < m_chunkSize) {
        convertPiece();
        return Fill::More;
    }
    if (m_lines.ended() || m_readAt >= m_end) {
        finishFrame();
        return Fill::More;
    }
    const qsizetype want = qsizetype(qMin<qint64>(kChunk, m_end - m_readAt));
    const qsizetype got = readAt(m_page.fd(), m_chunk.get(), want, m_readAt);
    if (got < 0)
        return Fill::Failed;
    if (got < want)
        m_end = m_readAt + got; // shrunk since it was opened: the page ends there
    m_chunkAt = m_readAt;
    m_chunkSize = got;
    m_unconverted = got;
    const bool last = m_readAt + got >= m_end;

    // What of the chunk can go out as it is: whole lines in wire form; at the page's end
    // all of it, when only its last line lacks an end (the terminator adds it).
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
        m_fileAt = m_readAt;
        m_fileEnd = m_readAt + asIs;
        m_readAt += asIs; // a line cut at the chunk's end is read again with the next one
        return Fill::More;
    }
    m_readAt += got;
    m_unconverted = 0;
    convertPiece();
    return Fill::More;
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
    char end[2 + kEndSize];
    qsizetype used = m_lines.finish(end);
    std::memcpy(end + used, kFrameEnd, size_t(kEndSize));
    m_out.append(end, used + kEndSize);
    m_finished = true;
    m_readAt = m_end;
    m_unconverted = m_chunkSize;
    m_page.close(); // nothing more is read; the descriptor is not held longer
}

// The page ends at the file offset at (it was cut short): what went out of the range
// so far is all of it.
void PageStream::endEarly(qint64 at)
{
    if (at > m_chunkAt)
        m_lines.passedAsIs(m_chunk[size_t(at - 1 - m_chunkAt)]);
    m_fileAt = m_fileEnd = at;
    m_end = at;
    finishFrame();
}

// The rest of the range from the chunk read for it, when the kernel cannot send it from
// the file: the same bytes, copied.
void PageStream::sendRangeFromChunk()
{
    m_out.append(m_chunk.get() + (m_fileAt - m_chunkAt), qsizetype(m_fileEnd - m_fileAt));
    m_lines.passedAsIs(m_chunk[size_t(m_fileEnd - 1 - m_chunkAt)]);
    m_fileAt = m_fileEnd;
}

OutputSource::Progress PageStream::sendTo(int fd, int *error)
{
    if (!m_corked) {
        // Header, page and end marker leave in full segments, and the frame is pushed
        // once, when the cork comes off at its end.
        setCork(fd, true);
        m_corked = true;
    }
    for (;;) {
        if (m_outAt < m_out.size()) {
            const ssize_t sent = ::send(fd, m_out.constData() + m_outAt,
                                        size_t(m_out.size() - m_outAt), MSG_NOSIGNAL);
            if (sent > 0) {
                m_outAt += sent;
                if (m_outAt == m_out.size()) {
                    m_out.truncate(0); // keeps the room for the next chunk
                    m_outAt = 0;
                }
                continue;
            }
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return Progress::Blocked;
            *error = sent < 0 ? errno : EPIPE;
            return Progress::Failed;
        }
        if (m_fileAt < m_fileEnd) {
            off_t offset = off_t(m_fileAt);
            const ssize_t sent =
                ::sendfile(fd, m_page.fd(), &offset, size_t(m_fileEnd - m_fileAt));
            if (sent > 0) {
                m_fileAt = qint64(offset);
                if (m_fileAt == m_fileEnd)
                    m_lines.passedAsIs(m_chunk[size_t(m_fileEnd - 1 - m_chunkAt)]);
                continue;
            }
            if (sent == 0) {
                endEarly(m_fileAt); // the file was cut short under us
                continue;
            }
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return Progress::Blocked;
            // The socket's own errors show again on the send of the same bytes; the
            // file's (a file system without sendfile, say) do not.
            sendRangeFromChunk();
            continue;
        }
        if (m_finished) {
            setCork(fd, false);
            return Progress::Done;
        }
        if (fill() == Fill::Failed) {
            const int code = errno;
            qCWarning(lcRequest).noquote()
                << QStringLiteral("%1: reading failed after %2 bytes (%3); its frame ends there")
                       .arg(QString::fromLocal8Bit(m_page.path()))
                       .arg(m_readAt)
                       .arg(QString::fromLocal8Bit(std::strerror(code)));
            m_end = m_readAt;
            finishFrame();
        }
    }
}

} // namespace www
