// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// www-serverd's text logs under hostile targets: a received text is one line on stdout
// (and its status line one line on stderr) whatever its bytes, and a text of 100 MiB
// makes a few short lines, not megabytes of log.

#include "ServerdProcess.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kWatchdogMs = 30000;

class ServerdLog : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path() + QLatin1Char('/');
        ASSERT_TRUE(wwwtest::makeServer1Tree(m_root));
        m_port = wwwtest::FreeLoopbackPort();
        m_server.setStandardOutputFile(m_root + QStringLiteral("stdout.txt"));
        m_server.setStandardErrorFile(m_root + QStringLiteral("stderr.txt"));
        m_server.start(QStringLiteral(WWW_SERVERD),
                       {QStringLiteral("--config-dir"), m_root + QStringLiteral("config"),
                        QStringLiteral("--files-dir"), m_root + QStringLiteral("files"),
                        QStringLiteral("--server-name"), QStringLiteral("server1"),
                        QStringLiteral("--port"), QString::number(m_port),
                        QStringLiteral("10.0.0.7")});
        ASSERT_TRUE(wwwtest::waitFor([&] { return err().contains("Listening...\n"); }, 10000))
            << err().constData();
    }
    void TearDown() override
    {
        m_server.terminate();
        if (!m_server.waitForFinished(10000))
            m_server.kill();
        m_server.waitForFinished(10000);
    }

    QByteArray out() const { return wwwtest::readFile(m_root + QStringLiteral("stdout.txt")); }
    QByteArray err() const { return wwwtest::readFile(m_root + QStringLiteral("stderr.txt")); }

    // Sends a request on fd and reads its frame; empty when none comes.
    static QByteArray ask(int fd, const QByteArray &request)
    {
        return wwwtest::askOnSocket(fd, request, 10);
    }

    wwwtest::TemporaryDir m_dir;
    QString m_root;
    quint16 m_port = 0;
    QProcess m_server;
};

// One request with CR LF inside its target is one line on stdout and one status line on
// stderr; the request after it follows on the next line, so nothing came in between.
TEST_F(ServerdLog, targetWithCrLf_isOneLineOnStdoutAndOnStderr)
{
    const int fd = wwwtest::connectLoopback(m_port);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(ask(fd, "REQUEST:zoo.de/a\r\nREQUEST:zoo.de/b").contains(" not found on this "));
    EXPECT_TRUE(ask(fd, "REQUEST:server1").contains("Hallo"));
    ::close(fd);

    const QByteArray expected = "127.0.0.1  zoo.de\\a%0D%0AREQUEST:zoo.de\\b\\index.txt\n"
                                "not found\n"
                                "127.0.0.1  server1\\index.txt\n";
    EXPECT_TRUE(wwwtest::waitFor([&] { return out().size() >= expected.size(); }, kWatchdogMs));
    EXPECT_EQ(out(), expected);
    const QList<QByteArray> status = err().split('\n');
    EXPECT_TRUE(status.contains("Request from 127.0.0.1 for zoo.de/a%0D%0AREQUEST:zoo.de/b"))
        << err().constData();
    for (const QByteArray &line : status)
        EXPECT_FALSE(line.startsWith("REQUEST:")) << err().constData();
}

// 100 MiB without a colon: the server takes it in turns of a few MiB, each one line that
// names its length. Together the lines account for every byte, in a few KiB of log.
TEST_F(ServerdLog, hundredMegabytesWithoutAColon_makeAFewShortLines)
{
    constexpr qint64 kTotal = 100 * 1024 * 1024;
    const int fd = wwwtest::connectLoopback(m_port);
    ASSERT_GE(fd, 0);
    const QByteArray block(1024 * 1024, 'A');
    for (qint64 sent = 0; sent < kTotal;) {
        const ssize_t n = ::send(fd, block.constData(), size_t(block.size()), MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        sent += n;
    }
    ::shutdown(fd, SHUT_WR);

    // "127.0.0.1  " + the text + "\index.txt"
    constexpr qint64 kAround = 11 + 10;
    static const QRegularExpression cut(QStringLiteral("\\.\\.\\. \\((\\d+) Bytes\\)$"));
    qint64 logged = 0;
    QList<QByteArray> lines;
    const bool complete = wwwtest::waitFor(
        [&] {
            lines = out().split('\n');
            lines.removeAll(QByteArray());
            logged = 0;
            for (const QByteArray &line : std::as_const(lines)) {
                const QRegularExpressionMatch match = cut.match(QString::fromLatin1(line));
                logged +=
                    (match.hasMatch() ? match.captured(1).toLongLong() : line.size()) - kAround;
            }
            return logged >= kTotal;
        },
        kWatchdogMs);
    ::close(fd);
    ASSERT_TRUE(complete) << logged << " bytes logged";
    EXPECT_EQ(logged, kTotal);
    // One line for each read of the server: how many depends on how the kernel hands the
    // bytes over (a few dozen on a quiet machine, hundreds under load). Whatever it is, the
    // log stays a small part of what was sent, each line cut short.
    EXPECT_LT(out().size(), kTotal / 16);
    for (const QByteArray &line : std::as_const(lines))
        EXPECT_LE(line.size(), 300 + 30) << line.left(400).constData();
    std::printf("100 MiB without a colon: %lld log lines, %lld bytes of log\n",
                static_cast<long long>(lines.size()), static_cast<long long>(out().size()));
}

} // namespace
