// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtMessageHandler>

#include <functional>
#include <ostream>

class QProcess;

// GoogleTest shows QString and QStringList values as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace wwwtest {

// Whether this build runs under AddressSanitizer. It keeps freed memory in quarantine (up
// to 256 MiB) and adds shadow memory, so a process's resident size there says nothing
// about what the code holds: memory bounds are checked in the other builds.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// A temporary directory that goes away with everything in it, also what QTemporaryDir
// leaves behind: names that are not UTF-8 (Windows-1252 umlauts, which QDir cannot name)
// and folders a test made unreadable or read-only. Removed when it goes out of scope, so
// also after a failed assertion.
class TemporaryDir : public QTemporaryDir
{
public:
    TemporaryDir();
    ~TemporaryDir();
    TemporaryDir(const TemporaryDir &) = delete;
    TemporaryDir &operator=(const TemporaryDir &) = delete;
};

// Removes path and everything below it, by bytes; directories get their owner's rights
// back first. True when nothing is left.
bool removeTree(const QByteArray &path);

// Runs the event loop until pred() holds or timeoutMs passes; returns pred().
bool waitFor(const std::function<bool()> &pred, int timeoutMs = 5000);

// Waits until done() holds or timeoutMs passes, running no event loop: for another thread
// than the loop's, or while the loop must not run. Returns done().
bool waitWithoutLoop(const std::function<bool()> &done, int timeoutMs = 5000);

// Runs the event loop until an event posted now has been delivered; false after
// timeoutMs. Whatever was posted before it (what an input event or a handler set going:
// a queued signal, a QTimer::singleShot(0)) has then been delivered too: the positive
// signal to wait for before checking that something did not happen.
bool waitForPostedEvents(int timeoutMs = 5000);

// Writes bytes to a file, creating parent directories; returns false on failure.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// A blocking TCP socket connected to 127.0.0.1:port, or -1. The kernel completes the
// connection from the listen queue, so this works before the server's loop has run.
// On Windows the socket is a Winsock SOCKET; closeSocket() closes either.
int connectLoopback(quint16 port);
void closeSocket(int socket);

// True when running as root, whom no permission bits stop (see Unprivileged.h).
bool runningAsRoot();

// Sends request on the blocking socket fd and reads until the end marker; empty when no
// frame comes within timeoutSeconds.
QByteArray askOnSocket(int fd, const QByteArray &request, int timeoutSeconds = 5);

// A server's directories below root (ending in '/'): "config/", and "files/www/" with the
// page "server1/index.txt" that reads "Hallo" and CR LF. False when it cannot be made.
bool makeServer1Tree(const QString &root);

// A symbolic link at link that points to target; false when the system cannot make one
// here (Windows without the right to), so that the test says so and skips.
bool makeSymbolicLink(const QByteArray &target, const QByteArray &link);

// A named pipe (FIFO) at path; false where the file system has none (Windows).
bool makeNamedPipe(const QByteArray &path);

// A socket file at path (bound, then closed: the file stays); false where there is none.
bool makeSocketFile(const QByteArray &path);

// Whether the file system has the file kinds of POSIX systems: named pipes, sockets and
// devices in a folder, and symbolic links that anyone may make (false on Windows).
bool posixFileKinds();

// Whether a program can be started without a graphical display (no DISPLAY on Linux); a
// Windows session always has one.
bool displayCanBeMissing();

// Ends a program the test started and waits for it; false when it is still running after
// timeoutMs. Asked to end (SIGTERM) on POSIX systems; killed on Windows, where only a
// program's windows can be asked, and a program on the offscreen platform has none.
bool endProgram(QProcess &process, int timeoutMs = 10000);

// This process's resident memory (VmRSS) in KiB; -1 when it cannot be read.
qint64 residentKiB();
// The same for another process; -1 when it cannot be read.
qint64 residentKiBOf(qint64 pid);

// What a program run to its end gave.
struct ProgramRun
{
    bool finished = false; // false: still running after the wait, and killed
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs program with args and no display in its environment (DISPLAY, WAYLAND_DISPLAY and
// QT_QPA_PLATFORM removed), for at most timeoutMs.
ProgramRun runWithoutDisplay(const QString &program, const QStringList &args,
                             int timeoutMs = 10000);

// Keeps the messages of one logging category ("www.settings") while it lives, instead of
// printing them; messages of other categories pass on as before.
class CapturedMessages
{
public:
    explicit CapturedMessages(const char *category);
    ~CapturedMessages();
    CapturedMessages(const CapturedMessages &) = delete;
    CapturedMessages &operator=(const CapturedMessages &) = delete;

    QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);
    static CapturedMessages *s_current;
    const char *m_category;
    QtMessageHandler m_previous;
};

} // namespace wwwtest
