// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "protocol/ResponseFrame.h"

#include "protocol/Wire.h"

namespace www {

namespace {

// Lines ended by CR LF; a rest without one is a line too when keepRest is set.
QList<QByteArray> splitCrLf(QByteArrayView text, bool keepRest)
{
    // With keepRest, "a\r\nb" gives "a" and "b"; without it, only "a".
    QList<QByteArray> lines;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype end = text.indexOf(QByteArrayView("\r\n"), pos);
        if (end < 0)
            break;
        lines.append(text.sliced(pos, end - pos).toByteArray());
        pos = end + 2;
    }
    if (keepRest && pos < text.size())
        lines.append(text.sliced(pos).toByteArray());
    return lines;
}

} // namespace

ResponseFrame ParseResponseFrame(const QByteArray &bytes, bool complete)
{
    ResponseFrame frame;
    frame.complete = complete;
    QByteArrayView body(bytes);
    // Chopping the marker "\r\n<end>" from a page frame leaves the body ending with its last
    // line's CR LF. A foreign answer is split from bytes and keeps the marker's text.
    if (complete)
        body.chop(kFrameEndView.size());

    const auto foreign = [&] {
        frame.kind = ResponseFrame::Kind::Foreign;
        frame.lines = splitCrLf(QByteArrayView(bytes), true);
        return frame;
    };
    // An answer cut off before its first line was through holds nothing of a page yet.
    const auto nothingYet = [&] {
        frame.kind = ResponseFrame::Kind::Page;
        return frame;
    };

    const qsizetype lineEnd = body.indexOf(QByteArrayView("\r\n"));
    if (lineEnd < 0) {
        const qsizetype n = qMin(body.size(), kHeaderStart.size());
        // A cut-off answer whose bytes so far match the header's start, such as "<recei", may
        // still become a page, so it is not taken for foreign.
        if (!complete && body.first(n) == kHeaderStart.first(n))
            return nothingYet();
        return foreign();
    }
    const QByteArrayView headerLine = body.first(lineEnd);
    // The size test rejects a header whose start and end overlap: "<received from >" has 16 bytes,
    // but the two parts need 17.
    if (!headerLine.startsWith(kHeaderStart) || !headerLine.endsWith(kHeaderEnd)
        || headerLine.size() < kHeaderStart.size() + kHeaderEnd.size())
        return foreign();

    QByteArrayView content = body.sliced(lineEnd + 2);
    if (content.startsWith("\r\n")) {
        content = content.sliced(2);
    } else if (complete && content.isEmpty()) {
        // The end marker took the CR LF of the empty line: a frame with nothing in it.
    } else if (!complete && QByteArrayView("\r\n").startsWith(content)) {
        content = {};
    } else {
        return foreign();
    }

    frame.serverAddress = headerLine
                              .sliced(kHeaderStart.size(),
                                      headerLine.size() - kHeaderStart.size() - kHeaderEnd.size())
                              .toByteArray();
    frame.kind = ResponseFrame::Kind::Page;
    const bool endsWithLineEnd = content.endsWith("\r\n");
    // Complete content ending in CR LF has no partial rest; in every other case the rest is kept
    // as the last line.
    frame.lines = splitCrLf(content, !complete || !endsWithLineEnd);
    if (!complete && !frame.lines.isEmpty() && frame.lines.back().endsWith('\r'))
        frame.lines.back().chop(1); // cut off between CR and LF
    if (!complete || !endsWithLineEnd)
        return frame;

    if (frame.lines.size() == 1) {
        const QByteArray &line = frame.lines.front();
        if (line.startsWith('<') && line.endsWith(kNotFoundEnd)) {
            frame.kind = ResponseFrame::Kind::NotFound;
            // "<\a\index.txt not found on this server>" gives "\a\index.txt": the '<' and the
            // fixed ending are cut off.
            frame.notFoundPath = line.mid(1, line.size() - 1 - kNotFoundEnd.size());
            frame.lines.clear();
        }
    } else if (frame.lines.size() == 2 && frame.lines[0] == kErrorText
               && frame.lines[1].isEmpty()) {
        // Only an error frame with an empty target gives these two lines. One that names a target
        // has a non-empty second line and stays a Page.
        frame.kind = ResponseFrame::Kind::Error;
        frame.lines.clear();
    }
    return frame;
}

FrameReader::FrameReader(qsizetype limit)
    : m_limit(limit)
{
}

FrameReader::Status FrameReader::append(QByteArrayView chunk)
{
    // Once Complete or Overflow is reached, further chunks are ignored and are not added to
    // m_total either.
    if (m_status != Status::More)
        return m_status;
    m_total += chunk.size();
    const qsizetype room = m_limit - m_bytes.size();
    // With limit 10 and 8 bytes kept, a 5-byte chunk keeps 2 of its bytes, raises m_total by 5 and
    // ends in Overflow.
    if (chunk.size() > room) {
        m_bytes.append(chunk.first(room));
        m_status = Status::Overflow;
        return m_status;
    }
    m_bytes.append(chunk);
    // Only the end of the whole buffer is tested, so a marker split over two reads is still found,
    // but one in the middle of a chunk is not.
    if (m_bytes.endsWith(kFrameEndView))
        m_status = Status::Complete;
    return m_status;
}

} // namespace www
