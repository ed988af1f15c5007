// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>

#include <deque>
#include <memory>

namespace www {

// Bytes that a connection sends after those queued before them, made while they are
// sent: a page read from its file in bounded chunks, say. The connection keeps only what
// the next send needs, however large the whole is.
class OutputSource
{
public:
    virtual ~OutputSource() = default;

    // Bytes still to be sent, as far as known now (for the output high-water mark).
    virtual qint64 pendingBytes() const = 0;

    enum class Progress { Done, Blocked, Failed };
    // Sends what the non-blocking socket fd takes now. Done: everything is sent; Blocked:
    // the socket takes nothing more now; Failed: a send failed, *error holds its errno.
    virtual Progress sendTo(int fd, int *error) = 0;
};

// What a connection has yet to send, in order: bytes and sources.
class OutputQueue
{
public:
    // Adds bytes after everything queued. The first bytes of an empty queue are shared
    // with the caller, not copied.
    void append(const QByteArray &bytes);
    void append(std::unique_ptr<OutputSource> source);

    bool isEmpty() const { return m_items.empty(); }
    // Bytes waiting, what the sources still hold included.
    qint64 size() const;
    // Sources waiting (each may hold an open file).
    int sourceCount() const { return m_sources; }
    void clear();

    enum class Result { Empty, Blocked, Failed };
    // Sends what the non-blocking socket fd takes now. Empty: everything is sent;
    // Blocked: the rest waits until the socket takes more; Failed: a send failed, *error
    // holds its errno, and what is left stays queued.
    Result sendTo(int fd, int *error);

private:
    struct Item
    {
        QByteArray bytes;
        std::unique_ptr<OutputSource> source; // set: the item is this source
    };

    void pop();

    std::deque<Item> m_items;
    qsizetype m_offset = 0; // bytes of the first item that are sent already
    qint64 m_bytes = 0;     // bytes of all byte items not sent yet
    int m_sources = 0;
};

} // namespace www
