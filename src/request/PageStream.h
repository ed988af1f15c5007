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

// Pages up to this size are read whole and go out as one piece of bytes with one send;
// larger ones are streamed (PageStream). Below it the copy costs less than the extra
// system calls of a stream (see docs/performance.md).
inline constexpr qint64 kStreamedPageFrom = 16 * 1024;

// Queues the page frame of page on socket: header, the page's wire text, the end marker.
// The page is read from the start of its descriptor, at most page.size() bytes; a page
// that shrinks while it is read ends there, as if it had ended there. A page up to
// kStreamedPageFrom is read now; a larger one only its first chunk, the rest as the
// connection takes it. False, with *error naming the page, when the first read fails:
// then nothing is queued.
bool SendPageFrame(ClientSocket &socket, const QByteArray &header, OpenedPage page,
                   QString *error);

// A page frame made while it is sent, in chunks of at most kChunk bytes of the page.
// Whole lines that are in wire form already go from the file to the socket without a
// copy (sendfile); the rest is converted, kConvertPiece bytes at a time. The frame is corked, so that
// it leaves in full segments and is pushed once at its end.
//
// The bytes that go out as they are were checked a moment before, when their chunk was
// read: a page rewritten in place at that very moment can put its new bytes on the
// wire. The frame itself always stays whole: a page cut short ends the frame with the
// line it was in, a failed read with the bytes sent so far.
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
    enum class Fill { More, Failed };
    Fill fill();
    void convertPiece();
    void finishFrame();
    void endEarly(qint64 at);
    void sendRangeFromChunk();

    OpenedPage m_page;
    qint64 m_readAt = 0; // where the next chunk begins in the file
    qint64 m_end = 0;    // where the page ends: its size when opened, or less
    std::unique_ptr<char[]> m_chunk;
    qint64 m_chunkAt = 0;        // where the chunk in m_chunk begins in the file
    qsizetype m_chunkSize = 0;   // bytes in m_chunk
    qsizetype m_unconverted = 0; // where in m_chunk the bytes still to convert begin
    // A range of the file (within the chunk) that goes out as it is.
    qint64 m_fileAt = 0;
    qint64 m_fileEnd = 0;
    QByteArray m_out; // bytes to send before the range or next chunk
    qsizetype m_outAt = 0;
    PageLineConverter m_lines;
    bool m_finished = false; // the end marker is in m_out
    bool m_corked = false;
};

} // namespace www
