// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// The programs with a www.ini that is a named pipe without a writer, a link to
// /dev/zero, or a class of twenty thousand machines: www-serverd starts and answers,
// www-browser opens its window and asks for the page on its command line. A watchdog
// catches a program that hangs or whose memory runs away; the time each took is printed
// for the figures in docs/reliability.md.

#include "GuardedChild.h"
#include "ServerdProcess.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The watchdog gives each program 20 s to reach the awaited state; the memory cap is in MiB and is
// compared in KiB in waitUntil, so 1024 MiB becomes 1,048,576 KiB.
constexpr int kWatchdogMs = 20000;
constexpr qint64 kMaxResidentMiB = 1024;

QByteArray classOf(int machines)
{
    QByteArray text = "[common]\r\nwww-port=5080\r\n";
    for (int i = 0; i < machines; ++i) {
        const QByteArray number = QByteArray::number(i);
        text += "[pc" + number + "]\r\nDomain=name" + number + ".de\r\nPlatz=" + number + "\r\n";
    }
    return text;
}

struct IniCase
{
    const char *name;
    std::function<bool(const QByteArray &path)> make;
    QByteArray reason; // the warning's reason; empty when the file is read
};

// Google Test prints a parameter with this in test output, so only the case's name appears and not
// the struct's bytes.
void PrintTo(const IniCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProgramsWithSettingsFile : public testing::TestWithParam<IniCase>
{
protected:
    void SetUp() override
    {
        // The config directory must exist before make runs, because mkfifo and symlink create no
        // parent directories.
        ASSERT_TRUE(m_dir.isValid());
        // Kept as encoded bytes ending in '/', so paths are formed by concatenation and can go
        // straight to mkfifo and symlink.
        m_root = QFile::encodeName(m_dir.path()) + '/';
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(m_root + "config")));
        ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(m_root + "files/www/server1/index.txt"),
                                       "Hallo\r\n"));
        ASSERT_TRUE(GetParam().make(iniPath()));
    }
    void TearDown() override
    {
        // A program still running here, for example after a failed ASSERT, is killed, with up to
        // 10 s to exit.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    QByteArray iniPath() const { return m_root + "config/www.ini"; }
    // Rereads the whole file on each call, because the program appends to it while it runs.
    QByteArray err() const { return wwwtest::readFile(QFile::decodeName(m_root + "stderr.txt")); }

    void start(const QString &program, const QStringList &args,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QFile::decodeName(m_root + "stderr.txt"));
        // The clock starts just before the process, so the printed times include program start-up.
        m_clock.start();
        m_process.start(program, args);
    }

    // Waits until done() holds; the fault otherwise (ended, hung, memory run away).
    std::string waitUntil(const std::function<bool()> &done)
    {
        // Success is checked first, then exit, timeout and memory in that order. An empty string
        // means success, which is why callers ASSERT_EQ the result with "".
        while (!done()) {
            if (m_process.state() == QProcess::NotRunning)
                return "the program ended: " + err().toStdString();
            if (m_clock.elapsed() > kWatchdogMs)
                return "nothing within " + std::to_string(kWatchdogMs) + " ms";
            if (wwwtest::residentKiBOf(pid_t(m_process.processId())) > kMaxResidentMiB * 1024)
                return "resident memory above " + std::to_string(kMaxResidentMiB) + " MiB";
            // Serves as a 10 ms pause that also updates the process state seen by the next check.
            m_process.waitForFinished(10);
        }
        return {};
    }

    wwwtest::TemporaryDir m_dir;
    QByteArray m_root;
    QProcess m_process;
    QElapsedTimer m_clock;
};

TEST_P(ProgramsWithSettingsFile, serverdStartsAndAnswers)
{
    const IniCase &c = GetParam();
    const quint16 port = wwwtest::FreeLoopbackPort();
    start(QStringLiteral(WWW_SERVERD),
          {QStringLiteral("--config-dir"), QFile::decodeName(m_root + "config"),
           QStringLiteral("--files-dir"), QFile::decodeName(m_root + "files"),
           QStringLiteral("--server-name"), QStringLiteral("server1"), QStringLiteral("--port"),
           QString::number(port), QStringLiteral("10.0.0.7")});
    ASSERT_EQ(waitUntil([&] { return err().contains("Listening...\n"); }), "");
    // Taken once "Listening..." appears on stderr; it is the figure printed below.
    const qint64 startedMs = m_clock.elapsed();

    const int fd = wwwtest::connectLoopback(port);
    ASSERT_GE(fd, 0);
    // Without a receive timeout, a server that never ends the frame would block recv forever; with
    // it, recv fails after 10 s, the loop stops, and the frame comparison fails.
    timeval timeout {10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // 15 is the length of "REQUEST:server1": 8 bytes of prefix plus 7 of name.
    ASSERT_EQ(::send(fd, "REQUEST:server1", 15, MSG_NOSIGNAL), 15);
    QByteArray frame;
    char buffer[4096];
    // Reads until the end marker has arrived, or until recv returns 0 (closed) or -1 (error or
    // timeout).
    for (ssize_t n; !frame.endsWith("\r\n<end>") && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        frame.append(buffer, n);
    ::close(fd);
    EXPECT_EQ(frame, "<received from 10.0.0.7 >\r\n\r\nHallo\r\n\r\n<end>");

    // An empty reason means the file counts as read, so no warning is allowed and the "settings
    // from" line must appear; otherwise the exact warning is required.
    if (c.reason.isEmpty()) {
        EXPECT_FALSE(err().contains("cannot read")) << err().constData();
        EXPECT_TRUE(err().contains("settings from " + iniPath() + '\n')) << err().constData();
    } else {
        EXPECT_TRUE(err().contains("www-serverd: cannot read " + iniPath() + " (" + c.reason
                                   + "); using the default settings\n"))
            << err().constData();
    }
    std::printf("www-serverd, www.ini %s: listening after %lld ms\n", c.name,
                static_cast<long long>(startedMs));
}

TEST_P(ProgramsWithSettingsFile, browserOpensItsWindowAndAsks)
{
    const IniCase &c = GetParam();
    // The page on the command line is asked for once the window is up: a request on this
    // socket is the sign that it is.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const quint16 port = ntohs(address.sin_port);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // offscreen lets the window open without a display; XDG_CONFIG_HOME inside the temporary
    // directory keeps the user's own settings untouched.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QFile::decodeName(m_root + "home"));
    start(QStringLiteral(WWW_BROWSER),
          {QStringLiteral("--config-dir"), QFile::decodeName(m_root + "config"),
           QStringLiteral("--port"), QString::number(port), QStringLiteral("127.0.0.1/seite.txt")},
          env);
    int connection = -1;
    QByteArray request;
    // Accepts at most one connection, then drains it. The non-blocking recv ends the loop with -1
    // when nothing more is queued, and the check holds once the bytes begin with "REQUEST:".
    const std::string fault = waitUntil([&] {
        if (connection < 0)
            connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        char buffer[256];
        for (ssize_t n; connection >= 0 && (n = ::recv(connection, buffer, sizeof buffer, 0)) > 0;)
            request.append(buffer, n);
        return request.startsWith("REQUEST:");
    });
    const qint64 askedMs = m_clock.elapsed();
    // Both sockets are closed before the ASSERT, so a failed run returns without leaving them
    // open.
    if (connection >= 0)
        ::close(connection);
    ::close(listener);
    ASSERT_EQ(fault, "");

    if (c.reason.isEmpty()) {
        EXPECT_FALSE(err().contains("cannot read")) << err().constData();
    } else {
        EXPECT_TRUE(err().contains("www-browser: cannot read " + iniPath() + " (" + c.reason
                                   + "); no server names known, pages by address only, port "
                                   + QByteArray::number(port) + '\n'))
            << err().constData();
    }
    std::printf("www-browser, www.ini %s: window up and asking after %lld ms\n", c.name,
                static_cast<long long>(askedMs));
}

// A FIFO without a writer would block a reader in open, and /dev/zero never reaches end of file;
// the programs must refuse both with the named reason. Twenty thousand sections are read normally,
// so that case has an empty reason.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ProgramsWithSettingsFile,
    testing::Values(IniCase {"namedPipeWithoutWriter",
                             [](const QByteArray &p) { return ::mkfifo(p.constData(), 0644) == 0; },
                             "a named pipe, not a regular file"},
                    IniCase {"linkToDevZero",
                             [](const QByteArray &p) {
                                 return ::symlink("/dev/zero", p.constData()) == 0;
                             },
                             "a device, not a regular file"},
                    IniCase {"twentyThousandMachines",
                             [](const QByteArray &p) {
                                 // 20000 sections produce a file of roughly a megabyte, which
                                 // tests start-up time and memory rather than refusal.
                                 return wwwtest::writeFile(QFile::decodeName(p), classOf(20000));
                             },
                             {}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
