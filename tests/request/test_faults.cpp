// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// The request service under load and under clients that misbehave: a thousand
// connections at once, resets in the middle of a frame, clients that leave during the
// display delay or never read, floods without a colon, and a web root that changes
// under the running server. Each case checks that everyone else is still answered and
// that the connection and unsent-byte counts come back to zero.
//
// Clients are plain non-blocking POSIX sockets driven from the test's own event loop,
// so a thousand of them cost no threads. Sizes can be raised for a soak run through the
// environment (WWW_FLOOD_MIB, WWW_RESET_CYCLES; see bench/soak.sh).

#include "ServiceFixture.h"
#include "Unprivileged.h"

#include "request/DisplayState.h"
#include "request/PendingEvents.h"
#include "request/RequestService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace www;
using wwwtest::residentKiB;
using wwwtest::waitFor;

namespace {

const QByteArray kHeader = "<received from 10.0.0.7 >\r\n\r\n";
const QByteArray kEnd = "\r\n<end>";

int envInt(const char *name, int fallback)
{
    const QByteArray value = qgetenv(name);
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok && n > 0 ? n : fallback;
}

// A raw loopback client. Non-blocking after connect; closes (or resets) when destroyed.
class RawClient
{
public:
    explicit RawClient(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd >= 0
            && ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            && errno != EINPROGRESS) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawClient() { close(); }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool valid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Sends all of bytes, running the server's event loop while the socket is full.
    bool sendAll(const QByteArray &bytes, int timeoutMs = 20000)
    {
        qsizetype done = 0;
        return waitFor(
            [&] {
                while (done < bytes.size()) {
                    const ssize_t n =
                        ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done),
                               MSG_NOSIGNAL | MSG_DONTWAIT);
                    if (n <= 0)
                        return false;
                    done += n;
                }
                return true;
            },
            timeoutMs);
    }

    // Takes what has arrived; false once the connection has ended.
    bool pump()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                received.append(buffer, n);
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    bool hasFrame() const { return received.endsWith(kEnd); }

    // SO_LINGER 0: close() sends a reset instead of the orderly end.
    void reset()
    {
        linger hard {1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close();
    }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    QByteArray received;

private:
    int m_fd = -1;
};

class FaultTest : public wwwtest::ServiceFixture
{
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        page(QStringLiteral("a/index.txt"), "A");
    }

    void logged(const QByteArray &line) override
    {
        ++m_logLines;
        m_lastLog = line.left(200);
    }

    ServerSocket &server() { return m_service->socket(); }

    std::unique_ptr<RawClient> connectClient()
    {
        const int before = server().connectionCount();
        auto client = std::make_unique<RawClient>(m_port);
        EXPECT_TRUE(client->valid());
        EXPECT_TRUE(waitFor([&] { return server().connectionCount() > before; }));
        return client;
    }

    // One request, read until the end marker.
    QByteArray ask(RawClient &client, const QByteArray &text, int timeoutMs = 20000)
    {
        client.received.clear();
        if (!client.sendAll(text))
            return "send failed";
        waitFor([&] { return !client.pump() || client.hasFrame(); }, timeoutMs);
        return client.received;
    }

    // Once every client is gone the server holds nothing any more.
    void expectDrained()
    {
        EXPECT_TRUE(waitFor([&] { return server().connectionCount() == 0; }, 20000))
            << server().connectionCount() << " connections left";
        EXPECT_EQ(server().unsentBytes(), 0);
    }

    QByteArray bigPage(qsizetype bytes)
    {
        QByteArray body;
        body.reserve(bytes + 64);
        for (int i = 0; body.size() < bytes; ++i)
            body.append("Zeile ").append(QByteArray::number(i)).append("\r\n");
        return body;
    }

    qint64 m_logLines = 0;
    QByteArray m_lastLog;
};

TEST_F(FaultTest, thousandSimultaneousConnections_eachAnswered)
{
    constexpr int kClients = 1000;
    // Both ends live in this process: two descriptors per connection.
    rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t needed = 2 * kClients + 200;
    if (limit.rlim_cur < needed) {
        rlimit raised = limit;
        raised.rlim_cur =
            std::min<rlim_t>(std::max<rlim_t>(needed, limit.rlim_cur), limit.rlim_max);
        if (raised.rlim_cur < needed && limit.rlim_max != RLIM_INFINITY)
            raised.rlim_max = raised.rlim_cur = needed; // works as root only
        if (::setrlimit(RLIMIT_NOFILE, &raised) != 0 || raised.rlim_cur < needed)
            GTEST_SKIP() << "cannot raise the open-file limit to " << needed << " (hard limit "
                         << limit.rlim_max << ")";
    }

    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<RawClient>(m_port));
        ASSERT_TRUE(clients.back()->valid()) << "client " << i << ": " << std::strerror(errno);
    }
    ASSERT_TRUE(waitFor([&] { return server().connectionCount() == kClients; }, 30000))
        << server().connectionCount();

    for (auto &client : clients)
        ASSERT_TRUE(client->sendAll("REQUEST:a"));
    int answered = 0;
    waitFor(
        [&] {
            answered = 0;
            for (auto &client : clients) {
                client->pump();
                answered += client->hasFrame() ? 1 : 0;
            }
            return answered == kClients;
        },
        60000);
    EXPECT_EQ(answered, kClients);
    for (auto &client : clients)
        EXPECT_EQ(client->received, kHeader + "A\r\n" + kEnd);
    EXPECT_EQ(m_logLines, kClients);

    clients.clear();
    expectDrained();
}

TEST_F(FaultTest, resetInTheMiddleOfALargeFrame_othersServedAndNothingHeld)
{
    page(QStringLiteral("big/index.txt"), bigPage(8 * 1024 * 1024));
    const int cycles = envInt("WWW_RESET_CYCLES", 20);
    auto other = connectClient();
    for (int i = 0; i < cycles; ++i) {
        auto client = connectClient();
        ASSERT_TRUE(client->sendAll("REQUEST:big"));
        // Take a part of the frame, so the reset comes while the rest is still queued.
        ASSERT_TRUE(waitFor([&] {
            client->pump();
            return client->received.size() > 1000;
        }));
        ASSERT_FALSE(client->hasFrame());
        EXPECT_GT(server().unsentBytes(), 0);
        client->reset();
        ASSERT_EQ(ask(*other, "REQUEST:a"), kHeader + "A\r\n" + kEnd) << "cycle " << i;
        ASSERT_TRUE(waitFor([&] { return server().connectionCount() == 1; }))
            << "cycle " << i << ": " << server().connectionCount();
        ASSERT_EQ(server().unsentBytes(), 0);
    }
    // A reset is the system's own error: the connection error message, nothing else.
    EXPECT_TRUE(m_reporter.errors.isEmpty()) << m_reporter.errors.join(u'\n').toStdString();
    for (const QString &message : std::as_const(m_reporter.connectionErrors))
        EXPECT_EQ(message, QStringLiteral("Fehler bei Verbindung zu 127.0.0.1"));
    other.reset();
    expectDrained();
}

TEST_F(FaultTest, clientsLeavingDuringTheDelay_othersServedAndNothingHeld)
{
    page(QStringLiteral("big/index.txt"), bigPage(2 * 1024 * 1024));
    m_inputs.largeDisplay = true;
    m_inputs.delayMs = 30;
    auto staying = connectClient();
    for (int i = 0; i < 10; ++i) {
        std::vector<std::unique_ptr<RawClient>> leaving;
        for (int j = 0; j < 3; ++j) {
            leaving.push_back(connectClient());
            ASSERT_TRUE(leaving.back()->sendAll(j == 0 ? "REQUEST:big" : "REQUEST:a"));
        }
        // Gone before the server has waited the delay: orderly close, reset, and close
        // right after the request.
        leaving[0]->reset();
        leaving[1]->close();
        ::shutdown(leaving[2]->fd(), SHUT_RDWR);
        EXPECT_EQ(ask(*staying, "REQUEST:a"), kHeader + "A\r\n" + kEnd);
        leaving.clear();
        ASSERT_TRUE(waitFor([&] { return server().connectionCount() == 1; }))
            << server().connectionCount();
        EXPECT_EQ(server().unsentBytes(), 0);
    }
    EXPECT_TRUE(m_reporter.errors.isEmpty()) << m_reporter.errors.join(u'\n').toStdString();
    staying.reset();
    expectDrained();
}

// A client that resets its connection while its request waits gets no frame, and the
// server does no work for one: the page is opened, not read. The page here is a sparse
// file far larger than memory, which no answer may read whole (test_page_stream checks
// that nothing of a large page is read). The log and the large display still tell found
// from not found.
TEST_F(FaultTest, resetBeforeTheFrame_pageOpenedButNotRead)
{
    QFile overcommit(QStringLiteral("/proc/sys/vm/overcommit_memory"));
    if (!overcommit.open(QIODevice::ReadOnly) || overcommit.readAll().trimmed() == "1")
        GTEST_SKIP() << "memory overcommit is unlimited: a sparse page cannot stand for a "
                        "page that does not fit";
    page(QStringLiteral("huge/index.txt"), QByteArray());
    QFile huge(m_root + QStringLiteral("huge/index.txt"));
    ASSERT_TRUE(huge.open(QIODevice::ReadWrite));
    bool sparse = false;
    for (const int bits : {50, 43, 40})
        sparse = sparse || huge.resize(qint64(1) << bits);
    if (!sparse)
        GTEST_SKIP() << "the file system holds no sparse file of a TiB";
    huge.close();

    const struct
    {
        const char *request;
        QByteArray lastLog;
        QByteArray response;
    } cases[] = {
        {"REQUEST:huge", "127.0.0.1  huge\\index.txt", "fertig"},
        {"REQUEST:fehlt", "not found", "not found"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request);
        auto client = connectClient();
        const qsizetype errorsBefore = m_reporter.connectionErrors.size();
        m_service->setProcessEvents([&] {
            client->reset();
            waitFor([&] { return m_reporter.connectionErrors.size() > errorsBefore; });
        });
        m_display.setResponseLabel("vorher");
        ASSERT_TRUE(client->sendAll(c.request));
        ASSERT_TRUE(waitFor(
            [&] { return m_display.responseLabel() != "vorher" || !m_reporter.errors.isEmpty(); }));
        EXPECT_EQ(m_display.responseLabel(), c.response);
        EXPECT_EQ(m_lastLog, c.lastLog);
        EXPECT_TRUE(m_reporter.errors.isEmpty()) << m_reporter.errors.join(u'\n').toStdString();
        m_service->setProcessEvents(&ProcessPendingEvents);
        ASSERT_TRUE(waitFor([&] { return server().connectionCount() == 0; }));
    }
}

TEST_F(FaultTest, clientThatNeverReads_isBoundedAndOthersServed)
{
    constexpr qsizetype kPage = 4 * 1024 * 1024;
    page(QStringLiteral("big/index.txt"), bigPage(kPage));
    auto other = connectClient();
    auto stuck = connectClient();
    const qint64 rssBefore = residentKiB();

    // One request at a time (two sent together would be one text), until the server
    // stops taking them: it pauses reading once enough waits to be sent. Whether it took
    // one shows once the other client, asking after it, has its answer: the server takes
    // in what arrived first first.
    qint64 stuckLines = 0;
    const QObject counting;
    QObject::connect(m_service.get(), &RequestService::logLine, &counting,
                     [&](const QByteArray &line) {
                         if (line.startsWith("127.0.0.1  big"))
                             ++stuckLines;
                     });
    qint64 peak = 0;
    int taken = 0;
    for (int i = 0; i < 40; ++i) {
        const qint64 lines = stuckLines;
        ASSERT_TRUE(stuck->sendAll("REQUEST:big"));
        ASSERT_EQ(ask(*other, "REQUEST:a"), kHeader + "A\r\n" + kEnd);
        if (stuckLines == lines)
            break;
        ++taken;
        peak = std::max(peak, server().unsentBytes());
    }
    const qint64 rssPeak = residentKiB();
    std::printf("[ MEASURED ] a client that never reads: %d requests of %lld KiB taken, "
                "server holds %lld KiB unsent (high water %lld KiB), process RSS +%lld KiB\n",
                taken, qlonglong(kPage / 1024), qlonglong(peak / 1024),
                qlonglong(ServerSocket::kOutputHighWater / 1024), qlonglong(rssPeak - rssBefore));
    EXPECT_LT(taken, 40) << "reading never paused";
    EXPECT_LE(peak, ServerSocket::kOutputHighWater + kPage + 1024);

    EXPECT_EQ(ask(*other, "REQUEST:a"), kHeader + "A\r\n" + kEnd);

    stuck->close();
    EXPECT_TRUE(waitFor([&] { return server().connectionCount() == 1; }, 20000));
    EXPECT_EQ(server().unsentBytes(), 0);
    other.reset();
    expectDrained();
}

TEST_F(FaultTest, floodWithoutColon_oneLinePerReadWhileOthersAreServed)
{
    // 16 MiB by default; bench/soak.sh runs the full 100 MiB.
    const qint64 total = qint64(envInt("WWW_FLOOD_MIB", 16)) * 1024 * 1024;
    auto other = connectClient();
    auto flooder = connectClient();

    qint64 logged = 0;
    qint64 floodLines = 0;
    QObject::connect(m_service.get(), &RequestService::logLine, [&](const QByteArray &line) {
        if (line.startsWith("127.0.0.1  x")) {
            ++floodLines;
            logged += line.size() - 11 - 10; // minus the address and "\index.txt"
        }
    });

    // Sent from a thread of its own, so that the server keeps reading in between.
    std::atomic<qint64> sent = 0;
    std::atomic<bool> stop = false;
    const int fd = flooder->fd();
    std::thread sender([&] {
        const QByteArray chunk(256 * 1024, 'x');
        while (sent < total && !stop) {
            const ssize_t n =
                ::send(fd, chunk.constData(), size_t(std::min<qint64>(chunk.size(), total - sent)),
                       MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += n;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd room {fd, POLLOUT, 0};
                ::poll(&room, 1, 100); // until there is room, or to look at stop
            } else {
                break;
            }
        }
    });
    int answeredDuringFlood = 0;
    QElapsedTimer timer;
    timer.start();
    while (sent < total && timer.elapsed() < 120000) {
        ASSERT_EQ(ask(*other, "REQUEST:a"), kHeader + "A\r\n" + kEnd);
        ++answeredDuringFlood;
    }
    stop = true;
    sender.join();
    ASSERT_EQ(sent, total) << "flood did not finish in time";
    EXPECT_TRUE(waitFor([&] { return logged == total; }, 60000)) << logged << " of " << total;
    std::printf("[ MEASURED ] flood of %lld MiB: %lld log lines, %d requests of another client "
                "answered meanwhile, %lld ms\n",
                qlonglong(total >> 20), qlonglong(floodLines), answeredDuringFlood,
                qlonglong(timer.elapsed()));
    EXPECT_GT(floodLines, 1);
    EXPECT_EQ(ask(*other, "REQUEST:a"), kHeader + "A\r\n" + kEnd);
    EXPECT_TRUE(flooder->pump());
    EXPECT_TRUE(flooder->received.isEmpty());
    EXPECT_TRUE(m_reporter.errors.isEmpty());
    flooder->close();
    other->close();
    expectDrained();
}

TEST_F(FaultTest, webRootThatVanishesAndReturns)
{
    auto client = connectClient();
    ASSERT_EQ(ask(*client, "REQUEST:a"), kHeader + "A\r\n" + kEnd);

    const QString files = m_dir.path() + QStringLiteral("/files");
    ASSERT_TRUE(QDir(files).removeRecursively());
    EXPECT_EQ(ask(*client, "REQUEST:a"),
              kHeader + "<a\\index.txt not found on this server>\r\n" + kEnd);
    EXPECT_EQ(ask(*client, "REQUEST:/"),
              kHeader + "<\\index.txt not found on this server>\r\n" + kEnd);

    // A file where the web root directory was.
    ASSERT_TRUE(wwwtest::writeFile(files + QStringLiteral("/www"), "kein Verzeichnis"));
    EXPECT_EQ(ask(*client, "REQUEST:a"),
              kHeader + "<a\\index.txt not found on this server>\r\n" + kEnd);
    ASSERT_TRUE(QFile::remove(files + QStringLiteral("/www")));

    page(QStringLiteral("a/index.txt"), "wieder da");
    EXPECT_EQ(ask(*client, "REQUEST:a"), kHeader + "wieder da\r\n" + kEnd);
    EXPECT_TRUE(m_reporter.errors.isEmpty()) << m_reporter.errors.join(u'\n').toStdString();
    client.reset();
    expectDrained();
}

TEST_F(FaultTest, pageThatBecomesUnreadable_noFrameAndOthersServed)
{
    // Root reads every file: the service runs as nobody, whom the mode bits stop. It needs
    // the event loop, so this process takes nobody's ids rather than a child.
    const wwwtest::ScopedNobody nobody({QFile::encodeName(m_dir.path())});
    ASSERT_EQ(nobody.failure(), "");
    page(QStringLiteral("b/index.txt"), "B");
    auto client = connectClient();
    ASSERT_EQ(ask(*client, "REQUEST:b"), kHeader + "B\r\n" + kEnd);
    ASSERT_TRUE(
        QFile::setPermissions(m_root + QStringLiteral("b/index.txt"), QFileDevice::WriteOwner));
    client->received.clear();
    ASSERT_TRUE(client->sendAll("REQUEST:b"));
    ASSERT_TRUE(waitFor([&] { return !m_reporter.errors.isEmpty(); }));
    EXPECT_TRUE(m_reporter.errors.first().startsWith(QStringLiteral("Datei ")))
        << m_reporter.errors.first().toStdString();
    EXPECT_EQ(m_display.responseLabel(), "fertig"); // kept from the answer before
    EXPECT_EQ(ask(*client, "REQUEST:a"), kHeader + "A\r\n" + kEnd);
    client.reset();
    expectDrained();
}

} // namespace
