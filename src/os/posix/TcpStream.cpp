// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "os/TcpStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace www::os {

namespace {

// Milliseconds until the deadline for poll(), rounded up so that poll() does not return
// just before it; 0 once it has passed.
int remainingMs(Deadline deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Example: 1.4 ms left truncates to 1 and returns 2; the two-day cap keeps the sum within int.
    return left.count() > 0 ? int(std::min<long long>(left.count(), 86400000LL * 2)) + 1 : 0;
}

bool passed(Deadline deadline)
{
    return std::chrono::steady_clock::now() >= deadline;
}

// Waits until fd is ready for events or the deadline passes: > 0 ready, 0 time out, < 0
// error (errno).
int waitFor(int fd, short events, Deadline deadline)
{
    // After EINTR the wait starts again with the time left recomputed, so a signal never stretches
    // the deadline.
    for (;;) {
        pollfd p {fd, events, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready;
    }
}

} // namespace

QString SocketErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

void TcpStream::close()
{
    if (m_socket != kNoHandle)
        ::close(int(m_socket));
    m_socket = kNoHandle;
}

TcpStream::Status TcpStream::connect(const QByteArray &host, quint16 port, Deadline deadline)
{
    // Any earlier socket is closed first; only IPv4 addresses are asked for, and each is tried in
    // turn.
    close();
    m_errorText.clear();
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    const int rc =
        ::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &list);
    if (rc != 0) {
        m_errorText = QString::fromLocal8Bit(::gai_strerror(rc));
        // Every getaddrinfo failure, a temporary one too, is HostNotFound, with the text from
        // gai_strerror.
        return Status::HostNotFound;
    }
    int lastError = 0;
    Status status = Status::Failed;
    for (addrinfo *ai = list; ai; ai = ai->ai_next) {
        // Non-blocking, so connect returns at once with EINPROGRESS and waitFor keeps the
        // deadline.
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0 || errno == EINPROGRESS) {
            const int ready = waitFor(fd, POLLOUT, deadline);
            // A time out ends the whole attempt; the remaining addresses are not tried.
            if (ready == 0) {
                ::close(fd);
                status = Status::TimedOut;
                break;
            }
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (ready > 0 && error == 0) {
                m_socket = fd;
                status = Status::Ok;
                break;
            }
            lastError = error ? error : errno;
        } else {
            lastError = errno;
        }
        ::close(fd);
    }
    ::freeaddrinfo(list);
    // On Ok and TimedOut m_errorText stays empty.
    if (status == Status::Failed)
        m_errorText = SocketErrorText(lastError);
    return status;
}

TcpStream::Status TcpStream::send(const char *data, qint64 size, Deadline deadline)
{
    const int fd = int(m_socket);
    while (size > 0) {
        if (passed(deadline))
            return Status::TimedOut;
        // MSG_NOSIGNAL turns a write to a peer that has gone into EPIPE instead of SIGPIPE; on
        // EAGAIN it waits for POLLOUT, and the deadline check at the top of the loop ends a full
        // buffer in TimedOut.
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            waitFor(fd, POLLOUT, deadline);
            continue;
        }
        if (n <= 0) {
            m_errorText = SocketErrorText(n == 0 ? EPIPE : errno);
            return Status::Closed;
        }
        data += n;
        size -= qint64(n);
    }
    return Status::Ok;
}

// Returns after the first recv that gets bytes, so *got can be less than size.
TcpStream::Status TcpStream::receive(char *data, qint64 size, qint64 *got, Deadline deadline)
{
    const int fd = int(m_socket);
    for (;;) {
        // Checked before every read: a server that sends without a pause never lets
        // poll() wait out the time.
        if (passed(deadline))
            return Status::TimedOut;
        const int ready = waitFor(fd, POLLIN, deadline);
        // A wait that runs out loops back to the check above, which then returns TimedOut.
        if (ready == 0)
            continue;
        if (ready < 0) {
            m_errorText = SocketErrorText(errno);
            return Status::Failed;
        }
        const ssize_t n = ::recv(fd, data, size_t(size), 0);
        // Closed with empty text means the peer ended the stream; with text it was an error such
        // as a reset.
        if (n == 0) {
            m_errorText.clear();
            return Status::Closed;
        }
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            m_errorText = SocketErrorText(errno);
            return Status::Closed;
        }
        *got = qint64(n);
        return Status::Ok;
    }
}

} // namespace www::os
