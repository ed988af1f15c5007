// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "request/OutputQueue.h"
#include "request/PageLookup.h"
#include "request/PageText.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace www {

class ClientSocket;

// Pages up to this size are read whole into their frame and go out with one send; larger
// ones are streamed (PageStream). Below it the one buffer costs less than a stream;
// above it both cost the same, and the stream holds at most a chunk (see
// docs/performance.md).
inline constexpr qint64 kStreamedPageFrom = 16 * 1024;

// Queues the page frame of page on socket: header, the page's wire text, the end marker.
// The page is read from the start of its descriptor, at most page.size() bytes; a page
// that shrinks while it is read ends there, as if it had ended there. A page up to
// kStreamedPageFrom is read now; a larger one only its first chunk, the rest as the
// connection takes it. False, with *error naming the page, when the first read fails:
// then nothing is queued.
bool SendPageFrame(ClientSocket &socket, const QByteArray &header, OpenedPage page,
                   QString *error);

// A page frame made while it is sent, in chunks of at most kChunk bytes of the page:
// each chunk is read and checked, whole lines that are in wire form already go out as
// they were read, the rest is converted, kConvertPiece bytes at a time. Every part but
// the last is sent with MSG_MORE, so that the frame leaves in full segments and is
// pushed once, at its end.
//
// Only bytes read and checked here go out. The kernel could send the file's pages
// itself (sendfile), but pages it has taken and not yet delivered stay the file's: a
// page cut short or rewritten in place meanwhile changes them under the frame (a cut
// turns them into NUL bytes). So a page renamed over goes out as it was opened, and one
// changed in place as it was when each chunk was read: cut short, the frame ends with
// the line it was cut in; rewritten, its lines are a mixture of old and new.
class PageStream : public OutputSource
{
public:
    // Bytes of the page read and checked at a time (a 100 KiB page in one go), and at
    // most converted at a time: what a connection holds while its page is sent.
    static constexpr qsizetype kChunk = 128 * 1024;
    static constexpr qsizetype kConvertPiece = 32 * 1024;

    PageStream(const QByteArray &header, OpenedPage page);
    ~PageStream() override;

    // Reads the first chunk; false when that read fails (nothing is sent then).
    bool start();
    // The report of a failed read, naming the page.
    QString cannotReadText() const;

    qint64 pendingBytes() const override;
    Progress sendTo(int fd, int *error) override;

private:
    bool fill();
    void convertPiece();
    void finishFrame();

    OpenedPage m_page;
    qint64 m_readAt = 0; // where the next chunk begins in the file
    qint64 m_end = 0;    // where the page ends: its size when opened, or less
    std::unique_ptr<char[]> m_chunk;
    qsizetype m_chunkSize = 0;   // bytes in m_chunk
    qsizetype m_unconverted = 0; // where in m_chunk the bytes still to convert begin
    // What goes out next, in this order: bytes made here (header, converted lines), a
    // part of the chunk as it was read, and the frame's end.
    QByteArray m_out;
    qsizetype m_outAt = 0;
    qsizetype m_asIsAt = 0;
    qsizetype m_asIsEnd = 0;
    char m_tail[16] = {}; // the last line's end and the end marker
    qsizetype m_tailAt = 0;
    qsizetype m_tailEnd = 0;
    PageLineConverter m_lines;
    bool m_finished = false; // the frame's end is in m_tail
};

} // namespace www
