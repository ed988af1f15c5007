// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// The built programs run as processes: their command lines (usage errors, --help,
// --version, "--opt=value", "--"), their exit statuses, and what www-serverd says on
// stderr at start, on a terminal and on the journal.

#include "TestSupport.h"

#include "text/Version.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What one finished run leaves: exitCode stays -1 when the program did not end within the time or
// ended by a signal, and out and err stay empty after a timeout.
struct Outcome
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Maps a program name to its built path; any name not matched here, "www-server" included, gives
// the desktop program, so a misspelt name runs www-server.
QString programPath(const char *name)
{
    if (qstrcmp(name, "www-serverd") == 0)
        return QStringLiteral(WWW_SERVERD);
    if (qstrcmp(name, "www-client") == 0)
        return QStringLiteral(WWW_CLIENT);
    if (qstrcmp(name, "www-bench") == 0)
        return QStringLiteral(WWW_BENCH);
    return QStringLiteral(WWW_SERVER);
}

// Lets a case table write its arguments as plain string literals; each one is taken as UTF-8.
QStringList toArgs(std::initializer_list<const char *> args)
{
    QStringList list;
    for (const char *arg : args)
        list.append(QString::fromUtf8(arg));
    return list;
}

// Runs a program to its end (at most 20 s).
Outcome run(const char *program, const QStringList &args,
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    // The environment is set before start, so the child sees exactly env (the system's, or the one
    // from withoutDisplay).
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(programPath(program), args);
    Outcome result;
    // On a timeout the process is killed and reaped, so the QProcess is not destroyed while its
    // child still runs; the caller then gets exitCode -1 and no output, which fails any check on
    // status or text.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A crash counts as -1, so a signal cannot pass as one of the statuses 0, 1 or 2 that the
    // tests expect.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Read only after the end: QProcess has kept everything the child wrote, so out and err hold
    // the whole output.
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Takes away every way Qt could find a screen: X11, Wayland and a forced platform plugin. A
// www-server that gets past its command line then fails on the display with status 1 instead of
// opening a window.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

// ---- usage errors ------------------------------------------------------------------------

struct UsageCase
{
    // Used as the test's name and by PrintTo, so a failure names the case, not the bytes of the
    // struct.
    const char *name;
    const char *program;
    QStringList args;
    const char *message; // the whole line on stderr, without its line end
};

// googletest calls this to print the parameter; only the name is printed.
void PrintTo(const UsageCase &c, std::ostream *os)
{
    *os << c.name;
}

class UsageErrors : public testing::TestWithParam<UsageCase>
{
};

// Each case must end with status 2, nothing on stdout, and exactly its one message line on stderr:
// a second line or a missing line end fails the comparison.
TEST_P(UsageErrors, oneLineNamingTheOptionAndStatusTwo)
{
    const UsageCase &c = GetParam();
    // No display: a www-server that got past its command line would say so instead.
    const Outcome r = run(c.program, c.args, withoutDisplay());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, QByteArray());
    EXPECT_EQ(r.err, QByteArray(c.message) + '\n');
}

// The cases cover values that a loose parser could take: "0x1A2B" would be a valid port in base
// 16, "1e10" a valid number with an exponent, and "-p" or "-v" could be read as an address, but
// each must be refused with its own message.
INSTANTIATE_TEST_SUITE_P(
    Programs, UsageErrors,
    testing::Values(
        UsageCase {"serverdShortOptionIsNoAddress", "www-serverd", toArgs({"-p", "5080"}),
                   "www-serverd: unknown option '-p'; usage: www-serverd [OPTIONS] "
                   "[LOCAL_ADDRESS]"},
        UsageCase {"serverdDashVIsNoAddress", "www-serverd", toArgs({"-v"}),
                   "www-serverd: unknown option '-v'; usage: www-serverd [OPTIONS] "
                   "[LOCAL_ADDRESS]"},
        UsageCase {"serverdNegativePort", "www-serverd", toArgs({"--port", "-5"}),
                   "www-serverd: --port: '-5' is not a port number (1-65535)"},
        UsageCase {"serverdPortTooLarge", "www-serverd", toArgs({"--port=70000"}),
                   "www-serverd: --port: '70000' is not a port number (1-65535)"},
        UsageCase {"serverdHexPort", "www-serverd", toArgs({"--port", "0x1A2B"}),
                   "www-serverd: --port: '0x1A2B' is not a port number (1-65535)"},
        UsageCase {"serverdMissingValue", "www-serverd", toArgs({"--port"}),
                   "www-serverd: missing value after '--port'"},
        UsageCase {"serverdTwoAddresses", "www-serverd", toArgs({"10.0.0.7", "10.0.0.8"}),
                   "www-serverd: too many arguments ('10.0.0.8'); usage: www-serverd [OPTIONS] "
                   "[LOCAL_ADDRESS]"},
        UsageCase {"serverdEmptyConfigDir", "www-serverd", toArgs({"--config-dir="}),
                   "www-serverd: --config-dir: the directory is missing"},
        UsageCase {"clientTimeoutWithExponent", "www-client",
                   toArgs({"--timeout", "1e10", "h", "t"}),
                   "www-client: --timeout: '1e10' is not a number of seconds (above 0, at most "
                   "86400)"},
        UsageCase {"clientTimeoutZero", "www-client", toArgs({"--timeout=0", "h", "t"}),
                   "www-client: --timeout: '0' is not a number of seconds (above 0, at most "
                   "86400)"},
        UsageCase {"clientPortTooLarge", "www-client", toArgs({"--port", "65536", "h", "t"}),
                   "www-client: --port: '65536' is not a port number (1-65535)"},
        UsageCase {"clientWithoutTarget", "www-client", toArgs({"h"}),
                   "www-client: missing arguments; usage: www-client [--port N] [--timeout "
                   "SECONDS] HOST TARGET..."},
        UsageCase {"benchNoConnections", "www-bench", toArgs({"--connections", "0", "h"}),
                   "www-bench: --connections: '0' is not a whole number from 1 to 100000"},
        UsageCase {"benchNegativeDuration", "www-bench", toArgs({"--duration=-1", "h"}),
                   "www-bench: --duration: '-1' is not a number of seconds (above 0, at most "
                   "86400)"},
        UsageCase {"benchWithoutHost", "www-bench", toArgs({}),
                   "www-bench: missing arguments; usage: www-bench [OPTIONS] HOST"},
        UsageCase {"benchHttpPathNotAbsolute", "www-bench", toArgs({"--http-path=a b", "h"}),
                   "www-bench: --http-path: 'a b' is not a path beginning with '/' without "
                   "blanks or control characters"},
        UsageCase {"benchTargetWithHttp", "www-bench", toArgs({"--http", "--target", "x", "h"}),
                   "www-bench: --target: not used with --http; give the path with --http-path"},
        UsageCase {"serverUnknownOption", "www-server", toArgs({"-x"}),
                   "www-server: unknown option '-x'; usage: www-server [LOCAL_ADDRESS]"},
        UsageCase {"serverUnknownLongOption", "www-server", toArgs({"--verbose", "10.0.0.7"}),
                   "www-server: unknown option '--verbose'; usage: www-server [LOCAL_ADDRESS]"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- --help and --version -------------------------------------------------------------

class HelpAndVersion : public testing::TestWithParam<const char *>
{
};

// --version must print "<program> <kVersion>" and one line end on stdout, and nothing on stderr.
TEST_P(HelpAndVersion, printOnStdoutAndEndWithStatusZero)
{
    const char *program = GetParam();
    const Outcome version = run(program, {QStringLiteral("--version")}, withoutDisplay());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QByteArray(program) + ' ' + www::kVersion + '\n');
    EXPECT_EQ(version.err, QByteArray());

    // Before anything else: www-server needs no display for its help, www-serverd opens
    // no port.
    const Outcome help = run(program, {QStringLiteral("-h")}, withoutDisplay());
    EXPECT_EQ(help.exitCode, 0);
    // The help text must begin with "Usage: " and the program's own name followed by a blank, so
    // each program has its own help.
    EXPECT_TRUE(help.out.startsWith("Usage: " + QByteArray(program) + ' ')) << help.out.data();
    EXPECT_TRUE(help.out.contains("--version"));
    EXPECT_EQ(help.err, QByteArray());
}

// Each program is run once with --version and once with -h.
INSTANTIATE_TEST_SUITE_P(Programs, HelpAndVersion,
                         testing::Values("www-serverd", "www-client", "www-bench", "www-server"),
                         [](const auto &info) {
                             std::string name = info.param;
                             // Parameter names may only hold letters, digits and underscores, so
                             // the dashes are removed: "www-serverd" gives "wwwserverd".
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// ---- www-server without a display --------------------------------------------------------

TEST(WwwServer, withoutDisplay_saysSoInGermanAndEndsWithStatusOne)
{
    // A valid address lets the command line pass, so what fails is the missing display.
    const Outcome r = run("www-server", {QStringLiteral("10.0.0.7")}, withoutDisplay());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, QByteArray());
    const QString err = QString::fromUtf8(r.err);
    // Exactly one line end: the whole complaint is one line, which names www-serverd as the
    // program to use without a desktop.
    EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << r.err.data();
    EXPECT_TRUE(err.startsWith(QStringLiteral("www-server: Das Programm braucht einen grafischen "
                                              "Desktop")))
        << r.err.data();
    EXPECT_TRUE(err.contains(QStringLiteral("www-serverd"))) << r.err.data();
}

// SIGTERM (a logout or shutdown that asks nobody) ends the desktop program with status 0
// while it serves, asking nothing and writing nothing: no page was saved. (What it copies
// when pages were saved, and the log, are tested in the window's own test.)
TEST(WwwServer, sigterm_endsWithStatusZeroWithoutAQuestion)
{
    // Everything lives below one temporary directory: program/, config/ and files/.
    wwwtest::TemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("program")));
    // The program runs from a copy in program/, beside a Tavrix.INI whose Pfad names root/config/.
    ASSERT_TRUE(
        QFile::copy(programPath("www-server"), root + QStringLiteral("program/www-server")));
    ASSERT_TRUE(wwwtest::writeFile(root + QStringLiteral("program/Tavrix.INI"),
                                   "[Config]\r\nPfad=" + QFile::encodeName(root) + "config/\r\n"));
    const QByteArray ini = "[common]\r\nwww-port=" + QByteArray::number(port)
                           + "\r\nwww-files=" + QFile::encodeName(root)
                           + "files/\r\n[127.0.0.1]\r\nDomain=zoo.de\r\nPlatz=3\r\n";
    // Kept in ini so that it can be compared byte for byte after the end.
    ASSERT_TRUE(wwwtest::writeFile(root + QStringLiteral("config/www.ini"), ini));
    // Shared pages: the program asks the import question at its first tick.
    ASSERT_TRUE(
        wwwtest::writeFile(root + QStringLiteral("config/127.0.0.1/www/zoo.de/index.txt"), "Zoo"));
    ASSERT_TRUE(
        wwwtest::writeFile(root + QStringLiteral("files/www/zoo.de/index.txt"), "Zoo hier"));

    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the desktop program start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    server.setProcessEnvironment(env);
    server.start(root + QStringLiteral("program/www-server"), {QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(server.waitForStarted(5000));
    // Serving: a request is answered (while the question may be open).
    QByteArray frame;
    // Retried until a connection is accepted and answered, at most 20 s; an empty frame means the
    // server is not serving yet.
    ASSERT_TRUE(wwwtest::waitWithoutLoop(
        [&] {
            const int fd = wwwtest::connectLoopback(port);
            if (fd < 0)
                return false;
            frame = wwwtest::askOnSocket(fd, "REQUEST:zoo.de");
            ::close(fd);
            return !frame.isEmpty();
        },
        20000));
    // "Zoo hier" shows the page came from files/, not from the config copy.
    EXPECT_TRUE(frame.contains("Zoo hier")) << frame.constData();

    // QProcess::terminate sends SIGTERM on Unix.
    server.terminate(); // SIGTERM
    ASSERT_TRUE(server.waitForFinished(20000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0) << server.readAllStandardError().constData();
    // All three files must be unchanged byte for byte: the end writes no settings and copies no
    // page.
    EXPECT_EQ(wwwtest::readFile(root + QStringLiteral("config/www.ini")), ini);
    EXPECT_EQ(wwwtest::readFile(root + QStringLiteral("config/127.0.0.1/www/zoo.de/index.txt")),
              "Zoo");
    EXPECT_EQ(wwwtest::readFile(root + QStringLiteral("files/www/zoo.de/index.txt")), "Zoo hier");
}

// ---- www-serverd and www-client together ----------------------------------------------

// A www-serverd on an ephemeral port (www-port=0 in its www.ini) with a page of server1.
class ServerProcess : public testing::Test
{
protected:
    // Builds the server1 tree under the temporary directory; an assertion failure here stops the
    // test before its body runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path() + QLatin1Char('/');
        ASSERT_TRUE(wwwtest::makeServer1Tree(m_root));
    }
    void TearDown() override
    {
        // Only a server still running is ended; tests that already waited for its end skip this.
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(5000);
        }
    }

    void writeIni(const QByteArray &text)
    {
        ASSERT_TRUE(wwwtest::writeFile(m_root + QStringLiteral("config/www.ini"), text));
    }

    // Starts www-serverd for 10.0.0.7 and waits for its start line; the port it listens
    // on, 0 when it did not start.
    quint16 startServer(const QStringList &args,
                        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        m_server.setProcessEnvironment(env);
        // stderr goes to a file, so the tests can read all of it again at any time while the
        // server runs.
        m_server.setStandardErrorFile(errFile());
        m_server.start(programPath("www-serverd"), args);
        static const QRegularExpression startLine(
            QStringLiteral("www-serverd: 10\\.0\\.0\\.7:(\\d+), server name \"server1\""));
        QRegularExpressionMatch match;
        wwwtest::waitFor(
            [&] {
                match = startLine.match(QString::fromLocal8Bit(stderrText()));
                // Also stops waiting when the server has ended, so a failed start does not wait
                // the full 10 s.
                return match.hasMatch() || m_server.state() == QProcess::NotRunning;
            },
            10000);
        // Without a match the capture is empty and toUInt gives 0, the "did not start" result.
        return quint16(match.captured(1).toUInt());
    }

    QString errFile() const { return m_root + QStringLiteral("stderr.txt"); }
    QByteArray stderrText() const { return wwwtest::readFile(errFile()); }

    wwwtest::TemporaryDir m_dir;
    QString m_root;
    QProcess m_server;
};

TEST_F(ServerProcess, optionsInBothFormsAndDashDash_reachTheServer)
{
    // www-port=0 makes the kernel choose the port, which startServer then reads from the start
    // line.
    writeIni("[common]\r\nwww-port=0\r\n");
    // Backslashes stand for '/', as in "www-files".
    const QString filesDir =
        QString(m_root + QStringLiteral("files")).replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Covers both option forms, "--config-dir=VALUE" and "--files-dir VALUE", and "--" before the
    // address.
    const quint16 port = startServer(
        {QStringLiteral("--config-dir=") + m_root + QStringLiteral("config"),
         QStringLiteral("--files-dir"), filesDir, QStringLiteral("--server-name=server1"),
         QStringLiteral("--"), QStringLiteral("10.0.0.7")});
    ASSERT_NE(port, 0) << stderrText().data();
    EXPECT_TRUE(stderrText().contains(", pages from " + QFile::encodeName(m_root)
                                      + "files/www/, settings from " + QFile::encodeName(m_root)
                                      + "config/www.ini\n"))
        << stderrText().data();

    // After "--" the client must take "-x" as a target, not as an option: two requests, so two
    // frames, the second a not-found frame for "-x".
    const Outcome asked =
        run("www-client",
            {QStringLiteral("--port=") + QString::number(port), QStringLiteral("--timeout"),
             QStringLiteral("5"), QStringLiteral("127.0.0.1"), QStringLiteral("10.0.0.7"),
             QStringLiteral("--"), QStringLiteral("-x")});
    EXPECT_EQ(asked.exitCode, 0) << asked.err.data();
    EXPECT_EQ(asked.out, "<received from 10.0.0.7 >\r\n\r\nHallo\r\n\r\n<end>"
                         "<received from 10.0.0.7 >\r\n\r\n<-x\\index.txt not found on this "
                         "server>\r\n\r\n<end>");
}

TEST_F(ServerProcess, settingsThatCannotBeRead_areNamedAndTheServerStarts)
{
    // Two settings that cannot be used, a files directory that does not exist and a delay that is
    // not a number; each must be named on stderr while the server still starts.
    writeIni("[common]\r\nwww-port=0\r\nwww-files=" + QFile::encodeName(m_root)
             + "nowhere\r\ndelay=kurz\r\n[10.0.0.7]\r\nDomain=server1\r\n");
    const quint16 port =
        startServer({QStringLiteral("--config-dir"), m_root + QStringLiteral("config"),
                     QStringLiteral("10.0.0.7")});
    ASSERT_NE(port, 0) << stderrText().data();
    const QByteArray err = stderrText();
    const QByteArray ini = QFile::encodeName(m_root) + "config/www.ini";
    EXPECT_TRUE(err.contains("www-serverd: " + ini
                             + ": [common] delay=kurz is not a number; "
                               "using 0\n"))
        << err.data();
    EXPECT_TRUE(err.contains("www-serverd: files directory " + QFile::encodeName(m_root)
                             + "nowhere/ does not exist; no page is found until it is created\n"))
        << err.data();
}

// On the journal every line carries its priority, so that "journalctl -p err" finds
// "cannot listen"; a JOURNAL_STREAM that names another file (inherited from a parent)
// changes nothing.
TEST_F(ServerProcess, journalLines_carryTheirPriority)
{
    // Held open until the end of the test, so its port stays taken for the second half.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any));
    writeIni("[common]\r\nwww-port=0\r\ndelay=kurz\r\n[10.0.0.7]\r\nDomain=server1\r\n");
    // The file must exist before stat can give its device and inode.
    ASSERT_TRUE(wwwtest::writeFile(errFile(), QByteArray()));
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(errFile()).constData(), &info), 0);
    // JOURNAL_STREAM "device:inode" names exactly the file that stderr is written to, so the
    // server sees its stderr as the journal and puts a priority prefix on each line.
    QProcessEnvironment journal = QProcessEnvironment::systemEnvironment();
    journal.insert(QStringLiteral("JOURNAL_STREAM"),
                   QStringLiteral("%1:%2").arg(info.st_dev).arg(info.st_ino));

    const QStringList args {QStringLiteral("--config-dir"), m_root + QStringLiteral("config"),
                            QStringLiteral("10.0.0.7")};
    ASSERT_NE(startServer(args, journal), 0) << stderrText().data();
    // Waits for the info line "<6>Listening..." so that both earlier lines are written before they
    // are split.
    ASSERT_TRUE(wwwtest::waitFor([&] { return stderrText().contains("<6>Listening...\n"); }))
        << stderrText().data();
    const QList<QByteArray> lines = stderrText().split('\n');
    // First the warning about delay=kurz with priority 4, then the start line with priority 6.
    EXPECT_TRUE(lines.at(0).startsWith("<4>www-serverd: ") && lines.at(0).contains("delay=kurz"))
        << stderrText().data();
    EXPECT_TRUE(lines.at(1).startsWith("<6>www-serverd: 10.0.0.7:")) << stderrText().data();
    m_server.terminate();
    ASSERT_TRUE(m_server.waitForFinished(5000));
    EXPECT_EQ(m_server.exitCode(), 0);

    // A port that is taken: cannot listen, status 1, an error line.
    const QStringList onTakenPort =
        args + QStringList {QStringLiteral("--port"), QString::number(taken.serverPort())};
    // The stderr file set in startServer still applies; QProcess truncates it at each start, so
    // stderrText holds only this run.
    m_server.setProcessEnvironment(journal);
    m_server.start(programPath("www-serverd"), onTakenPort);
    ASSERT_TRUE(m_server.waitForFinished(10000));
    EXPECT_EQ(m_server.exitCode(), 1);
    EXPECT_TRUE(stderrText().startsWith("<4>www-serverd: ")) << stderrText().data();
    // The whole last line is compared, priority 3 and the port from taken included.
    EXPECT_TRUE(stderrText().endsWith(
        QStringLiteral("<3>www-serverd: cannot listen on port %1: Windows-Socket-Fehler: "
                       "Address already in use (98), auf API 'bind'\n")
            .arg(taken.serverPort())
            .toLatin1()))
        << stderrText().data();

    // "1:1" names no file that stderr could be, so the server must write its lines without any
    // priority prefix.
    QProcessEnvironment inherited = journal;
    inherited.insert(QStringLiteral("JOURNAL_STREAM"), QStringLiteral("1:1"));
    m_server.setProcessEnvironment(inherited);
    m_server.start(programPath("www-serverd"), onTakenPort);
    ASSERT_TRUE(m_server.waitForFinished(10000));
    EXPECT_EQ(m_server.exitCode(), 1);
    EXPECT_TRUE(stderrText().startsWith("www-serverd: ")) << stderrText().data();
    EXPECT_FALSE(stderrText().contains("<3>")) << stderrText().data();
}

} // namespace
