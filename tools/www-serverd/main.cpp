// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// www-serverd: the request service without a window. Request-log lines go to stdout,
// status texts and error reports to stderr.

#include "request/DisplayState.h"
#include "request/EpollEventDispatcher.h"
#include "request/MemoryTuning.h"
#include "request/RequestService.h"
#include "request/ServerState.h"
#include "settings/LocalAddress.h"
#include "settings/ServerConfig.h"
#include "text/Failure.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] auto ignored = ::write(g_signalPipe[1], &byte, 1);
}

void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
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
        writeAll(m_fd, m_pending);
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

class StderrReporter : public www::ErrorReporter
{
public:
    void reportError(const QString &message) override { report(www::ErrorReportText(message)); }
    void showConnectionError(const QString &message) override { report(message); }

private:
    static void report(const QString &text)
    {
        g_stderr.add("www-serverd: " + text.toLocal8Bit());
        flushOutput();
    }
};

const char kUsage[] =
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
    "Options:\n"
    "  --config-dir DIR    configuration directory holding www.ini\n"
    "  --port N            TCP port to listen on (www.ini: www-port, default 5080)\n"
    "  --files-dir DIR     local files directory; pages are read below DIR/www/\n"
    "                      (www.ini: www-files, default: the system's temporary directory)\n"
    "  --server-name NAME  the server name that a request for LOCAL_ADDRESS stands for\n"
    "                      (www.ini: Domain in this machine's section)\n"
    "  -h, --help          show this help\n"
    "\n"
    "Every received text is logged to stdout as \"<client>  <mapped path>\";\n"
    "status texts and errors go to stderr. SIGINT or SIGTERM stop the server.\n"
    "\n"
    "Example:\n"
    "  www-serverd --port 5080 --files-dir /srv/web --server-name server1 10.0.0.7\n";

bool parseInt(const QByteArray &text, qint32 *value)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok)
        *value = v;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    www::KeepFreedMemoryForReuse();
    www::ServerState state;
    www::FixedRequestInputs inputs;
    www::ConfigOverrides overrides;
    bool haveAddress = false;

    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        auto value = [&](const char *name) -> QByteArray {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "www-serverd: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--port") {
            qint32 number = 0;
            if (!parseInt(value("--port"), &number)) {
                std::fprintf(stderr, "www-serverd: --port needs a whole number\n");
                return 2;
            }
            overrides.port = number;
        } else if (arg == "--files-dir") {
            overrides.filesDir = value("--files-dir");
        } else if (arg == "--server-name") {
            overrides.serverName = value("--server-name");
        } else if (arg == "--config-dir") {
            overrides.configDir = value("--config-dir");
            if (overrides.configDir->isEmpty()) {
                std::fprintf(stderr, "www-serverd: --config-dir needs a directory\n");
                return 2;
            }
        } else if (arg.startsWith("--")) {
            std::fprintf(stderr, "www-serverd: unknown option %s (see --help)\n", arg.constData());
            return 2;
        } else if (!haveAddress) {
            state.LocalAddress = arg;
            haveAddress = true;
        } else {
            std::fprintf(stderr, "www-serverd: one LOCAL_ADDRESS only (see --help)\n");
            return 2;
        }
    }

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

    if (!haveAddress) {
        // Without a window there is nobody to choose: the first address serves.
        const QByteArray list = www::GetLocalAddresses();
        const qsizetype cr = list.indexOf('\r');
        state.LocalAddress = cr < 0 ? list : list.left(cr);
        if (cr >= 0)
            std::fprintf(
                stderr, "www-serverd: this machine has several addresses (%s); taking %s\n",
                QByteArray(list).replace("\r\n", ", ").constData(), state.LocalAddress.constData());
    }

    const www::ServerStartup startup = www::ReadServerConfig(
        QFile::encodeName(QCoreApplication::applicationDirPath()), state.LocalAddress, overrides);
    static_cast<www::ServerConfig &>(state) = startup.config;
    inputs.name = startup.domain;
    // The display delay holds answers back only while the large display is on; without
    // a window its setting stands for the switch.
    inputs.largeDisplay = state.LargeDisplayAtStart;
    inputs.delayMs = startup.delay;

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        std::perror("www-serverd: socketpair");
        return 1;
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
    QObject::connect(&service, &www::RequestService::logLine,
                     [](const QByteArray &line) { g_stdout.add(line); });
    QObject::connect(&display, &www::DisplayState::statusTextChanged,
                     [](const QByteArray &text) { g_stderr.add(text); });
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &flushOutput);
    service.setSleep([](int ms) {
        flushOutput();
        QThread::msleep(ulong(ms));
    });

    service.socket().setPort(state.Port);
    QString error;
    if (!service.socket().open(&error)) {
        std::fprintf(stderr, "www-serverd: cannot listen on port %d: %s\n", int(state.Port),
                     error.toLocal8Bit().constData());
        return 1;
    }
    std::fprintf(stderr,
                 "www-serverd: %s:%d, server name \"%s\", pages from %s, settings from %s\n",
                 state.LocalAddress.constData(), int(service.socket().listeningPort()),
                 inputs.name.constData(), state.WebRoot.constData(), state.IniPath.constData());
    display.setStatusText(QByteArrayLiteral("Listening..."));

    app.exec();
    service.socket().close();
    flushOutput();
    return 0;
}
