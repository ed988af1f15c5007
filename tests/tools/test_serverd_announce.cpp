// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// www-serverd tells the class about itself: off unless www.ini or the command line asks,
// the class's switch followed while it runs, presence and one datagram per answered
// request, on the class port of www.ini. Its address (10.0.0.7) is held by no interface
// here, so everything goes to loopback only.

#include "LoopbackPeer.h"
#include "ServerdProcess.h"
#include "TestSupport.h"

#include "classroom/Announcement.h"
#include "classroom/ClassListener.h"
#include "classroom/ClassSettings.h"

#include <QUdpSocket>

#include <gtest/gtest.h>

using www::Announcement;
using wwwtest::ServerdProcess;

namespace {

// Listens on the class port of a temporary class and keeps what it hears.
class Announce : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_listener.listen(0, &error)) << error.toStdString();
        QObject::connect(&m_listener, &www::ClassListener::datagramReceived,
                         [this](const QByteArray &bytes) {
                             if (const auto a = www::ParseAnnouncement(bytes))
                                 m_heard.append(*a);
                         });
        m_base = QFile::encodeName(m_dir.path()) + '/';
        ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(m_base + "files/www/server1/index.txt"),
                                       "Hallo\r\n"));
    }

    void writeIni(const char *classView)
    {
        ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(m_base + "www.ini"),
                                       "[common]\r\nklassen-port=" + QByteArray::number(port())
                                           + "\r\n" + classView + "[10.0.0.7]\r\nPlatz=7\r\n"));
    }

    quint16 port() const { return m_listener.port(); }

    bool start(ServerdProcess &server, QStringList arguments = {}, QByteArray address = "10.0.0.7")
    {
        ServerdProcess::Options options;
        options.configDir = m_base;
        options.filesDir = m_base + "files";
        options.address = address;
        options.arguments = arguments;
        QString why;
        const bool started = server.start(options, &why);
        EXPECT_TRUE(started) << why.toStdString();
        return started;
    }

    // Waits until an announcement of kind from address has been heard.
    bool hear(Announcement::Kind kind, const QByteArray &address, int timeoutMs = 15000)
    {
        return wwwtest::waitFor(
            [&] {
                for (const Announcement &a : std::as_const(m_heard))
                    if (a.kind == kind && a.address == address)
                        return true;
                return false;
            },
            timeoutMs);
    }

    // Asks server for target on a new connection and waits for the frame.
    static QByteArray ask(ServerdProcess &server, const char *target)
    {
        wwwtest::LoopbackPeer peer(server.port());
        peer.send(target);
        return peer.receive([](const QByteArray &got) { return got.endsWith("\r\n<end>"); });
    }

    QList<Announcement> fromAddress(const QByteArray &address) const
    {
        QList<Announcement> found;
        for (const Announcement &a : m_heard)
            if (a.address == address)
                found.append(a);
        return found;
    }

    wwwtest::TemporaryDir m_dir;
    QByteArray m_base;
    www::ClassListener m_listener;
    QList<Announcement> m_heard;
};

TEST_F(Announce, commandLine_presenceAndOneDatagramPerAnsweredRequest)
{
    writeIni("");
    ServerdProcess server;
    ASSERT_TRUE(start(server, {QStringLiteral("--announce")}));
    ASSERT_TRUE(hear(Announcement::Kind::Presence, "10.0.0.7"));
    const Announcement presence = fromAddress("10.0.0.7").first();
    EXPECT_EQ(presence.serverName, "server1");
    EXPECT_EQ(presence.seat, "7");
    EXPECT_EQ(presence.program, "www-serverd");

    EXPECT_TRUE(ask(server, "REQUEST:server1").endsWith("Hallo\r\n\r\n<end>"));
    EXPECT_TRUE(ask(server, "REQUEST:server1/fehlt.txt").endsWith("server>\r\n\r\n<end>"));
    EXPECT_TRUE(ask(server, "REQUEST:").endsWith("Fehler in Anfrage\r\n\r\n\r\n<end>"));
    ASSERT_TRUE(wwwtest::waitFor(
        [&] {
            int requests = 0;
            for (const Announcement &a : fromAddress("10.0.0.7"))
                requests += a.kind == Announcement::Kind::Request;
            return requests == 3;
        },
        10000));
    QList<Announcement> requests;
    for (const Announcement &a : fromAddress("10.0.0.7"))
        if (a.kind == Announcement::Kind::Request)
            requests.append(a);
    ASSERT_EQ(requests.size(), 3);
    const QList<std::pair<QByteArray, Announcement::Outcome>> expected {
        {"server1", Announcement::Outcome::Page},
        {"server1/fehlt.txt", Announcement::Outcome::NotFound},
        {"", Announcement::Outcome::Error}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].client, "127.0.0.1");
        EXPECT_EQ(requests[i].target, expected[i].first);
        EXPECT_EQ(requests[i].outcome, expected[i].second);
    }
    EXPECT_TRUE(server.errors().contains("announcing to the class on UDP port "
                                         + QByteArray::number(port())))
        << server.errors().toStdString();
}

// With the large display setting on, each request is announced on arrival, with the delay
// it waits, and again with its outcome and the same number once answered.
TEST_F(Announce, delay_arrivalBeforeTheAnswerWithTheSameNumber)
{
    writeIni("Grossanzeige=1\r\ndelay=400\r\n");
    ServerdProcess server;
    ASSERT_TRUE(start(server, {QStringLiteral("--announce")}));
    ASSERT_TRUE(hear(Announcement::Kind::Presence, "10.0.0.7"));
    EXPECT_TRUE(ask(server, "REQUEST:server1/fehlt.txt").endsWith("server>\r\n\r\n<end>"));
    ASSERT_TRUE(hear(Announcement::Kind::Request, "10.0.0.7"));
    QList<Announcement> told;
    for (const Announcement &a : fromAddress("10.0.0.7"))
        if (a.kind != Announcement::Kind::Presence)
            told.append(a);
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[0].kind, Announcement::Kind::Arrival);
    EXPECT_EQ(told[0].target, "server1/fehlt.txt");
    EXPECT_EQ(told[0].client, "127.0.0.1");
    EXPECT_EQ(told[0].waitMs, 400u);
    EXPECT_EQ(told[1].kind, Announcement::Kind::Request);
    EXPECT_EQ(told[1].outcome, Announcement::Outcome::NotFound);
    EXPECT_NE(told[0].number, 0u);
    EXPECT_EQ(told[1].number, told[0].number);
}

// The class's switch in www.ini, followed while the server runs.
TEST_F(Announce, wwwIniSwitch_isFollowedWhileRunning)
{
    writeIni("Klassenansicht=0\r\n");
    ServerdProcess server;
    ASSERT_TRUE(start(server));
    QString error;
    ASSERT_TRUE(www::WriteClassViewSwitch(m_base + "www.ini", true, &error)) << error.toStdString();
    ASSERT_TRUE(hear(Announcement::Kind::Presence, "10.0.0.7"));
    ASSERT_TRUE(www::WriteClassViewSwitch(m_base + "www.ini", false, &error))
        << error.toStdString();
    ASSERT_TRUE(wwwtest::waitFor(
        [&] { return server.errors().contains("no longer announcing to the class"); }, 15000))
        << server.errors().toStdString();
}

// --no-announce wins over the class's switch: a second server that announces shows that
// the listener was hearing meanwhile.
TEST_F(Announce, noAnnounce_winsOverWwwIni)
{
    writeIni("Klassenansicht=1\r\n");
    ServerdProcess quiet;
    ASSERT_TRUE(start(quiet, {QStringLiteral("--no-announce")}));
    ServerdProcess heard;
    ASSERT_TRUE(start(heard, {}, "10.0.0.8"));
    EXPECT_TRUE(ask(quiet, "REQUEST:server1").endsWith("<end>"));
    ASSERT_TRUE(hear(Announcement::Kind::Presence, "10.0.0.8"));
    EXPECT_TRUE(ask(heard, "REQUEST:server1").endsWith("<end>"));
    ASSERT_TRUE(hear(Announcement::Kind::Request, "10.0.0.8"));
    EXPECT_TRUE(fromAddress("10.0.0.7").isEmpty());
}

TEST(AnnounceCommandLine, bothSwitches_areAUsageError)
{
    QProcess server;
    server.start(ServerdProcess::program(),
                 {QStringLiteral("--announce"), QStringLiteral("--no-announce")});
    ASSERT_TRUE(server.waitForFinished(10000));
    EXPECT_EQ(server.exitCode(), 2);
    EXPECT_TRUE(server.readAllStandardError().contains("--no-announce"));
}

} // namespace
