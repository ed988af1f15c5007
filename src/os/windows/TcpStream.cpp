// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "os/TcpStream.h"

#include "Text.h"

#include <algorithm>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace www::os {

namespace {

// Winsock needs WSAStartup() before its first call; once per process is enough, and the
// system cleans up at its end.
void startWinsock()
{
    // The lambda runs only on the first call; a function-local static is initialized once even
    // when several threads reach it together, so Winsock is started a single time.
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    Q_UNUSED(started);
}

SOCKET socketOf(NativeHandle handle)
{
    // NativeHandle carries the SOCKET value itself, so the cast goes both ways without a lookup;
    // kNoHandle marks a stream without a socket.
    return SOCKET(handle);
}

bool passed(Deadline deadline)
{
    return std::chrono::steady_clock::now() >= deadline;
}

// Waits until the socket can be written (or its connection failed) or read, or the
// deadline passes: > 0 ready, 0 time out, < 0 error (WSAGetLastError()). select() rather
// than WSAPoll(), which does not report a refused connection on older Windows.
int waitFor(SOCKET socket, bool forWriting, Deadline deadline)
{
    // The time left is negative once the deadline has passed; clamping it to 0 makes select() poll
    // and return at once. With 1.5 s left, us is 1500000 and the timeout becomes {1, 500000}.
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    const long long us = std::max<long long>(left.count(), 0);
    timeval timeout {long(us / 1000000), long(us % 1000000)};
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(socket, &ready);
    FD_SET(socket, &failed);
    // Winsock ignores select()'s first argument. For writing, the socket sits in the write set and
    // the exception set, where a failed non-blocking connect shows. The result counts the sockets
    // ready across all sets.
    return ::select(0, forWriting ? nullptr : &ready, forWriting ? &ready : nullptr, &failed,
                    &timeout);
}

} // namespace

QString SocketErrorText(int code)
{
    return windows::MessageText(DWORD(code));
}

void TcpStream::close()
{
    // Closing twice does nothing the second time, since the handle is reset to kNoHandle.
    if (m_socket != kNoHandle)
        ::closesocket(socketOf(m_socket));
    m_socket = kNoHandle;
}

TcpStream::Status TcpStream::connect(const QByteArray &host, quint16 port, Deadline deadline)
{
    startWinsock();
    // A stream that is connected again drops its old socket first.
    close();
    m_errorText.clear();
    addrinfo hints {};
    // Only IPv4 addresses are asked for.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    const int rc =
        ::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &list);
    if (rc != 0) {
        // getaddrinfo returns its error code directly instead of leaving it for WSAGetLastError().
        m_errorText = SocketErrorText(rc);
        return Status::HostNotFound;
    }
    int lastError = 0;
    Status status = Status::Failed;
    // The addresses are tried in the order returned; the first that connects wins, and a timeout
    // stops the rest, since all of them share one deadline.
    for (addrinfo *ai = list; ai; ai = ai->ai_next) {
        const SOCKET socket = ::WSASocketW(ai->ai_family, ai->ai_socktype, ai->ai_protocol, nullptr,
                                           0, WSA_FLAG_NO_HANDLE_INHERIT);
        if (socket == INVALID_SOCKET) {
            lastError = ::WSAGetLastError();
            continue;
        }
        // Non-blocking, so connect() returns at once with WSAEWOULDBLOCK and the wait can keep the
        // deadline; the socket stays non-blocking, which is why send() and receive() handle
        // WSAEWOULDBLOCK.
        u_long nonBlocking = 1;
        ::ioctlsocket(socket, FIONBIO, &nonBlocking);
        if (::connect(socket, ai->ai_addr, int(ai->ai_addrlen)) == 0
            || ::WSAGetLastError() == WSAEWOULDBLOCK) {
            const int ready = waitFor(socket, true, deadline);
            if (ready == 0) {
                ::closesocket(socket);
                status = Status::TimedOut;
                break;
            }
            int error = 0;
            int length = sizeof error;
            ::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length);
            if (ready > 0 && error == 0) {
                m_socket = NativeHandle(socket);
                status = Status::Ok;
                break;
            }
            // When select() itself failed, SO_ERROR is 0 and the select() error is taken instead.
            lastError = error ? error : ::WSAGetLastError();
        } else {
            lastError = ::WSAGetLastError();
        }
        ::closesocket(socket);
    }
    ::freeaddrinfo(list);
    // Only Failed gets a message here; TimedOut leaves m_errorText empty, and HostNotFound set its
    // own.
    if (status == Status::Failed)
        m_errorText = SocketErrorText(lastError);
    return status;
}

TcpStream::Status TcpStream::send(const char *data, qint64 size, Deadline deadline)
{
    const SOCKET socket = socketOf(m_socket);
    while (size > 0) {
        if (passed(deadline))
            return Status::TimedOut;
        // send() takes an int length, so each call sends at most 1 GiB; 3 GiB go out in three
        // calls or more, partial sends included.
        const int n = ::send(socket, data, int(std::min<qint64>(size, 1 << 30)), 0);
        // The socket is non-blocking: wait until it can be written, then retry. waitFor()'s result
        // is not needed, since passed() at the top of the loop catches the deadline.
        if (n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) {
            waitFor(socket, true, deadline);
            continue;
        }
        if (n <= 0) {
            // A send() that took nothing counts as a reset connection.
            m_errorText = SocketErrorText(n == 0 ? WSAECONNRESET : ::WSAGetLastError());
            return Status::Closed;
        }
        data += n;
        size -= n;
    }
    return Status::Ok;
}

TcpStream::Status TcpStream::receive(char *data, qint64 size, qint64 *got, Deadline deadline)
{
    const SOCKET socket = socketOf(m_socket);
    for (;;) {
        if (passed(deadline))
            return Status::TimedOut;
        // 0 means the wait ran out; looping back lets passed() return TimedOut.
        const int ready = waitFor(socket, false, deadline);
        if (ready == 0)
            continue;
        if (ready < 0) {
            m_errorText = SocketErrorText(::WSAGetLastError());
            return Status::Failed;
        }
        // One recv() call, of at most size bytes; *got may be less than size.
        const int n = ::recv(socket, data, int(std::min<qint64>(size, 1 << 30)), 0);
        // The peer shut down in order: Closed with empty error text, unlike Closed after an error.
        if (n == 0) {
            m_errorText.clear();
            return Status::Closed;
        }
        if (n == SOCKET_ERROR) {
            // Readiness without data: wait again.
            if (::WSAGetLastError() == WSAEWOULDBLOCK)
                continue;
            m_errorText = SocketErrorText(::WSAGetLastError());
            return Status::Closed;
        }
        *got = n;
        return Status::Ok;
    }
}

} // namespace www::os
