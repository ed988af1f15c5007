// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "os/File.h"

#include <chrono>
#include <utility>

// A plain TCP connection with deadlines, for command-line programs that talk to a server
// without an event loop. Both halves speak the same non-blocking sockets (BSD sockets,
// Winsock); what differs is how a socket is made, waited on and named in an error.
namespace www::os {

using Deadline = std::chrono::steady_clock::time_point;

// The system's own text for a socket error code (errno on POSIX systems, a WSA code on
// Windows, which strerror() does not know).
QString SocketErrorText(int code);

class TcpStream
{
public:
    enum class Status {
        Ok,
        HostNotFound, // the name did not resolve; errorText says why
        TimedOut,     // the deadline passed
        Closed,       // the peer ended the connection (or reset it, on a send)
        Failed,       // any other error; errorText says which
    };

    TcpStream() = default;
    ~TcpStream();
    TcpStream(TcpStream &&other) noexcept;
    TcpStream &operator=(TcpStream &&other) noexcept;
    TcpStream(const TcpStream &) = delete;
    TcpStream &operator=(const TcpStream &) = delete;

    // Resolves host (IPv4 addresses only, as the class's network has) and connects to the
    // first address that answers before the deadline.
    Status connect(const QByteArray &host, quint16 port, Deadline deadline);
    // Sends every byte before the deadline.
    Status send(const char *data, qint64 size, Deadline deadline);
    // Waits for bytes until the deadline and takes up to size of them; *got > 0 with Ok.
    // Closed: the peer ended the connection (errorText empty) or it broke (errorText says
    // how); Failed: waiting itself failed.
    Status receive(char *data, qint64 size, qint64 *got, Deadline deadline);
    void close();

    // What the last failure was, in the system's words (empty after a time-out).
    QString errorText() const { return m_errorText; }

private:
    NativeHandle m_socket = kNoHandle;
    QString m_errorText;
};

} // namespace www::os
