// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// www-serverd: the request service without a window. Request-log lines go to stdout,
// status texts, warnings and error reports to stderr (marked with their priority when
// stderr is the systemd journal).

#include "classroom/ClassAnnouncements.h"
#include "os/WriteAll.h"
#include "request/DisplayState.h"
#include "request/EpollEventDispatcher.h"
#include "request/FileDescriptors.h"
#include "request/MemoryTuning.h"
#include "request/RequestService.h"
#include "request/ServerState.h"
#include "settings/CommandLine.h"
#include "settings/LocalAddress.h"
#include "settings/ProgramLog.h"
#include "settings/ServerConfig.h"
#include "text/Cp1252.h"
#include "text/Failure.h"
#include "text/LogLine.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kExitCannotStart = 1;

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] auto ignored = ::write(g_signalPipe[1], &byte, 1);
}

// Lines for one descriptor, gathered while the server is busy and written when the
// event loop is about to wait (or a sleep begins, or much has gathered): under load one
// write() carries the lines of many requests, and no line waits while the server idles.
// Each line is written whole, in the order given.
class LineBuffer
{
public:
    explicit LineBuffer(int fd)
        : m_fd(fd)
    {
    }
    ~LineBuffer() { flush(); }
    LineBuffer(const LineBuffer &) = delete;
    LineBuffer &operator=(const LineBuffer &) = delete;

    void add(const QByteArray &line)
    {
        m_pending.append(line).append('\n');
        if (m_pending.size() >= kFlushAt)
            flush();
    }
    void flush()
    {
        if (m_pending.isEmpty())
            return;
        // What cannot be written (a closed pipe) is dropped: the server goes on.
        www::WriteAll(m_fd, m_pending.constData(), std::size_t(m_pending.size()));
        m_pending.truncate(0); // keeps the capacity for the next lines (clear() would not)
    }

private:
    static constexpr qsizetype kFlushAt = 64 * 1024;
    int m_fd;
    QByteArray m_pending;
};

LineBuffer g_stdout {STDOUT_FILENO};
LineBuffer g_stderr {STDERR_FILENO};

void flushOutput()
{
    g_stdout.flush();
    g_stderr.flush();
}

// Lines on stderr wait in g_stderr with the status texts, so that they keep their order;
// warnings and errors are written at once.
void writeStderrLine(const QByteArray &line, www::LogPriority priority)
{
    g_stderr.add(line);
    if (priority <= www::LogPriority::Warning)
        flushOutput();
}

class StderrReporter : public www::ErrorReporter
{
public:
    void reportError(const QString &message) override
    {
        www::LogMessage(www::LogPriority::Error, www::ErrorReportText(message));
    }
    // A client's connection that failed: the server itself goes on.
    void showConnectionError(const QString &message) override
    {
        www::LogMessage(www::LogPriority::Warning, message);
    }
};

const char kSynopsis[] = "www-serverd [OPTIONS] [LOCAL_ADDRESS]";

const char kHelp[] =
    "Usage: www-serverd [OPTIONS] [LOCAL_ADDRESS]\n"
    "\n"
    "Answers the requests of the web simulation's clients without a window.\n"
    "LOCAL_ADDRESS names this server in every response frame and its section in\n"
    "www.ini (default: the first IPv4 address of this machine).\n"
    "\n"
    "Settings come from www.ini in the configuration directory (\"Pfad\" in\n"
    "Tavrix.INI beside the program or in /etc/www-server/; else the program's\n"
    "directory or ~/.config/www-server/). The options override them.\n"
    "\n"
    "Options (a value may also follow after '='; -- ends the options):\n"
    "  --config-dir DIR    configuration directory holding www.ini\n"
    "  --port N            TCP port to listen on, 1-65535 (www.ini: www-port, default 5080)\n"
    "  --files-dir DIR     local files directory; pages are read below DIR/www/\n"
    "                      (www.ini: www-files, default: the system's temporary directory)\n"
    "  --server-name NAME  the server name that a request for LOCAL_ADDRESS stands for\n"
    "                      (www.ini: Domain in this machine's section)\n"
    "  --announce          tell the class about this server and every request it answers\n"
    "                      (UDP datagrams on the class port, see www-class), whatever\n"
    "                      www.ini says (www.ini: Klassenansicht=1 in [common], followed\n"
    "                      while the server runs)\n"
    "  --no-announce       never announce, whatever www.ini says\n"
    "  -h, --help          show this help\n"
    "  --version           show the version\n"
    "\n"
    "Every received text is logged to stdout as \"<client>  <mapped path>\", one line\n"
    "each: control characters and '%' are written as %XX (CR LF as %0D%0A), and a line\n"
    "of more than 300 bytes ends after them in \"... (N Bytes)\", N its whole length.\n"
    "Status texts, warnings and errors go to stderr, written the same way. SIGINT or\n"
    "SIGTERM stop the server.\n"
    "\n"
    "Exit status: 0 stopped by a signal; 1 cannot listen or cannot start; 2 usage.\n"
    "\n"
    "Example:\n"
    "  www-serverd --port 5080 --files-dir /srv/web --server-name server1 10.0.0.7\n";

// Reads the options into overrides; the exit status when the program must end now.
std::optional<int> readCommandLine(int argc, char **argv, www::ConfigOverrides *overrides,
                                   QByteArrayList *address, std::optional<bool> *announce)
{
    www::CommandLine cli(QStringLiteral("www-serverd"), QString::fromLatin1(kSynopsis),
                         QString::fromLatin1(kHelp));
    cli.addOption({QStringLiteral("config-dir")}, QStringLiteral("DIR"));
    cli.addOption({QStringLiteral("port")}, QStringLiteral("N"));
    cli.addOption({QStringLiteral("files-dir")}, QStringLiteral("DIR"));
    cli.addOption({QStringLiteral("server-name")}, QStringLiteral("NAME"));
    cli.addOption({QStringLiteral("announce")});
    cli.addOption({QStringLiteral("no-announce")});
    if (const std::optional<int> exit = cli.parse(argc, argv, 0, 1))
        return exit;
    if (cli.isSet(QStringLiteral("announce")) && cli.isSet(QStringLiteral("no-announce")))
        return cli.usageError(QStringLiteral("--announce and --no-announce exclude each other"));
    if (cli.isSet(QStringLiteral("announce")))
        *announce = true;
    else if (cli.isSet(QStringLiteral("no-announce")))
        *announce = false;
    std::optional<quint16> port;
    if (!cli.readPort(QStringLiteral("port"), &port))
        return www::kExitUsage;
    if (port)
        overrides->port = *port;
    if (cli.isSet(QStringLiteral("config-dir"))) {
        overrides->configDir = cli.value(QStringLiteral("config-dir"));
        if (overrides->configDir->isEmpty())
            return cli.usageError(QStringLiteral("--config-dir: the directory is missing"));
    }
    if (cli.isSet(QStringLiteral("files-dir")))
        overrides->filesDir = cli.value(QStringLiteral("files-dir"));
    if (cli.isSet(QStringLiteral("server-name")))
        overrides->serverName = cli.value(QStringLiteral("server-name"));
    *address = cli.arguments();
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    www::KeepFreedMemoryForReuse();
    www::PrepareFileDescriptors();
    www::ServerState state;
    www::FixedRequestInputs inputs;
    www::ConfigOverrides overrides;
    QByteArrayList address;
    std::optional<bool> announce;
    if (const std::optional<int> exit =
            readCommandLine(argc, argv, &overrides, &address, &announce))
        return *exit;
    www::SetUpProgramLog("www-serverd", writeStderrLine);

    // Every request runs the event loop twice (once from exec(), once to run pending
    // events before it is answered), so a round must not cost as much as there are
    // connections: the epoll dispatcher asks the kernel only for what is ready. Should
    // the kernel refuse epoll, Qt's own dispatcher (without GLib, which has nothing to
    // integrate here) takes over.
    bool epoll = false;
#ifdef __linux__
    auto *dispatcher = new www::EpollEventDispatcher;
    epoll = dispatcher->isValid();
    if (epoll)
        QCoreApplication::setEventDispatcher(dispatcher);
    else
        delete dispatcher;
#endif
    if (!epoll && qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);

    if (!address.isEmpty()) {
        state.localAddress = address.first();
    } else {
        // Without a window there is nobody to choose: the first address serves.
        const QByteArray list = www::GetLocalAddresses();
        const qsizetype cr = list.indexOf('\r');
        state.localAddress = cr < 0 ? list : list.left(cr);
        if (cr >= 0) {
            www::LogMessage(www::LogPriority::Warning,
                            QStringLiteral("this machine has several addresses (%1); taking %2")
                                .arg(QString::fromLatin1(QByteArray(list).replace("\r\n", ", ")),
                                     QString::fromLatin1(state.localAddress)));
        }
    }

    const www::ServerStartup startup = www::ReadServerConfig(
        QFile::encodeName(QCoreApplication::applicationDirPath()), state.localAddress, overrides);
    static_cast<www::ServerConfig &>(state) = startup.config;
    inputs.name = startup.domain;
    // The display delay holds answers back only while the large display is on; without
    // a window its setting stands for the switch.
    inputs.largeDisplay = state.largeDisplayAtStart;
    inputs.delayMs = startup.delay;

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        www::LogMessage(www::LogPriority::Error,
                        QStringLiteral("cannot start: socketpair: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
        flushOutput();
        return kExitCannotStart;
    }
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    QSocketNotifier signalNotifier {qintptr(g_signalPipe[0]), QSocketNotifier::Read};
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    www::DisplayState display;
    StderrReporter reporter;
    www::RequestService service(state, display, inputs, reporter);
    // Both carry what a client sent: one line each, however many bytes and line ends it
    // has (the window shows the same texts as they are).
    QObject::connect(&service, &www::RequestService::logLine,
                     [](const QByteArray &line) { g_stdout.add(www::LogLine(line)); });
    QObject::connect(&display, &www::DisplayState::statusTextChanged, [](const QByteArray &text) {
        g_stderr.add(www::PriorityPrefix(www::LogPriority::Info) + www::LogLine(text));
    });
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &flushOutput);
    service.setSleep([](int ms) {
        flushOutput();
        QThread::msleep(ulong(ms));
    });

    service.socket().setPort(state.port);
    QString error;
    if (!service.socket().open(&error)) {
        www::LogMessage(
            www::LogPriority::Error,
            QStringLiteral("cannot listen on port %1: %2").arg(QString::number(state.port), error));
        flushOutput();
        return kExitCannotStart;
    }
    www::LogMessage(www::LogPriority::Info,
                    QStringLiteral("%1:%2, server name \"%3\", pages from %4, settings from %5")
                        .arg(www::fromCp1252(state.localAddress))
                        .arg(service.socket().listeningPort())
                        .arg(www::fromCp1252(inputs.name), QFile::decodeName(state.webRoot),
                             startup.settingsFromFile
                                 ? QFile::decodeName(state.iniPath)
                                 : QStringLiteral("the defaults (not read: %1)")
                                       .arg(QFile::decodeName(state.iniPath))));
    display.setStatusText(QByteArrayLiteral("Listening..."));

    // The class's view of this server: off unless the class or the command line asks.
    www::ClassAnnouncements::Options announcing;
    announcing.iniPath = state.iniPath;
    announcing.localAddress = state.localAddress;
    announcing.serverName = inputs.name;
    announcing.seat = startup.platz;
    announcing.forced = announce;
    www::ClassAnnouncements classView(announcing);
    QObject::connect(&classView, &www::ClassAnnouncements::enabledChanged,
                     [](bool on, quint16 port) {
                         www::LogMessage(www::LogPriority::Info,
                                         on ? QStringLiteral("announcing to the class on UDP "
                                                             "port %1")
                                                  .arg(port)
                                            : QStringLiteral("no longer announcing to the class"));
                     });
    // Direct: an arrival goes out before the delay; an answer is only counted, and what
    // takes time is deferred until the frame has left.
    QObject::connect(&service, &www::RequestService::requestArrived, &classView,
                     &www::ClassAnnouncements::requestArrived);
    QObject::connect(&service, &www::RequestService::requestAnswered, &classView,
                     &www::ClassAnnouncements::requestAnswered);
    classView.start();

    app.exec();
    service.socket().close();
    flushOutput();
    return www::kExitSuccess;
}
