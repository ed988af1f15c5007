// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// www-client: sends "REQUEST:" + TARGET for each target on one connection and writes
// every response frame to stdout, byte for byte.

#include "settings/CommandLine.h"

#include <QByteArray>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

enum Exit { kOk = 0, kConnect = 3, kTimeout = 4, kClosed = 5, kIo = 6 };

const char kSynopsis[] = "www-client [--port N] [--timeout SECONDS] HOST TARGET...";

const char kHelp[] =
    "Usage: www-client [--port N] [--timeout SECONDS] HOST TARGET...\n"
    "\n"
    "Connects to the web simulation's server on HOST, sends \"REQUEST:\" followed by each\n"
    "TARGET, one after another on one connection, waits for each response frame's end\n"
    "marker and writes the frames to stdout unchanged.\n"
    "\n"
    "Options (a value may also follow after '='; -- ends the options, so that a TARGET\n"
    "may begin with '-'):\n"
    "  --port N           server port, 1-65535 (default 5080)\n"
    "  --timeout SECONDS  how long to wait for a connection and for each frame, above 0\n"
    "                     and at most 86400, fractions allowed (default 10)\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n"
    "\n"
    "Exit status: 0 every frame arrived; 2 usage; 3 no connection; 4 timeout;\n"
    "5 the server closed the connection early; 6 other I/O error.\n"
    "\n"
    "Examples:\n"
    "  www-client 10.0.0.7 server1\n"
    "  www-client --port 5081 localhost server1/docs/a.txt 10.0.0.7\n";

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

int connectTo(const char *host, const char *port, int timeoutMs, int *exitCode)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    const int rc = ::getaddrinfo(host, port, &hints, &list);
    if (rc != 0) {
        std::fprintf(stderr, "www-client: cannot find host %s: %s\n", host, ::gai_strerror(rc));
        *exitCode = kConnect;
        return -1;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int lastError = 0;
    for (addrinfo *ai = list; ai; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0 || errno == EINPROGRESS) {
            pollfd p {fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, remainingMs(deadline));
            if (ready == 0) {
                ::close(fd);
                ::freeaddrinfo(list);
                std::fprintf(stderr, "www-client: no connection to %s port %s within the timeout\n",
                             host, port);
                *exitCode = kTimeout;
                return -1;
            }
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (ready > 0 && error == 0) {
                ::freeaddrinfo(list);
                return fd;
            }
            lastError = error ? error : errno;
        } else {
            lastError = errno;
        }
        ::close(fd);
    }
    ::freeaddrinfo(list);
    std::fprintf(stderr, "www-client: cannot connect to %s port %s: %s\n", host, port,
                 std::strerror(lastError));
    *exitCode = kConnect;
    return -1;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd p {fd, POLLOUT, 0};
            ::poll(&p, 1, 1000);
            continue;
        }
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Reads until the bytes received end with the end marker. Returns an exit code.
int readFrame(int fd, int timeoutMs, QByteArray *frame)
{
    static const QByteArray endMarker = QByteArrayLiteral("\r\n<end>");
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[65536];
    while (!frame->endsWith(endMarker)) {
        pollfd p {fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready == 0) {
            std::fprintf(stderr, "www-client: no complete answer within the timeout\n");
            return kTimeout;
        }
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::perror("www-client: poll");
            return kIo;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0) {
            std::fprintf(stderr, "www-client: the server closed the connection before the end of "
                                 "the answer\n");
            return kClosed;
        }
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            std::fprintf(stderr, "www-client: receive failed: %s\n", std::strerror(errno));
            return kClosed;
        }
        frame->append(buffer, n);
    }
    return kOk;
}

} // namespace

int main(int argc, char **argv)
{
    www::CommandLine cli(QStringLiteral("www-client"), QString::fromLatin1(kSynopsis),
                         QString::fromLatin1(kHelp));
    cli.addOption({QStringLiteral("port")}, QStringLiteral("N"));
    cli.addOption({QStringLiteral("timeout")}, QStringLiteral("SECONDS"));
    if (const std::optional<int> exit = cli.parse(argc, argv, 2, -1))
        return *exit;
    std::optional<quint16> portNumber;
    std::optional<double> seconds;
    if (!cli.readPort(QStringLiteral("port"), &portNumber)
        || !cli.readSeconds(QStringLiteral("timeout"), &seconds))
        return www::kExitUsage;
    const QByteArray port = QByteArray::number(portNumber.value_or(5080));
    // At most a day: fits an int of milliseconds.
    const int timeoutMs = int(seconds.value_or(10.0) * 1000);
    const QByteArrayList arguments = cli.arguments();
    const QByteArray host = arguments.first();

    int exitCode = kOk;
    const int fd = connectTo(host.constData(), port.constData(), timeoutMs, &exitCode);
    if (fd < 0)
        return exitCode;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!sendAll(fd, QByteArrayLiteral("REQUEST:") + arguments.at(i))) {
            std::fprintf(stderr, "www-client: send failed: %s\n", std::strerror(errno));
            ::close(fd);
            return kClosed;
        }
        QByteArray frame;
        exitCode = readFrame(fd, timeoutMs, &frame);
        std::fwrite(frame.constData(), 1, size_t(frame.size()), stdout);
        std::fflush(stdout);
        if (exitCode != kOk)
            break;
    }
    ::close(fd);
    return exitCode;
}
