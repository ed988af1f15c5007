// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "TestSupport.h"

#include <QByteArray>

#include <cstring>
#include <functional>

#include <sys/socket.h>
#include <unistd.h>

namespace wwwtest {

// A loopback client on a plain blocking descriptor, closed when destroyed. It can send
// while the server is busy (inside one of the server's handlers), end its side, reset
// the connection, and read what the server sent while the server's loop runs.
class LoopbackPeer
{
public:
    explicit LoopbackPeer(quint16 port)
        : m_fd(connectLoopback(port))
    {
    }
    ~LoopbackPeer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LoopbackPeer(const LoopbackPeer &) = delete;
    LoopbackPeer &operator=(const LoopbackPeer &) = delete;

    bool valid() const { return m_fd >= 0; }
    bool send(const char *text) const
    {
        const auto length = std::strlen(text);
        return ::send(m_fd, text, length, MSG_NOSIGNAL) == ssize_t(length);
    }
    void endWriting() const { ::shutdown(m_fd, SHUT_WR); }
    // SO_LINGER 0: close() sends a reset instead of the orderly end.
    void reset()
    {
        linger hard {1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(m_fd);
        m_fd = -1;
    }
    // Runs the server's loop until done(received) holds, the server has closed or the
    // time is up; the bytes this call received.
    QByteArray receive(const std::function<bool(const QByteArray &)> &done = {},
                       int timeoutMs = 5000)
    {
        QByteArray received;
        m_ended = false;
        waitFor(
            [&] {
                char buffer[4096];
                for (;;) {
                    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
                    if (n <= 0) {
                        m_ended = n == 0;
                        break;
                    }
                    received.append(buffer, n);
                }
                return m_ended || (done && done(received));
            },
            timeoutMs);
        return received;
    }
    bool ended() const { return m_ended; }

private:
    int m_fd = -1;
    bool m_ended = false;
};

} // namespace wwwtest
