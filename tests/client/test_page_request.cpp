// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "client/PageRequest.h"

#include "ServiceFixture.h"
#include "TestSupport.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using www::PageRequest;
using Outcome = www::PageRequest::Outcome;
using State = www::PageRequest::State;

namespace {

// A loopback server that plays a script on each connection, for the answers the real
// server never gives.
class ScriptedServer
{
public:
    using Script = std::function<void(QTcpSocket *)>;
    // Checks how PageRequest connects, sends "REQUEST:" followed by the target, and collects the
    // reply into raw bytes and a parsed frame, recording the outcome, the state it ended in and
    // the timings. The tests run against the real request service from ServiceFixture and against
    // ScriptedServer. ScriptedServer runs a script on each accepted socket and records what the
    // client sends, so that refusal, early close, silence, flooding and slow delivery can be
    // staged. Each test spins the event loop through wwwtest::waitFor until state() is Finished.
    // FinishCount checks that finished() is emitted once per run.
    explicit ScriptedServer(Script script)
        : m_script(std::move(script))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // Drains every pending connection, because one newConnection signal may stand for
            // several.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // A QPointer becomes null when the socket is destroyed, which the stop test relies
                // on.
                m_last = socket;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_received += socket->readAll();
                    ++m_reads;
                });
                // The script runs only after readyRead is connected, so data the client sends
                // right away is still recorded.
                m_script(socket);
            }
        });
        // Port 0 lets the system pick a free port, which port() reports.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray received() const { return m_received; }
    QTcpSocket *last() const { return m_last; }

private:
    QTcpServer m_server;
    Script m_script;
    QPointer<QTcpSocket> m_last;
    QByteArray m_received;
    int m_reads = 0;
};

// Counts finished() signals.
struct FinishCount
{
    explicit FinishCount(PageRequest &request)
    {
        QObject::connect(&request, &PageRequest::finished, [this] { ++n; });
    }
    int size() const { return n; }
    int n = 0;
};

bool finished(const PageRequest &request)
{
    return request.state() == State::Finished;
}

// --- Against the real request service ---------------------------------------------------

class AgainstService : public wwwtest::ServiceFixture
{
protected:
    // Collects each line the service logs, so a test can check what the server saw.
    void logged(const QByteArray &line) override { m_log << line; }
    QList<QByteArray> m_log;
};

TEST_F(AgainstService, pageArrivesWithTimingsInOrder)
{
    page(QStringLiteral("zoo.de/tiere.txt"), "Affen\r\nB\xe4ren");
    PageRequest request;
    FinishCount done(request);
    request.start(QStringLiteral("127.0.0.1"), m_port, "zoo.de/tiere.txt", 5000);
    ASSERT_TRUE(wwwtest::waitFor([&] { return finished(request); }));
    EXPECT_EQ(done.size(), 1);
    EXPECT_EQ(request.outcome(), Outcome::Complete);
    EXPECT_EQ(request.sentBytes(), "REQUEST:zoo.de/tiere.txt");
    // The service wraps the page in a header with the sender's address and a blank line, then a
    // blank line and "<end>". frame().lines keeps only the page lines.
    EXPECT_EQ(request.receivedBytes(),
              "<received from 10.0.0.7 >\r\n\r\nAffen\r\nB\xe4ren\r\n\r\n<end>");
    const www::ResponseFrame frame = request.frame();
    EXPECT_EQ(frame.kind, www::ResponseFrame::Kind::Page);
    EXPECT_EQ(frame.lines, (QList<QByteArray> {"Affen", "B\xe4ren"}));
    const PageRequest::Timings t = request.timings();
    EXPECT_GE(t.connected, 0);
    EXPECT_LE(t.connected, t.sent);
    EXPECT_LE(t.sent, t.firstByte);
    EXPECT_LE(t.firstByte, t.end);
    // The server logged one request message: it came in one piece.
    ASSERT_TRUE(wwwtest::waitFor([&] { return !m_log.isEmpty(); }));
    // A single log line with the whole target, its slash shown as a backslash, shows the request
    // arrived as one message.
    EXPECT_EQ(m_log.front(), "127.0.0.1  zoo.de\\tiere.txt");
}

TEST_F(AgainstService, notFoundAndErrorAreTold)
{
    m_inputs.name = ""; // a server without a name answers its address with the error frame
    struct
    {
        QByteArray target;
        www::ResponseFrame::Kind kind;
    } cases[] = {{"zoo.de/fehlt.txt", www::ResponseFrame::Kind::NotFound},
                 {"10.0.0.7", www::ResponseFrame::Kind::Error}};
    for (const auto &c : cases) {
        PageRequest request;
        request.start(QStringLiteral("127.0.0.1"), m_port, c.target, 5000);
        ASSERT_TRUE(wwwtest::waitFor([&] { return finished(request); }));
        EXPECT_EQ(request.outcome(), Outcome::Complete);
        EXPECT_EQ(request.frame().kind, c.kind) << c.target.constData();
    }
}

// --- Failures ----------------------------------------------------------------------------

TEST(PageRequestFailures, refusedWhenNobodyListens)
{
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        // The probe closes at the end of its scope, leaving a port that was free and now has no
        // listener.
        port = probe.serverPort();
    }
    PageRequest request;
    request.start(QStringLiteral("127.0.0.1"), port, "zoo.de", 5000);
    ASSERT_TRUE(wwwtest::waitFor([&] { return finished(request); }));
    EXPECT_EQ(request.outcome(), Outcome::Refused);
    EXPECT_EQ(request.stateAtEnd(), State::Connecting);
    // -1 marks a step that was never reached.
    EXPECT_EQ(request.timings().connected, -1);
}

TEST(PageRequestFailures, serverClosingBeforeTheEndMarkerKeepsWhatCame)
{
    ScriptedServer server([](QTcpSocket *s) {
        // Sends a header and a partial last line, then closes. The client keeps "zwei" even though
        // it lacks a line ending.
        s->write("<received from 10.0.0.8 >\r\n\r\nerste Zeile\r\nzwei");
        s->flush();
        s->disconnectFromHost();
    });
    PageRequest request;
    request.start(QStringLiteral("127.0.0.1"), server.port(), "zoo.de", 5000);
    ASSERT_TRUE(wwwtest::waitFor([&] { return finished(request); }));
    EXPECT_EQ(request.outcome(), Outcome::ClosedEarly);
    EXPECT_EQ(request.frame().lines, (QList<QByteArray> {"erste Zeile", "zwei"}));
}

TEST(PageRequestFailures, answerWithoutEndMarkerTimesOutWhileReceiving)
{
    ScriptedServer server([](QTcpSocket *s) { s->write("<received from 10.0.0.8 >\r\n\r\nx"); });
    PageRequest request;
    // With a limit of 300 instead of 5000, the missing end marker ends the run quickly. Bytes have
    // already arrived, so the request ends in Receiving.
    request.start(QStringLiteral("127.0.0.1"), server.port(), "zoo.de", 300);
    ASSERT_TRUE(wwwtest::waitFor([&] { return finished(request); }));
    EXPECT_EQ(request.outcome(), Outcome::TimedOut);
    EXPECT_EQ(request.stateAtEnd(), State::Receiving);
}

TEST(PageRequestFailures, stopWhileWaitingEndsAtOnceAndClosesTheConnection)
{
    ScriptedServer server([](QTcpSocket *) {}); // holds its answer back
    PageRequest request;
    FinishCount done(request);
    request.start(QStringLiteral("127.0.0.1"), server.port(), "zoo.de", 30000);
    ASSERT_TRUE(wwwtest::waitFor([&] { return request.state() == State::Waiting; }));
    // Waiting until the whole request has arrived makes sure stop() hits the Waiting state rather
    // than Connecting.
    ASSERT_TRUE(wwwtest::waitFor([&] { return server.received() == "REQUEST:zoo.de"; }));
    // stop() finishes synchronously: outcome and the finished() count are checked without waiting.
    request.stop();
    EXPECT_EQ(request.outcome(), Outcome::Stopped);
    EXPECT_EQ(request.stateAtEnd(), State::Waiting);
    EXPECT_EQ(done.size(), 1);
    EXPECT_TRUE(wwwtest::waitFor([&] {
        // The server's socket is either already deleted or no longer connected once the client has
        // closed.
        return !server.last() || server.last()->state() != QAbstractSocket::ConnectedState;
    }));
    request.stop(); // a second stop does nothing
    EXPECT_EQ(done.size(), 1);
}

TEST(PageRequestFailures, floodIsCutAtTheLimit)
{
    const QByteArray block(64 * 1024, 'x');
    ScriptedServer server([&block](QTcpSocket *s) {
        // Writes as long as the client reads.
        auto feed = [s, &block] {
            // Tops up with another 64 KiB block whenever less than one block is queued, so the
            // server keeps up with the client's reading.
            if (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < block.size())
                s->write(block);
        };
        QObject::connect(s, &QTcpSocket::bytesWritten, s, feed);
        feed();
    });
    PageRequest request;
    request.setLimit(1024 * 1024);
    request.start(QStringLiteral("127.0.0.1"), server.port(), "zoo.de", 10000);
    ASSERT_TRUE(wwwtest::waitFor([&] { return finished(request); }, 10000));
    EXPECT_EQ(request.outcome(), Outcome::TooLarge);
    // The received bytes stop at exactly the 1 MiB limit, 16 blocks. The data has no header, so
    // the frame is Foreign.
    EXPECT_EQ(request.receivedBytes().size(), 1024 * 1024);
    EXPECT_EQ(request.frame().kind, www::ResponseFrame::Kind::Foreign);
}

TEST(PageRequestFailures, answerInSmallPiecesIsPutTogether)
{
    const QByteArray frame = "<received from 10.0.0.8 >\r\n\r\nlangsam\r\n\r\n<end>";
    ScriptedServer server([&frame](QTcpSocket *s) {
        auto *timer = new QTimer(s);
        // Shared so the byte offset survives from one timer call to the next.
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, s, [s, timer, sent, &frame] {
            // Three bytes every 2 ms. The 45-byte frame takes 15 pieces, and "<end>" arrives
            // split, as "<e" at offset 40 and "nd>" at 42.
            s->write(frame.mid(*sent, 3));
            s->flush();
            *sent += 3;
            if (*sent >= frame.size())
                timer->stop();
        });
        timer->start(2);
    });
    PageRequest request;
    request.start(QStringLiteral("127.0.0.1"), server.port(), "zoo.de", 5000);
    ASSERT_TRUE(wwwtest::waitFor([&] { return finished(request); }));
    EXPECT_EQ(request.outcome(), Outcome::Complete);
    EXPECT_EQ(request.receivedBytes(), frame);
}

TEST(PageRequestFailures, newStartReplacesARunningRequestWithoutFinishing)
{
    ScriptedServer silent([](QTcpSocket *) {});
    ScriptedServer answering([](QTcpSocket *s) {
        s->write("<received from 1.2.3.4 >\r\n\r\n\r\n<end>");
    });
    PageRequest request;
    FinishCount done(request);
    request.start(QStringLiteral("127.0.0.1"), silent.port(), "a", 30000);
    ASSERT_TRUE(wwwtest::waitFor([&] { return request.state() == State::Waiting; }));
    // A second start drops the silent request without emitting finished(), so the single
    // finished() signal and the sent bytes both belong to "b".
    request.start(QStringLiteral("127.0.0.1"), answering.port(), "b", 5000);
    ASSERT_TRUE(wwwtest::waitFor([&] { return finished(request); }));
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(request.outcome(), Outcome::Complete);
    EXPECT_EQ(request.sentBytes(), "REQUEST:b");
}

} // namespace
