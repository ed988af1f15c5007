// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace www {

// A response frame as a client reads it (the three frames are described in Wire.h).
// Nothing in a page is escaped, so a page whose lines read exactly like the not-found or
// the error text cannot be told from those frames; such a page is taken for them.
struct ResponseFrame
{
    enum class Kind {
        Page,     // the lines of a page
        NotFound, // the server has no page for the target
        Error,    // the server found no target in the request
        Foreign,  // does not begin with the header: no answer of this web's servers
    };
    Kind kind = Kind::Foreign;
    bool complete = false;    // the bytes ended with the end marker
    QByteArray serverAddress; // the address the header names
    QList<QByteArray> lines;  // Page: its lines; Foreign: the bytes split at CR LF
    QByteArray notFoundPath;  // NotFound: the path the server names (with backslashes)
};

// Takes the bytes of one answer apart. complete says whether they ended with the end
// marker; an incomplete answer (cut off, stopped, too large) keeps the lines so far,
// the last one possibly partial, and is never taken for a not-found or error frame.
ResponseFrame ParseResponseFrame(const QByteArray &bytes, bool complete);

// Gathers the bytes of one answer from any number of reads, up to a limit, and tells
// when they end with the end marker. The test is made after each read, as the protocol
// has it: a page line "<end>" that happens to end a read ends the frame there.
class FrameReader
{
public:
    static constexpr qsizetype DefaultLimit = 4 * 1024 * 1024;

    enum class Status {
        More,     // the end marker has not come yet
        Complete, // the bytes kept end with the end marker
        Overflow, // more than the limit arrived: the first limit bytes are kept
    };

    explicit FrameReader(qsizetype limit = DefaultLimit);

    Status append(QByteArrayView chunk);
    Status status() const { return m_status; }
    const QByteArray &bytes() const { return m_bytes; }
    qint64 totalBytes() const { return m_total; } // everything offered, kept or not
    qsizetype limit() const { return m_limit; }

private:
    qsizetype m_limit;
    QByteArray m_bytes;
    qint64 m_total = 0;
    Status m_status = Status::More;
};

} // namespace www
