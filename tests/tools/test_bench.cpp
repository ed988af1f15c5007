// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// www-bench as a process against a scripted server in a thread of this test: answers in
// the request protocol and in HTTP/1.1, sent in awkward pieces, are counted as answered
// or as errors as they should be.

#include <QByteArray>
#include <QByteArrayList>
#include <QProcess>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Accepts one connection and answers every request on it with the same pieces, each in
// a send of its own with a pause between, so that the client reads them one by one.
class ScriptedServer
{
public:
    ScriptedServer(QByteArray requestEnd, QByteArrayList pieces, int connections = 1)
        : m_requestEnd(std::move(requestEnd))
        , m_pieces(std::move(pieces))
        , m_connections(connections)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), length) != 0
            || ::listen(m_listen, connections) != 0
            || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedServer()
    {
        stop();
        ::close(m_listen);
    }
    ScriptedServer(const ScriptedServer &) = delete;
    ScriptedServer &operator=(const ScriptedServer &) = delete;

    quint16 port() const { return m_port; }

    // Once the client has gone: the first request it sent.
    QByteArray firstRequest()
    {
        stop();
        return m_firstRequest;
    }

    // Once the client has gone: connections that ended with a reset or a failed send
    // instead of the client's orderly end.
    int abruptEnds()
    {
        stop();
        return m_abruptEnds.load();
    }

private:
    void stop()
    {
        ::shutdown(m_listen, SHUT_RDWR); // ends an accept() still waiting
        if (m_thread.joinable())
            m_thread.join();
    }

    void serve()
    {
        std::vector<std::thread> workers;
        for (int i = 0; i < m_connections; ++i) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                break;
            workers.emplace_back([this, fd, i] { answer(fd, i == 0); });
        }
        for (std::thread &worker : workers)
            worker.join();
    }

    void answer(int fd, bool first)
    {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        QByteArray request;
        char buffer[4096];
        bool abrupt = false;
        while (!abrupt) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                abrupt = n < 0;
                break;
            }
            request.append(buffer, n);
            if (!request.endsWith(m_requestEnd))
                continue;
            if (first && m_firstRequest.isEmpty())
                m_firstRequest = request;
            request.clear();
            for (const QByteArray &piece : std::as_const(m_pieces)) {
                if (::send(fd, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL) < 0) {
                    abrupt = true;
                    break;
                }
                // A slow sender on purpose: each piece arrives on its own.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        if (abrupt)
            ++m_abruptEnds;
        ::close(fd);
    }

    QByteArray m_requestEnd;
    QByteArrayList m_pieces;
    int m_connections;
    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    QByteArray m_firstRequest;
    std::atomic<int> m_abruptEnds {0};
};

struct AnswerCase
{
    const char *name;
    bool http;
    QByteArrayList pieces;
    bool answered; // every request counted as answered, without errors
};

void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

class BenchAnswers : public testing::TestWithParam<AnswerCase>
{
};

TEST_P(BenchAnswers, countedAsAnsweredOrAsErrors)
{
    const AnswerCase &c = GetParam();
    ScriptedServer server(c.http ? QByteArray("\r\n\r\n") : QByteArray("REQUEST:x"), c.pieces);
    ASSERT_NE(server.port(), 0);
    QStringList args {QStringLiteral("--port"), QString::number(server.port()),
                      QStringLiteral("--requests"), QStringLiteral("3"),
                      QStringLiteral("--duration"), QStringLiteral("20")};
    args << (c.http ? QStringList {QStringLiteral("--http-path"), QStringLiteral("/a/x.txt")}
                    : QStringList {QStringLiteral("--target"), QStringLiteral("x")});
    args << QStringLiteral("127.0.0.1");

    QProcess bench;
    bench.start(QStringLiteral(WWW_BENCH), args);
    ASSERT_TRUE(bench.waitForFinished(30000));
    const QByteArray out = bench.readAllStandardOutput();
    const QByteArray result = out.mid(out.lastIndexOf("RESULT "));
    if (c.answered) {
        EXPECT_EQ(bench.exitCode(), 0) << out.data();
        EXPECT_TRUE(result.startsWith("RESULT requests=3 ")) << out.data();
        EXPECT_TRUE(result.contains(" errors=0 ")) << out.data();
    } else {
        EXPECT_EQ(bench.exitCode(), 1) << out.data();
        EXPECT_FALSE(result.contains(" errors=0 ")) << out.data();
    }
    bench.close();
    if (c.http) {
        EXPECT_EQ(server.firstRequest(), "GET /a/x.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BenchAnswers,
    testing::Values(
        AnswerCase {"frameWithTheEndMarkerSplit",
                    false,
                    {"<received from 10.0.0.7 >\r\n\r\nab", "c\r\n\r\n<en", "d>"},
                    true},
        AnswerCase {"notFoundFrame",
                    false,
                    {"<received from 10.0.0.7 >\r\n\r\n<x\\index.txt not found on this "
                     "server>\r\n\r\n<end>"},
                    false},
        AnswerCase {"httpHeaderSplitInItsEmptyLine",
                    true,
                    {"HTTP/1.1 200 OK\r\nContent-Le", "ngth: 10\r\n\r", "\n01234", "56789"},
                    true},
        AnswerCase {"httpBodyInTheHeadersRead",
                    true,
                    {"HTTP/1.1 200 OK\r\nServer: t\r\ncontent-length:  3\r\n\r\nabc"},
                    true},
        AnswerCase {"httpEmptyBody", true, {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}, true},
        AnswerCase {"httpNotFound",
                    true,
                    {"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnix"},
                    false},
        AnswerCase {"httpWithoutContentLength",
                    true,
                    {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"},
                    false},
        AnswerCase {"httpBytesAfterTheBody",
                    true,
                    {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nabc"},
                    false}),
    [](const testing::TestParamInfo<AnswerCase> &info) { return std::string(info.param.name); });

// At the end of a measurement, answers are still under way on the other connections.
// The server must see each connection end in order after its answer: the desktop
// program opens a message box for every reset.
TEST(BenchEnd, everyConnectionEndsInOrderAfterTheAnswerUnderWay)
{
    constexpr int kConnections = 4;
    ScriptedServer server("REQUEST:x",
                          {"<received from 10.0.0.7 >\r\n\r\nab", "c\r\n", "d\r\n\r\n<end>"},
                          kConnections);
    ASSERT_NE(server.port(), 0);
    QProcess bench;
    bench.start(QStringLiteral(WWW_BENCH),
                {QStringLiteral("--port"), QString::number(server.port()),
                 QStringLiteral("--connections"), QString::number(kConnections),
                 QStringLiteral("--requests"), QStringLiteral("10"), QStringLiteral("--target"),
                 QStringLiteral("x"), QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(bench.waitForFinished(30000));
    const QByteArray out = bench.readAllStandardOutput();
    EXPECT_EQ(bench.exitCode(), 0) << out.data();
    EXPECT_TRUE(out.contains("RESULT requests=10 ")) << out.data();
    EXPECT_EQ(server.abruptEnds(), 0);
}

} // namespace
