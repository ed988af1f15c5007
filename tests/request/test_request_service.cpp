// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// The request service over real TCP on loopback: frames byte for byte, log lines,
// display state, and the connection events under awkward timing.

#include "LoopbackPeer.h"
#include "ServiceFixture.h"

#include "request/DisplayState.h"
#include "request/PendingEvents.h"
#include "request/RequestService.h"
#include "text/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace www;
using wwwtest::connectLoopback;
using wwwtest::RecordingReporter;
using wwwtest::waitFor;

namespace {

const QByteArray kHeader = "<received from 10.0.0.7 >\r\n\r\n";

class RequestServiceTest : public wwwtest::ServiceFixture
{
protected:
    void logged(const QByteArray &line) override { m_log << line; }

    // Reads up to and including the first end marker; what follows stays in *buffer.
    static QByteArray readFrame(QTcpSocket &client, QByteArray *buffer = nullptr)
    {
        QByteArray local;
        QByteArray &data = buffer ? *buffer : local;
        qsizetype end = -1;
        waitFor([&] {
            data.append(client.readAll());
            end = data.indexOf("\r\n<end>");
            return end >= 0;
        });
        if (end < 0)
            return std::exchange(data, QByteArray());
        const QByteArray frame = data.left(end + 7);
        data.remove(0, end + 7);
        return frame;
    }

    // Sends one text and reads until the bytes received end with the end marker, as the
    // suite's clients do (a page line "<end>" does not stop it early).
    QByteArray ask(QTcpSocket &client, const QByteArray &text)
    {
        client.write(text);
        client.flush();
        QByteArray data;
        waitFor([&] {
            data.append(client.readAll());
            return data.endsWith("\r\n<end>");
        });
        return data;
    }

    QByteArrayList m_log;
};

struct FrameCase
{
    const char *name;
    QByteArray received;
    QByteArray expectedFrame;   // header left out
    QByteArrayList expectedLog; // after the "127.0.0.1  <path>" line
    QByteArray response;
    QByteArray request;
};

TEST_F(RequestServiceTest, framesLogAndLabels_byteForByte)
{
    page(QStringLiteral("server1/index.txt"), "Hallo\r\nWelt\r\n");
    page(QStringLiteral("server1/lf.txt"), "a\nb\n\nc");
    page(QStringLiteral("server1/cr.txt"), "a\rb\r");
    page(QStringLiteral("server1/empty.txt"), "");
    page(QStringLiteral("server1/nul.txt"), QByteArray("vor\0nach\r\nweg", 13));
    page(QStringLiteral("server1/end.txt"), "<end>\r\nmehr");
    page(QStringLiteral("server1/umlaut.txt"), "Gr\xFC\xDF\x65\r\n");
    QDir().mkpath(m_root + QStringLiteral("nodir"));
    QDir().mkpath(m_root + QStringLiteral("server1/dir.txt"));
    ASSERT_TRUE(wwwtest::writeFile(m_dir.path() + QStringLiteral("/files/secret.txt"), "geheim"));

    const std::vector<FrameCase> cases = {
        {"page with CR LF",
         "REQUEST:server1",
         "Hallo\r\nWelt\r\n\r\n<end>",
         {},
         "fertig",
         "server1"},
        {"own address means server name",
         "REQUEST:10.0.0.7",
         "Hallo\r\nWelt\r\n\r\n<end>",
         {},
         "fertig",
         "server1"},
        {"http prefix and case",
         "request:HTTP://SERVER1/",
         "Hallo\r\nWelt\r\n\r\n<end>",
         {},
         "fertig",
         "SERVER1/"},
        {"lone LF lines",
         "REQUEST:server1/lf.txt",
         "a\r\nb\r\n\r\nc\r\n\r\n<end>",
         {},
         "fertig",
         "server1/lf.txt"},
        {"lone CR lines",
         "REQUEST:server1/cr.txt",
         "a\r\nb\r\n\r\n<end>",
         {},
         "fertig",
         "server1/cr.txt"},
        {"empty page", "REQUEST:server1/empty.txt", "\r\n<end>", {}, "fertig", "server1/empty.txt"},
        {"NUL ends the page",
         "REQUEST:server1/nul.txt",
         "vor\r\n\r\n<end>",
         {},
         "fertig",
         "server1/nul.txt"},
        {"end line not escaped",
         "REQUEST:server1/end.txt",
         "<end>\r\nmehr\r\n\r\n<end>",
         {},
         "fertig",
         "server1/end.txt"},
        {"8-bit bytes unchanged",
         "REQUEST:server1/umlaut.txt",
         "Gr\xFC\xDF\x65\r\n\r\n<end>",
         {},
         "fertig",
         "server1/umlaut.txt"},
        {"missing page",
         "REQUEST:server2/a.txt",
         "<server2\\a.txt not found on this server>\r\n\r\n<end>",
         {"not found"},
         "not found",
         "server2/a.txt"},
        {"directory without index",
         "REQUEST:nodir",
         "<nodir\\index.txt not found on this server>\r\n\r\n<end>",
         {"not found"},
         "not found",
         "nodir"},
        {"page name that is a directory",
         "REQUEST:server1/dir.txt",
         "<server1\\dir.txt not found on this server>\r\n\r\n<end>",
         {"not found"},
         "not found",
         "server1/dir.txt"},
        {"parent directory escape",
         "REQUEST:../secret.txt",
         "<..\\secret.txt not found on this server>\r\n\r\n<end>",
         {"not found"},
         "not found",
         "../secret.txt"},
        {"backslash escape",
         "REQUEST:server1\\..\\..\\secret.txt",
         "<server1\\..\\..\\secret.txt not found on this server>\r\n\r\n<end>",
         {"not found"},
         "not found",
         "server1\\..\\..\\secret.txt"},
        {"empty target", "REQUEST:", "Fehler in Anfrage\r\n\r\n\r\n<end>", {"Error"}, "fertig", ""},
        {"blank target",
         "REQUEST:   ",
         "Fehler in Anfrage\r\n\r\n\r\n<end>",
         {"Error"},
         "fertig",
         ""},
        {"root",
         "REQUEST:/",
         "<\\index.txt not found on this server>\r\n\r\n<end>",
         {"not found"},
         "not found",
         "/"},
    };

    auto client = connectClient();
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        const QByteArray frame = ask(*client, c.received);
        EXPECT_EQ(frame.toStdString(), (kHeader + c.expectedFrame).toStdString());
        ASSERT_FALSE(m_log.isEmpty());
        EXPECT_TRUE(m_log.first().startsWith("127.0.0.1  ")) << m_log.first().toStdString();
        EXPECT_EQ(m_log.mid(1), c.expectedLog);
        EXPECT_EQ(m_display.requestLabel(), c.request);
        EXPECT_EQ(m_display.responseLabel(), c.response);
        EXPECT_EQ(m_display.statusText(), "Request from 127.0.0.1 for " + c.request);
    }
    EXPECT_TRUE(m_reporter.errors.isEmpty());
}

TEST_F(RequestServiceTest, symlinkOutOfWebRoot_getsNotFound)
{
    ASSERT_TRUE(wwwtest::writeFile(m_dir.path() + QStringLiteral("/outside/secret.txt"), "geheim"));
    QDir().mkpath(m_root + QStringLiteral("server1"));
    ASSERT_TRUE(QFile::link(m_dir.path() + QStringLiteral("/outside"),
                            m_root + QStringLiteral("server1/link")));
    ASSERT_TRUE(QFile::link(m_dir.path() + QStringLiteral("/outside/secret.txt"),
                            m_root + QStringLiteral("server1/file.txt")));
    auto client = connectClient();
    EXPECT_EQ(ask(*client, "REQUEST:server1/link/secret.txt"),
              kHeader + "<server1\\link\\secret.txt not found on this server>\r\n\r\n<end>");
    EXPECT_EQ(ask(*client, "REQUEST:server1/file.txt"),
              kHeader + "<server1\\file.txt not found on this server>\r\n\r\n<end>");
}

TEST_F(RequestServiceTest, textThatIsNoRequest_isOnlyLogged)
{
    auto client = connectClient();
    const QByteArray statusBefore = m_display.statusText();
    client->write(" REQUEST:server1");
    client->flush();
    ASSERT_TRUE(waitFor([&] { return !m_log.isEmpty(); }));
    EXPECT_EQ(m_log, QByteArrayList {"127.0.0.1  server1\\index.txt"});
    EXPECT_EQ(m_display.statusText(), statusBefore);
    EXPECT_EQ(m_display.requestLabel(), ".");
    // No frame: the first bytes that come are the frame of a request sent after it.
    EXPECT_EQ(ask(*client, "REQUEST:nix"),
              kHeader + "<nix\\index.txt not found on this server>\r\n\r\n<end>");
}

TEST_F(RequestServiceTest, connectionEvents_followTheNewestClient)
{
    EXPECT_EQ(m_display.panelColour(), DisplayState::clLime);
    int beeps = 0;
    QObject::connect(&m_display, &DisplayState::beeped, [&] { ++beeps; });

    auto first = connectClient();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(m_display.statusText(), "Connected to 127.0.0.1");
    EXPECT_EQ(m_display.clientLabel(), "127.0.0.1");
    EXPECT_EQ(m_display.panelColour(), DisplayState::clYellow);
    EXPECT_EQ(m_state.clientAddress, "127.0.0.1");

    auto second = connectClient();
    EXPECT_EQ(beeps, 2);
    page(QStringLiteral("server1/index.txt"), "x");
    // Each frame goes to the connection its request came from.
    EXPECT_EQ(ask(*first, "REQUEST:server1"), kHeader + "x\r\n\r\n<end>");
    EXPECT_EQ(ask(*second, "REQUEST:nix"),
              kHeader + "<nix\\index.txt not found on this server>\r\n\r\n<end>");
    EXPECT_EQ(first->bytesAvailable(), 0);

    // Either one leaving clears the display, although the other is still there.
    first->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return m_display.statusText() == "Listening..."; }));
    EXPECT_EQ(m_display.panelColour(), DisplayState::clLime);
    EXPECT_EQ(m_display.clientLabel(), "");
    EXPECT_EQ(m_display.requestLabel(), "");
    EXPECT_EQ(m_display.responseLabel(), "");
    EXPECT_EQ(m_state.clientAddress, "127.0.0.1");
    EXPECT_EQ(ask(*second, "REQUEST:server1"), kHeader + "x\r\n\r\n<end>");
    second->disconnectFromHost();
    EXPECT_TRUE(waitFor([&] { return m_service->socket().connectionCount() == 0; }));
}

// The labels are emptied when the client goes; the last visit keeps how it ended until
// the next client comes.
TEST_F(RequestServiceTest, lastVisit_keepsTheOutcomeAfterTheClientHasGone)
{
    auto client = connectClient();
    EXPECT_EQ(ask(*client, "REQUEST:nix"),
              kHeader + "<nix\\index.txt not found on this server>\r\n\r\n<end>");
    EXPECT_EQ(m_display.lastVisit(), (DisplayVisit {"127.0.0.1", "nix", "not found", false}));
    client->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return m_display.statusText() == "Listening..."; }));
    EXPECT_EQ(m_display.requestLabel(), "");
    EXPECT_EQ(m_display.lastVisit(), (DisplayVisit {"127.0.0.1", "nix", "not found", true}));

    auto next = connectClient();
    EXPECT_EQ(m_display.lastVisit(), (DisplayVisit {"127.0.0.1", "", "", false}));
}

TEST_F(RequestServiceTest, requestInTwoPieces_isTwoTexts)
{
    auto client = connectClient();
    client->write("REQUEST:ser");
    client->flush();
    const QByteArray frame = readFrame(*client);
    EXPECT_EQ(frame, kHeader + "<ser\\index.txt not found on this server>\r\n\r\n<end>");
    client->write("ver1");
    client->flush();
    ASSERT_TRUE(waitFor([&] { return m_log.size() == 3; }));
    EXPECT_EQ(m_log.last(), "127.0.0.1  ver1\\index.txt");
    // No frame for "ver1": the first bytes that come are the frame of a request after it.
    EXPECT_EQ(ask(*client, "REQUEST:nix"),
              kHeader + "<nix\\index.txt not found on this server>\r\n\r\n<end>");
}

TEST_F(RequestServiceTest, secondRequestDuringTheWait_isAnsweredToo)
{
    // The handler runs the event loop and then waits: bytes that arrive meanwhile on the
    // same connection must still be handled as a received text of their own. The client
    // runs in a thread of its own, so that it can send while the server waits; the wait
    // lasts until the second request has arrived.
    page(QStringLiteral("a/index.txt"), "A");
    page(QStringLiteral("b/index.txt"), "B");
    m_inputs.largeDisplay = true;
    m_inputs.delayMs = 300;
    std::atomic<bool> waiting = false;
    std::atomic<bool> secondSent = false;
    m_service->setSleep([&](int ms) {
        waiting = true;
        wwwtest::waitWithoutLoop([&] { return secondSent.load(); }, 10000);
        QThread::msleep(ulong(ms));
    });
    std::atomic<bool> done = false;
    QByteArray received;
    std::thread client([&] {
        const int fd = connectLoopback(m_port);
        if (fd >= 0) {
            ::send(fd, "REQUEST:a", 9, 0);
            wwwtest::waitWithoutLoop([&] { return waiting.load(); }, 10000);
            ::send(fd, "REQUEST:b", 9, 0);
            secondSent = true;
            timeval timeout {5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            char buffer[4096];
            while (received.count("<end>") < 2) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                received.append(buffer, n);
            }
        }
        ::close(fd);
        done = true;
    });
    waitFor([&] { return done.load(); }, 10000);
    client.join();
    EXPECT_EQ(received, kHeader + "A\r\n\r\n<end>" + kHeader + "B\r\n\r\n<end>");
    EXPECT_EQ(m_log, (QByteArrayList {"127.0.0.1  a\\index.txt", "127.0.0.1  b\\index.txt"}));
}

TEST_F(RequestServiceTest, nestedRequestOnSameConnection_isAnsweredFirst)
{
    page(QStringLiteral("a/index.txt"), "A");
    page(QStringLiteral("b/index.txt"), "B");
    auto client = connectClient();
    bool first = true;
    m_service->setProcessEvents([&] {
        if (!first) {
            ProcessPendingEvents();
            return;
        }
        first = false;
        client->write("REQUEST:b");
        client->flush();
        // Runs the loop until the nested request has been handled completely.
        waitFor([&] { return m_display.responseLabel() == "fertig"; });
    });
    client->write("REQUEST:a");
    client->flush();
    QByteArray buffer;
    EXPECT_EQ(readFrame(*client, &buffer), kHeader + "B\r\n\r\n<end>");
    EXPECT_EQ(readFrame(*client, &buffer), kHeader + "A\r\n\r\n<end>");
    EXPECT_EQ(m_log, (QByteArrayList {"127.0.0.1  a\\index.txt", "127.0.0.1  b\\index.txt"}));
}

// A window that an event of the handler's step opens (a question, a report) runs an event
// loop of its own until the user answers; meanwhile other clients are answered, although
// the step that opened it has not finished its round.
TEST_F(RequestServiceTest, windowOpenedDuringTheStep_othersAnsweredWhileItIsOpen)
{
    page(QStringLiteral("a/index.txt"), "A");
    page(QStringLiteral("b/index.txt"), "B");
    auto first = connectClient();
    auto other = connectClient();
    QByteArray whileOpen;
    bool opened = false;
    m_service->setProcessEvents([&] {
        if (!opened) {
            opened = true;
            QTimer::singleShot(0, [&] {
                QEventLoop window;
                QObject::connect(other.get(), &QTcpSocket::readyRead, &window, [&] {
                    whileOpen += other->readAll();
                    if (whileOpen.endsWith("\r\n<end>"))
                        window.quit();
                });
                QTimer::singleShot(5000, &window, &QEventLoop::quit);
                other->write("REQUEST:b");
                other->flush();
                window.exec();
            });
        }
        ProcessPendingEvents();
    });
    EXPECT_EQ(ask(*first, "REQUEST:a"), kHeader + "A\r\n\r\n<end>");
    EXPECT_EQ(whileOpen, kHeader + "B\r\n\r\n<end>");
}

TEST_F(RequestServiceTest, disconnectDuringOwnHandler_connectionStaysValid)
{
    page(QStringLiteral("a/index.txt"), "A");
    auto client = connectClient();
    m_service->setProcessEvents([&] {
        client->disconnectFromHost();
        ASSERT_TRUE(waitFor([&] { return m_display.statusText() == "Listening..."; }));
    });
    client->write("REQUEST:a");
    client->flush();
    ASSERT_TRUE(waitFor([&] { return m_display.responseLabel() == "fertig"; }));
    EXPECT_TRUE(waitFor([&] { return m_service->socket().connectionCount() == 0; }));
    EXPECT_EQ(m_service->socket().unsentBytes(), 0);
    EXPECT_TRUE(m_reporter.connectionErrors.isEmpty());
    EXPECT_TRUE(m_reporter.errors.isEmpty());
}

TEST_F(RequestServiceTest, halfCloseRightAfterRequest_stillGetsTheFrame)
{
    // printf 'REQUEST:a' | nc host 5080 ends its side right after the request; the end
    // shows while the handler runs pending events. The disconnect is handled there, and
    // the frame still goes out before the socket is closed.
    page(QStringLiteral("a/index.txt"), "A");
    const int fd = connectLoopback(m_port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, "REQUEST:a", 9, 0), 9);
    ::shutdown(fd, SHUT_WR);
    QByteArray received;
    bool ended = false;
    waitFor([&] {
        char buffer[1024];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
            received.append(buffer, n);
        ended = n == 0;
        return ended;
    });
    ::close(fd);
    EXPECT_TRUE(ended);
    EXPECT_EQ(received, kHeader + "A\r\n\r\n<end>");
    EXPECT_EQ(m_display.statusText(), "Listening...");
    EXPECT_TRUE(waitFor([&] { return m_service->socket().connectionCount() == 0; }));
}

TEST_F(RequestServiceTest, disconnectDuringDelay_otherClientsStillServed)
{
    page(QStringLiteral("a/index.txt"), "A");
    m_inputs.largeDisplay = true;
    m_inputs.delayMs = 200;
    auto leaving = connectClient();
    auto staying = connectClient();
    leaving->write("REQUEST:a");
    leaving->flush();
    leaving->disconnectFromHost();
    EXPECT_EQ(ask(*staying, "REQUEST:a"), kHeader + "A\r\n\r\n<end>");
    EXPECT_TRUE(waitFor([&] { return m_service->socket().connectionCount() == 1; }));
}

TEST_F(RequestServiceTest, delayOnlyWithLargeDisplay_negativeIsZero)
{
    QList<int> slept;
    m_service->setSleep([&](int ms) { slept << ms; });
    auto client = connectClient();
    struct
    {
        bool on;
        int delay;
        QList<int> expected;
    } cases[] = {
        {false, 500, {}},
        {true, 0, {}},
        {true, -5, {}},
        {true, 40, {40}},
    };
    for (const auto &c : cases) {
        slept.clear();
        m_inputs.largeDisplay = c.on;
        m_inputs.delayMs = c.delay;
        ask(*client, "REQUEST:x");
        EXPECT_EQ(slept, c.expected) << c.on << " " << c.delay;
    }
}

// Every request message is told twice: when it arrives, before the pending events run and
// the delay is waited (with the wait it will have), and when it is answered, with the
// same number. A received text that is no request message is neither.
TEST_F(RequestServiceTest, arrivalToldBeforeTheWait_answerCarriesItsNumber)
{
    page(QStringLiteral("a/index.txt"), "A");
    QByteArrayList events;
    QObject::connect(
        m_service.get(), &RequestService::requestArrived,
        [&](quint64 number, const QByteArray &client, const QByteArray &target, int waitMs) {
            events << "arrived " + QByteArray::number(number) + ' ' + client + ' ' + target + ' '
                          + QByteArray::number(waitMs);
        });
    QObject::connect(
        m_service.get(), &RequestService::requestAnswered,
        [&](quint64 number, const QByteArray &, const QByteArray &target, AnswerKind answer) {
            events << "answered " + QByteArray::number(number) + ' ' + target + ' '
                          + QByteArray::number(int(answer));
        });
    m_service->setProcessEvents([&] { events << "events"; });
    m_service->setSleep([&](int ms) { events << "slept " + QByteArray::number(ms); });
    auto client = connectClient();
    const struct
    {
        bool on;
        int delay;
        QByteArray text;
        QByteArrayList expected;
    } cases[] = {
        {true,
         1000,
         "REQUEST:a",
         {"arrived 1 127.0.0.1 a 1000", "events", "slept 1000", "answered 1 a 0"}},
        {false,
         1000,
         "REQUEST:fehlt",
         {"arrived 2 127.0.0.1 fehlt 0", "events", "answered 2 fehlt 1"}},
        {true, -5, "REQUEST:", {"arrived 3 127.0.0.1  0", "events", "answered 3  2"}},
        {true, 1000, " REQUEST:a", {}},
    };
    for (const auto &c : cases) {
        events.clear();
        m_inputs.largeDisplay = c.on;
        m_inputs.delayMs = c.delay;
        if (c.expected.isEmpty()) {
            const qsizetype logged = m_log.size();
            client->write(c.text);
            client->flush();
            ASSERT_TRUE(waitFor([&] { return m_log.size() > logged; })) << c.text.toStdString();
        } else {
            ask(*client, c.text);
        }
        EXPECT_EQ(events, c.expected) << c.text.toStdString();
    }
}

TEST_F(RequestServiceTest, largePageAndSlowReader_arriveWhole)
{
    QByteArray body;
    body.reserve(10 * 1024 * 1024 + 64);
    for (int i = 0; body.size() < 10 * 1024 * 1024; ++i)
        body.append("Zeile ").append(QByteArray::number(i)).append("\r\n");
    page(QStringLiteral("big/index.txt"), body);

    auto client = connectClient();
    client->setReadBufferSize(64 * 1024);
    client->write("REQUEST:big");
    client->flush();
    // Read nothing for a while, so that the server has to keep the rest for later.
    ASSERT_TRUE(waitFor([&] { return m_service->socket().unsentBytes() > 0; }));
    QByteArray data;
    ASSERT_TRUE(waitFor(
        [&] {
            data.append(client->read(16 * 1024));
            return data.endsWith("\r\n<end>");
        },
        60000));
    EXPECT_EQ(data.size(), kHeader.size() + body.size() + 7);
    EXPECT_TRUE(data == kHeader + body + "\r\n<end>");
    EXPECT_EQ(m_service->socket().unsentBytes(), 0);
}

TEST_F(RequestServiceTest, floodWithoutColon_isLoggedPerReadAndOthersServed)
{
    page(QStringLiteral("a/index.txt"), "A");
    auto flooder = connectClient();
    auto other = connectClient();
    QByteArray chunk(1024 * 1024, 'x');
    chunk[10] = '\0';
    for (int i = 0; i < 8; ++i)
        flooder->write(chunk);
    ASSERT_TRUE(waitFor([&] { return flooder->bytesToWrite() == 0; }, 20000));
    EXPECT_EQ(ask(*other, "REQUEST:a"), kHeader + "A\r\n\r\n<end>");
    // One line per read, each holding the received bytes as its mapped path.
    qsizetype logged = 0;
    for (const QByteArray &line : std::as_const(m_log)) {
        if (line.startsWith("127.0.0.1  x"))
            logged += line.size() - 11 - 10; // minus "\index.txt"
    }
    EXPECT_TRUE(waitFor(
        [&] {
            logged = 0;
            for (const QByteArray &line : std::as_const(m_log))
                if (line.startsWith("127.0.0.1  x"))
                    logged += line.size() - 11 - 10;
            return logged == 8 * chunk.size();
        },
        20000))
        << logged;
    EXPECT_EQ(flooder->bytesAvailable(), 0);
}

TEST_F(RequestServiceTest, resetByClient_reportsConnectionErrorWithoutDisconnect)
{
    auto client = connectClient();
    // SO_LINGER 0 makes close() send a reset instead of the orderly end.
    linger hard {1, 0};
    ASSERT_EQ(
        ::setsockopt(int(client->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard),
        0);
    client->abort();
    ASSERT_TRUE(waitFor([&] { return !m_reporter.connectionErrors.isEmpty(); }));
    EXPECT_EQ(m_reporter.connectionErrors,
              QStringList {QStringLiteral("Fehler bei Verbindung zu 127.0.0.1")});
    EXPECT_EQ(m_display.statusText(), "Connected to 127.0.0.1");
    EXPECT_TRUE(waitFor([&] { return m_service->socket().connectionCount() == 0; }));
}

// While one request waits out the display delay (the whole program blocked), client V
// sends a request and resets its connection, and client Y sends a request, in one order
// or the other. The events come in the order they happened on the wire, whichever client
// was accepted first (each case accepts them the other way round): V's error follows V's
// read at once, so when V comes first its message opens inside V's own handler and Y is
// answered while it is open; when Y comes first, V's read and error run inside Y's
// handler, and Y gets its frame once the message is confirmed.
TEST_F(RequestServiceTest, eventsOfDifferentClients_inTheOrderTheyArrived)
{
    struct Case
    {
        const char *name;
        bool vFirst;
        QByteArrayList logWhenShown; // the request log when V's error message opens
        bool yAnsweredWhileShown;
    };
    const QByteArray w = "127.0.0.1  w\\index.txt";
    const QByteArray v = "127.0.0.1  v\\index.txt";
    const QByteArray y = "127.0.0.1  y\\index.txt";
    const Case cases[] = {
        {"V sends and resets, then Y sends", true, {w, v}, true},
        {"Y sends, then V sends and resets", false, {w, y, v}, false},
    };
    for (const char *name : {"w", "v", "y"})
        page(QStringLiteral("%1/index.txt").arg(QLatin1String(name)), QByteArray(name).toUpper());
    m_inputs.largeDisplay = true;
    m_inputs.delayMs = 100;
    const auto isFrame = [](const QByteArray &bytes) { return bytes.endsWith("\r\n<end>"); };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        m_reporter.connectionErrors.clear();
        auto connect = [&] {
            auto peer = std::make_unique<wwwtest::LoopbackPeer>(m_port);
            const int before = m_service->socket().connectionCount();
            EXPECT_TRUE(waitFor([&] { return m_service->socket().connectionCount() > before; }));
            return peer;
        };
        auto wPeer = connect();
        std::unique_ptr<wwwtest::LoopbackPeer> vPeer, yPeer;
        if (c.vFirst) {
            yPeer = connect();
            vPeer = connect();
        } else {
            vPeer = connect();
            yPeer = connect();
        }
        ASSERT_TRUE(wPeer->valid() && vPeer->valid() && yPeer->valid());

        // The sleep of W's request is the moment the clients act; each act has arrived at
        // the server's kernel before the next.
        bool blocked = false;
        m_service->setSleep([&](int) {
            if (blocked)
                return;
            blocked = true;
            const auto vActs = [&] {
                EXPECT_TRUE(vPeer->send("REQUEST:v"));
                EXPECT_TRUE(vPeer->waitTakenIn());
                EXPECT_TRUE(vPeer->resetAndWaitTakenIn());
            };
            if (c.vFirst)
                vActs();
            EXPECT_TRUE(yPeer->send("REQUEST:y"));
            EXPECT_TRUE(yPeer->waitTakenIn());
            if (!c.vFirst)
                vActs();
        });
        QByteArrayList logWhenShown;
        QByteArray yWhileShown;
        m_reporter.onConnectionError = [&] {
            logWhenShown = m_log;
            // The message is open: the event loop runs until it is confirmed.
            if (c.yAnsweredWhileShown) {
                yWhileShown = yPeer->receive(isFrame);
                return;
            }
            // Y's handler holds the message open: a client that asks now is answered
            // meanwhile, and Y, who asked long before, has still got nothing.
            wwwtest::LoopbackPeer probe(m_port);
            EXPECT_TRUE(probe.send("REQUEST:w"));
            EXPECT_EQ(probe.receive(isFrame), kHeader + "W\r\n\r\n<end>");
            yWhileShown = yPeer->receive(isFrame, 0);
        };

        ASSERT_TRUE(wPeer->send("REQUEST:w"));
        EXPECT_EQ(wPeer->receive(isFrame), kHeader + "W\r\n\r\n<end>");
        const QByteArray yFrame = yWhileShown + yPeer->receive([&](const QByteArray &bytes) {
            return isFrame(yWhileShown + bytes);
        });
        EXPECT_EQ(yFrame, kHeader + "Y\r\n\r\n<end>");
        EXPECT_EQ(m_reporter.connectionErrors,
                  QStringList {QStringLiteral("Fehler bei Verbindung zu 127.0.0.1")});
        EXPECT_EQ(logWhenShown.join(" | ").toStdString(), c.logWhenShown.join(" | ").toStdString());
        EXPECT_EQ(isFrame(yWhileShown), c.yAnsweredWhileShown);
        EXPECT_EQ(m_log.size(), c.yAnsweredWhileShown ? 3 : 4); // and the probe's request

        wPeer.reset();
        yPeer.reset();
        EXPECT_TRUE(waitFor([&] { return m_service->socket().connectionCount() == 0; }));
        m_reporter.onConnectionError = nullptr;
    }
}

// A handler that fails ends in the default error report with the text the windows show
// for the same fault, and the next request on the connection is answered.
TEST_F(RequestServiceTest, failureInsideTheHandler_isReportedAndServiceGoesOn)
{
    page(QStringLiteral("a/index.txt"), "A");
    auto client = connectClient();
    int failures = 2;
    m_service->setProcessEvents([&] {
        if (failures == 2) {
            --failures;
            throw std::bad_alloc();
        }
        if (failures == 1) {
            --failures;
            throw UserError(QStringLiteral("Datei x kann nicht ge\u00f6ffnet werden"));
        }
    });
    client->write("REQUEST:a");
    client->flush();
    ASSERT_TRUE(waitFor([&] { return m_reporter.errors.size() == 1; }));
    client->write("REQUEST:a");
    client->flush();
    ASSERT_TRUE(waitFor([&] { return m_reporter.errors.size() == 2; }));
    EXPECT_EQ(m_reporter.errors,
              (QStringList {QStringLiteral("Zu wenig Arbeitsspeicher"),
                            QStringLiteral("Datei x kann nicht ge\u00f6ffnet werden")}));
    EXPECT_EQ(ask(*client, "REQUEST:a"), kHeader + "A\r\n\r\n<end>");
}

TEST_F(RequestServiceTest, closingTheListener_runsNoHandler)
{
    auto client = connectClient();
    m_service->socket().close();
    EXPECT_TRUE(waitFor([&] { return client->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(m_display.statusText(), "Connected to 127.0.0.1");
    EXPECT_EQ(m_service->socket().connectionCount(), 0);
}

TEST_F(RequestServiceTest, outOfDescriptors_acceptsAgainOnceOneIsFree)
{
    page(QStringLiteral("a/index.txt"), "A");
    // The client connects before the server's event loop runs: the kernel completes the
    // handshake and the connection waits in the listen queue.
    const int fd = connectLoopback(m_port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, "REQUEST:a", 9, 0), 9);

    // A pair of sockets made ready once the limit is low: its notifier fires in a round
    // of the loop that also looked at the listener, whose connection waits all along.
    int marker[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, marker), 0);
    bool markerFired = false;
    auto markerNotifier = std::make_unique<QSocketNotifier>(marker[1], QSocketNotifier::Read);
    QObject::connect(markerNotifier.get(), &QSocketNotifier::activated, [&] {
        markerFired = true;
        markerNotifier->setEnabled(false);
    });

    // No descriptor is free below the limit, so accept() fails with EMFILE.
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit low = saved;
    low.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const bool sent = ::write(marker[0], "m", 1) == 1;
    const bool looked = sent && waitFor([&] { return markerFired; });
    const int acceptedMeanwhile = m_service->socket().connectionCount();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    markerNotifier.reset();
    ::close(marker[0]);
    ::close(marker[1]);
    EXPECT_TRUE(looked);
    EXPECT_EQ(acceptedMeanwhile, 0);

    // With a descriptor free again the waiting client is accepted and answered.
    QByteArray received;
    waitFor([&] {
        char buffer[1024];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
            received.append(buffer, n);
        return received.endsWith("\r\n<end>");
    });
    ::close(fd);
    EXPECT_EQ(received, kHeader + "A\r\n\r\n<end>");
}

TEST_F(RequestServiceTest, portInUse_reportsBindError)
{
    DisplayState display;
    FixedRequestInputs inputs;
    RecordingReporter reporter;
    RequestService other(m_state, display, inputs, reporter);
    other.socket().setPort(m_port);
    QString error;
    EXPECT_FALSE(other.socket().open(&error));
    EXPECT_EQ(error,
              QStringLiteral("Windows-Socket-Fehler: Address already in use (98), auf API 'bind'"));
}

} // namespace
