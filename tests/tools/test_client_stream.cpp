// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// www-client against servers played by the test on loopback: one that sends without
// end (the timeout ends the client while the bytes still flow, and its memory stays
// small), and one that sends its frames in pieces (each piece is on stdout before the
// next is sent, and the end marker is found across pieces).

#include "GuardedChild.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kWatchdogMs = 20000;
constexpr qint64 kMiB = 1024 * 1024;

// A listening socket on 127.0.0.1 with a port of the kernel's choice.
class Listener
{
public:
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_fd, 4) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~Listener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    quint16 port() const { return m_port; }
    // The next connection, non-blocking, or -1 when none is waiting.
    int accept() const { return ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC); }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// www-client as a child: stdout on a pipe that the test reads, stderr in a file. Started
// by fork and exec, so that wait4() gives its peak memory.
class ClientProcess
{
public:
    explicit ClientProcess(const QList<QByteArray> &args)
    {
        m_errPath = QFile::encodeName(m_dir.filePath(QStringLiteral("stderr.txt")));
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<QByteArray> argv {QByteArray(WWW_CLIENT)};
        argv.insert(argv.end(), args.begin(), args.end());
        m_pid = ::fork();
        if (m_pid == 0) {
            const int err = ::open(m_errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || ::dup2(out[1], STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0)
                ::_exit(120);
            std::vector<char *> list;
            for (QByteArray &arg : argv)
                list.push_back(arg.data());
            list.push_back(nullptr);
            ::execv(list[0], list.data());
            ::_exit(121);
        }
        ::close(out[1]);
        m_out = out[0];
        ::fcntl(m_out, F_SETFL, O_NONBLOCK);
        m_clock.start();
    }
    ~ClientProcess()
    {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }

    bool started() const { return m_pid > 0 && m_out >= 0; }
    void kill()
    {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &m_status, 0);
            m_ended = true;
        }
    }
    int stdoutFd() const { return m_out; }

    // Takes what stdout has now; keeps it when keep, else only counts it.
    void drain(bool keep = true)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0)
                return;
            m_outCount += n;
            if (keep)
                m_outText.append(buffer, n);
        }
    }

    // Reaps the client when it has ended; true then.
    bool ended()
    {
        if (m_ended)
            return true;
        rusage usage {};
        if (::wait4(m_pid, &m_status, WNOHANG, &usage) == m_pid) {
            m_ended = true;
            m_maxRssKiB = usage.ru_maxrss;
            m_elapsedMs = m_clock.elapsed();
        }
        return m_ended;
    }

    qint64 elapsedMs() const { return m_clock.elapsed(); }
    int exitCode() const { return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1; }
    qint64 maxRssKiB() const { return m_maxRssKiB; }
    qint64 endedAfterMs() const { return m_elapsedMs; }
    qint64 outCount() const { return m_outCount; }
    const QByteArray &outText() const { return m_outText; }
    QByteArray errText() const { return wwwtest::readFile(QFile::decodeName(m_errPath)); }
    pid_t pid() const { return m_pid; }

private:
    wwwtest::TemporaryDir m_dir;
    QByteArray m_errPath;
    pid_t m_pid = -1;
    int m_out = -1;
    bool m_ended = false;
    int m_status = 0;
    qint64 m_maxRssKiB = 0;
    qint64 m_elapsedMs = 0;
    qint64 m_outCount = 0;
    QByteArray m_outText;
    QElapsedTimer m_clock;
};

void waitOn(std::initializer_list<int> fds, int ms)
{
    std::vector<pollfd> list;
    for (const int fd : fds) {
        if (fd >= 0)
            list.push_back(pollfd {fd, POLLIN, 0});
    }
    ::poll(list.data(), nfds_t(list.size()), ms);
}

// ---------------------------------------------------------------------------------------

struct FloodCase
{
    const char *name;
    bool readStdout;              // the test takes what the client writes
    QList<QByteArray> complaints; // the client's line on stderr: one of these
};

void PrintTo(const FloodCase &c, std::ostream *os)
{
    *os << c.name;
}

class ClientAgainstAFlood : public testing::TestWithParam<FloodCase>
{
};

// A server that answers the request with a frame header and then page lines without
// end, as fast as loopback carries them. The client must end with the timeout's status
// while the bytes still flow, pass them on as they come, and keep its memory small;
// also when whoever reads its stdout takes nothing and its write waits.
TEST_P(ClientAgainstAFlood, timeoutEndsItWithStatusFourAndMemoryStaysSmall)
{
    const FloodCase &c = GetParam();
    Listener listener;
    ASSERT_NE(listener.port(), 0);
    ClientProcess client(
        {"--timeout", "1", "--port", QByteArray::number(listener.port()), "127.0.0.1", "zoo.de"});
    ASSERT_TRUE(client.started());

    QByteArray chunk = "<received from 10.0.0.7 >\r\n\r\n";
    const QByteArray line = QByteArray(78, 'A') + "\r\n";
    while (chunk.size() < 256 * 1024)
        chunk += line;
    const QByteArray lines = line.repeated(256 * 1024 / line.size());

    // The server: its own thread, sending as fast as the client takes, until the client
    // has gone and the send fails.
    std::atomic<qint64> sent {0};
    std::thread server([&] {
        int connection = -1;
        QElapsedTimer waited;
        waited.start();
        while (connection < 0 && waited.elapsed() < kWatchdogMs) {
            connection = listener.accept();
            if (connection < 0)
                ::usleep(1000);
        }
        if (connection < 0)
            return;
        ::fcntl(connection, F_SETFL, 0); // blocking from here on
        for (bool first = true;; first = false) {
            const QByteArray &next = first ? chunk : lines;
            const ssize_t n =
                ::send(connection, next.constData(), size_t(next.size()), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        ::close(connection);
    });

    qint64 peakKiB = 0;
    std::string fault;
    while (!client.ended()) {
        if (client.elapsedMs() > kWatchdogMs) {
            fault = "did not end within " + std::to_string(kWatchdogMs) + " ms";
            break;
        }
        peakKiB = std::max(peakKiB, wwwtest::residentKiBOf(client.pid()));
        if (peakKiB > 1024 * 1024) {
            fault = "resident memory above 1 GiB";
            break;
        }
        if (c.readStdout)
            client.drain(false);
        waitOn({c.readStdout ? client.stdoutFd() : -1}, 1);
    }
    if (!fault.empty())
        client.kill();
    server.join();
    ASSERT_EQ(fault, "") << client.errText().constData();

    EXPECT_EQ(client.exitCode(), 4) << client.errText().constData();
    bool named = false;
    for (const QByteArray &complaint : c.complaints)
        named = named || client.errText() == "www-client: " + complaint + '\n';
    EXPECT_TRUE(named) << client.errText().constData();
    // Memory: what the client held at its peak, whatever it was sent.
    if (!wwwtest::kAddressSanitizer) {
        EXPECT_LT(client.maxRssKiB(), 100 * 1024);
    }
    client.drain(false);
    EXPECT_GT(client.outCount(), 0);
    std::printf("flood with --timeout 1, %s: ended after %lld ms with status %d; %.1f MiB "
                "sent, %.1f MiB on stdout, peak RSS %.1f MiB\n",
                c.name, static_cast<long long>(client.endedAfterMs()), client.exitCode(),
                double(sent.load()) / kMiB, double(client.outCount()) / kMiB,
                double(client.maxRssKiB()) / 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, ClientAgainstAFlood,
    testing::Values(
        // The time may run out while the client waits for the server or while its write
        // waits for the test to read.
        FloodCase {"stdoutRead",
                   true,
                   {"no complete answer within the timeout",
                    "standard output did not take the answer within the timeout"}},
        FloodCase {"stdoutNeverRead",
                   false,
                   {"standard output did not take the answer within the timeout"}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------

struct PiecesCase
{
    const char *name;
    QList<QList<QByteArray>> frames; // per request, the pieces the server sends
};

void PrintTo(const PiecesCase &c, std::ostream *os)
{
    *os << c.name;
}

class ClientInPieces : public testing::TestWithParam<PiecesCase>
{
};

const QByteArray kHeader = "<received from 10.0.0.7 >\r\n\r\n";
const QByteArray kPage = "Hallo\r\n\r\n";

// The server sends a piece and waits until the client has written it to stdout before
// it sends the next: the client streams, and a piece that ends in the middle of the end
// marker, or holds the marker with more behind it, does not end the frame.
TEST_P(ClientInPieces, eachPieceIsOnStdoutBeforeTheNextAndTheMarkerEndsTheFrame)
{
    const PiecesCase &c = GetParam();
    Listener listener;
    ASSERT_NE(listener.port(), 0);
    QList<QByteArray> args {"--timeout", "20", "--port", QByteArray::number(listener.port()),
                            "127.0.0.1"};
    for (qsizetype i = 0; i < c.frames.size(); ++i)
        args.append("t" + QByteArray::number(i));
    ClientProcess client(args);
    ASSERT_TRUE(client.started());

    QElapsedTimer clock;
    clock.start();
    const auto waitUntil = [&](const std::function<bool()> &done) {
        while (!done()) {
            if (clock.elapsed() > kWatchdogMs)
                return false;
            waitOn({client.stdoutFd()}, 10);
            client.drain();
        }
        return true;
    };

    int connection = -1;
    ASSERT_TRUE(waitUntil([&] { return (connection = listener.accept()) >= 0; }));
    QByteArray expected;
    for (qsizetype f = 0; f < c.frames.size(); ++f) {
        const QByteArray request = "REQUEST:t" + QByteArray::number(f);
        QByteArray received;
        ASSERT_TRUE(waitUntil([&] {
            char buffer[256];
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                received.append(buffer, n);
            return received.size() >= request.size();
        }));
        ASSERT_EQ(received, request);
        for (const QByteArray &piece : c.frames.at(f)) {
            ASSERT_EQ(::send(connection, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL),
                      piece.size());
            expected += piece;
            ASSERT_TRUE(waitUntil([&] { return client.outText().size() >= expected.size(); }))
                << "piece " << piece.toPercentEncoding().constData()
                << " did not reach stdout before the frame was complete";
        }
    }
    ASSERT_TRUE(waitUntil([&] { return client.ended(); }));
    ::close(connection);
    client.drain();
    EXPECT_EQ(client.exitCode(), 0) << client.errText().constData();
    EXPECT_EQ(client.outText(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ClientInPieces,
    testing::Values(
        PiecesCase {"headerThenPage", {{kHeader, kPage + "<end>"}}},
        PiecesCase {"markerSplitAfterCr", {{kHeader + kPage.chopped(2), "\r", "\n<end>"}}},
        PiecesCase {"markerSplitInsideEnd", {{kHeader + kPage, "<e", "nd>"}}},
        PiecesCase {"markerByteByByte", {{kHeader + "x", "\r", "\n", "<", "e", "n", "d", ">"}}},
        // The frame ends only where the bytes received end with the marker.
        PiecesCase {"markerWithMoreBehindIsNoEnd",
                    {{kHeader + "\r\n<end>zu fr\xfch\r\n", "\r\n<end>"}}},
        PiecesCase {"twoFramesOneConnection",
                    {{kHeader, kPage + "<end>"}, {kHeader + "x\r\n\r\n<en", "d>"}}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
