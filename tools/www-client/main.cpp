// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// www-client: sends "REQUEST:" + TARGET for each target on one connection and writes
// every response frame to stdout, byte for byte, as it arrives.

#include "settings/CommandLine.h"
#include "settings/ProgramLog.h"
#include "text/LogLine.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

enum Exit { kOk = 0, kConnect = 3, kTimeout = 4, kClosed = 5, kIo = 6 };

const char kSynopsis[] = "www-client [--port N] [--timeout SECONDS] HOST TARGET...";

const char kHelp[] =
    "Usage: www-client [--port N] [--timeout SECONDS] HOST TARGET...\n"
    "\n"
    "Connects to the web simulation's server on HOST, sends \"REQUEST:\" followed by each\n"
    "TARGET, one after another on one connection, and writes each response frame to\n"
    "stdout unchanged as it arrives, up to the frame's end marker.\n"
    "\n"
    "Options (a value may also follow after '='; -- ends the options, so that a TARGET\n"
    "may begin with '-'):\n"
    "  --port N           server port, 1-65535 (default 5080)\n"
    "  --timeout SECONDS  how long the connection and the whole first frame, then each\n"
    "                     further frame may take, however steadily its bytes come;\n"
    "                     above 0 and at most 86400, fractions allowed (default 10)\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n"
    "\n"
    "Exit status: 0 every frame arrived; 2 usage; 3 no connection; 4 timeout (what\n"
    "arrived until then has been written); 5 the server closed the connection early;\n"
    "6 other I/O error.\n"
    "\n"
    "Examples:\n"
    "  www-client 10.0.0.7 server1\n"
    "  www-client --port 5081 localhost server1/docs/a.txt 10.0.0.7\n";

using Clock = std::chrono::steady_clock;

// One line on stderr; names typed on the command line may hold any bytes.
void say(const QByteArray &text)
{
    const QByteArray line = "www-client: " + www::LogLine(text, www::ProgramMessageLimit) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

QByteArray systemText(int code)
{
    return QByteArray(std::strerror(code));
}

// The time a connection and a frame may take. It runs out while the server sends as
// well as while it is silent, and while a slow reader of stdout holds a write up.
class Deadline
{
public:
    explicit Deadline(int ms)
        : m_end(Clock::now() + std::chrono::milliseconds(ms))
    {
    }
    bool passed() const { return Clock::now() >= m_end; }
    int remainingMs() const
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_end - Clock::now());
        // Rounded up, so that poll() does not return just before the end.
        return left.count() > 0 ? int(left.count()) + 1 : 0;
    }

private:
    Clock::time_point m_end;
};

void onAlarm(int)
{
}

// A write to stdout blocks while its reader (a pipe, a terminal) takes nothing. While
// one is under way an alarm comes at the deadline and then every 20 ms: it interrupts
// the write (its handler has no SA_RESTART), and the loop sees that the time is up. The
// repeats cover an alarm that came just before the write began.
class WriteAlarm
{
public:
    // Once, before any write.
    static void install()
    {
        struct sigaction action
        {
        };
        action.sa_handler = onAlarm;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, nullptr);
    }

    explicit WriteAlarm(const Deadline &deadline)
    {
        const int ms = std::max(deadline.remainingMs(), 1);
        itimerval timer {};
        timer.it_value = {ms / 1000, (ms % 1000) * 1000};
        timer.it_interval = {0, 20 * 1000};
        ::setitimer(ITIMER_REAL, &timer, nullptr);
    }
    ~WriteAlarm()
    {
        const itimerval off {};
        ::setitimer(ITIMER_REAL, &off, nullptr);
    }
    WriteAlarm(const WriteAlarm &) = delete;
    WriteAlarm &operator=(const WriteAlarm &) = delete;
};

int connectTo(const char *host, const char *port, const Deadline &deadline, int *exitCode)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    const int rc = ::getaddrinfo(host, port, &hints, &list);
    if (rc != 0) {
        say("cannot find host " + QByteArray(host) + ": " + ::gai_strerror(rc));
        *exitCode = kConnect;
        return -1;
    }
    int lastError = 0;
    for (addrinfo *ai = list; ai; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0 || errno == EINPROGRESS) {
            pollfd p {fd, POLLOUT, 0};
            int ready;
            do
                ready = ::poll(&p, 1, deadline.remainingMs());
            while (ready < 0 && errno == EINTR);
            if (ready == 0) {
                ::close(fd);
                ::freeaddrinfo(list);
                say("no connection to " + QByteArray(host) + " port " + port
                    + " within the timeout");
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
    say("cannot connect to " + QByteArray(host) + " port " + port + ": " + systemText(lastError));
    *exitCode = kConnect;
    return -1;
}

// Returns an exit code.
int sendAll(int fd, const QByteArray &bytes, const Deadline &deadline)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (deadline.passed()) {
            say("the server did not take the request within the timeout");
            return kTimeout;
        }
        const ssize_t n =
            ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd p {fd, POLLOUT, 0};
            ::poll(&p, 1, deadline.remainingMs());
            continue;
        }
        if (n <= 0) {
            say("send failed: " + systemText(errno));
            return kClosed;
        }
        done += n;
    }
    return kOk;
}

// Writes bytes to stdout whole, unless the deadline passes while the reader takes
// nothing. Returns an exit code.
int writeOut(const char *data, size_t size, const Deadline &deadline)
{
    const WriteAlarm alarm(deadline);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(STDOUT_FILENO, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            if (deadline.passed()) {
                say("standard output did not take the answer within the timeout");
                return kTimeout;
            }
            continue;
        }
        if (n <= 0) {
            say("cannot write to standard output: " + systemText(errno));
            return kIo;
        }
        done += size_t(n);
    }
    return kOk;
}

// Passes the bytes of one frame on to stdout as they come, until the bytes received end
// with the end marker. Only the marker's length of the frame is kept, to see its end
// across reads: whatever the server sends, memory stays the same. Returns an exit code.
int streamFrame(int fd, const Deadline &deadline)
{
    static constexpr char kEndMarker[] = "\r\n<end>";
    static constexpr size_t kMarkerLength = sizeof kEndMarker - 1;
    char tail[kMarkerLength];
    size_t tailLength = 0; // the last bytes received, at most the marker's length
    static char buffer[65536];
    for (;;) {
        // Checked before every read: a server that sends without a pause never lets
        // poll() wait out the time.
        if (deadline.passed()) {
            say("no complete answer within the timeout");
            return kTimeout;
        }
        pollfd p {fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, deadline.remainingMs());
        if (ready == 0)
            continue;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            say("poll: " + systemText(errno));
            return kIo;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0) {
            say("the server closed the connection before the end of the answer");
            return kClosed;
        }
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            say("receive failed: " + systemText(errno));
            return kClosed;
        }
        if (const int written = writeOut(buffer, size_t(n), deadline); written != kOk)
            return written;
        const size_t received = size_t(n);
        if (received >= kMarkerLength) {
            std::memcpy(tail, buffer + received - kMarkerLength, kMarkerLength);
            tailLength = kMarkerLength;
        } else {
            const size_t keep = std::min(tailLength, kMarkerLength - received);
            std::memmove(tail, tail + tailLength - keep, keep);
            std::memcpy(tail + keep, buffer, received);
            tailLength = keep + received;
        }
        if (tailLength == kMarkerLength && std::memcmp(tail, kEndMarker, kMarkerLength) == 0)
            return kOk;
    }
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

    WriteAlarm::install();
    // The first frame's time includes the connection.
    Deadline deadline(timeoutMs);
    int exitCode = kOk;
    const int fd = connectTo(host.constData(), port.constData(), deadline, &exitCode);
    if (fd < 0)
        return exitCode;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (i > 1)
            deadline = Deadline(timeoutMs);
        exitCode = sendAll(fd, QByteArrayLiteral("REQUEST:") + arguments.at(i), deadline);
        if (exitCode == kOk)
            exitCode = streamFrame(fd, deadline);
        if (exitCode != kOk)
            break;
    }
    ::close(fd);
    return exitCode;
}
