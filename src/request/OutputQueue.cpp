// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/OutputQueue.h"

#include <cerrno>
#include <sys/socket.h>

namespace www {

// Byte items count toward m_bytes as they arrive; bytes are merged into the last item only when
// that item is bytes and not a source, so a source always keeps its place between the bytes queued
// before and after it.
void OutputQueue::append(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    m_bytes += bytes.size();
    // Parts of one frame sent one after another become one send.
    if (!m_items.empty() && !m_items.back().source)
        m_items.back().bytes.append(bytes);
    else
        m_items.push_back(Item {bytes, nullptr});
}

// Each source is its own item, even right after another source; m_sources lets size() skip walking
// the queue when no source waits.
void OutputQueue::append(std::unique_ptr<OutputSource> source)
{
    if (!source)
        return;
    ++m_sources;
    m_items.push_back(Item {QByteArray(), std::move(source)});
}

qint64 OutputQueue::size() const
{
    qint64 total = m_bytes;
    if (m_sources > 0) {
        for (const Item &item : m_items) {
            if (item.source)
                total += item.source->pendingBytes();
        }
    }
    return total;
}

void OutputQueue::clear()
{
    m_items.clear();
    m_offset = 0;
    m_bytes = 0;
    m_sources = 0;
}

// For a byte item only the part not yet sent leaves m_bytes, because partial sends already took
// their share off: a 100-byte head with 40 sent removes 60 here. m_offset goes back to 0, since it
// only ever refers to the head.
void OutputQueue::pop()
{
    Item &head = m_items.front();
    if (head.source)
        --m_sources;
    else
        m_bytes -= head.bytes.size() - m_offset;
    m_offset = 0;
    m_items.pop_front();
}

// Works through the queue from the front until it is empty, the socket blocks or a send fails; a
// source that reports Done is popped and the next item follows in the same call.
OutputQueue::Result OutputQueue::sendTo(int fd, int *error)
{
    while (!m_items.empty()) {
        Item &head = m_items.front();
        if (head.source) {
            switch (head.source->sendTo(fd, error)) {
            case OutputSource::Progress::Done:
                pop();
                continue;
            case OutputSource::Progress::Blocked:
                return Result::Blocked;
            case OutputSource::Progress::Failed:
                return Result::Failed;
            }
        }
        // A short send keeps the head and moves m_offset: 100 bytes left and 30 sent leaves 70 for
        // the next round of the loop.
        const qsizetype left = head.bytes.size() - m_offset;
        const ssize_t sent =
            ::send(fd, head.bytes.constData() + m_offset, size_t(left), MSG_NOSIGNAL);
        if (sent == left) {
            pop();
            continue;
        }
        if (sent > 0) {
            m_offset += sent;
            m_bytes -= sent;
            continue;
        }
        // An interrupted send is simply tried again.
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Result::Blocked;
        *error = sent < 0 ? errno : EPIPE;
        // A send that returns 0 sets no errno, so it is reported as EPIPE.
        return Result::Failed;
    }
    return Result::Empty;
}

} // namespace www
