// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QFile>

#include <cstring>
#include <functional>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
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
        , m_serverPort(port)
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
    // Waits, running no event loop, until the server's kernel has acknowledged all this
    // peer sent, its end included: whatever is sent after it arrives behind it, also while
    // the server's program is busy. False after timeoutMs.
    bool waitTakenIn(int timeoutMs = 5000) const
    {
        return waitWithoutLoop(
            [this] {
                int unacknowledged = -1;
                return ::ioctl(m_fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
            },
            timeoutMs);
    }

    // reset(), then waits, running no event loop, until the server's kernel has taken the
    // reset in: its side of the connection has left the kernel's table of connections.
    // False after timeoutMs.
    bool resetAndWaitTakenIn(int timeoutMs = 5000)
    {
        sockaddr_in own {};
        socklen_t length = sizeof own;
        if (::getsockname(m_fd, reinterpret_cast<sockaddr *>(&own), &length) != 0)
            return false;
        reset();
        const quint16 ownPort = ntohs(own.sin_port);
        return waitWithoutLoop([&] { return !serverSideListed(ownPort); }, timeoutMs);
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
    // Whether /proc/net/tcp or tcp6 lists a connection from the server's port to ownPort.
    bool serverSideListed(quint16 ownPort) const
    {
        for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            QFile file(QString::fromLatin1(table));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : file.readAll().split('\n')) {
                const QByteArrayList fields = line.simplified().split(' ');
                if (fields.size() < 3)
                    continue;
                const auto portOf = [](const QByteArray &address) {
                    return address.mid(address.lastIndexOf(':') + 1).toUInt(nullptr, 16);
                };
                if (portOf(fields[1]) == m_serverPort && portOf(fields[2]) == ownPort)
                    return true;
            }
        }
        return false;
    }

    int m_fd = -1;
    quint16 m_serverPort = 0;
    bool m_ended = false;
};

} // namespace wwwtest
