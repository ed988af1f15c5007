// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace wwwtest {

TemporaryDir::TemporaryDir()
{
    setAutoRemove(false);
}

TemporaryDir::~TemporaryDir()
{
    if (isValid())
        removeTree(QFile::encodeName(path()));
}

bool removeTree(const QByteArray &path)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlink(path.constData()) == 0;
    ::chmod(path.constData(), 0700);
    if (DIR *dir = ::opendir(path.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                removeTree(path + '/' + name);
        }
        ::closedir(dir);
    }
    return ::rmdir(path.constData()) == 0;
}

bool waitFor(const std::function<bool()> &pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

bool waitWithoutLoop(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

bool waitForPostedEvents(int timeoutMs)
{
    // The receiver goes with this call: a marker still queued after a timeout is dropped.
    QObject receiver;
    bool delivered = false;
    QMetaObject::invokeMethod(
        &receiver, [&delivered] { delivered = true; }, Qt::QueuedConnection);
    return waitFor([&delivered] { return delivered; }, timeoutMs);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

int connectLoopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

QByteArray askOnSocket(int fd, const QByteArray &request, int timeoutSeconds)
{
    timeval timeout {timeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size())
        return {};
    QByteArray frame;
    char buffer[4096];
    while (!frame.endsWith("\r\n<end>")) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return {};
        frame.append(buffer, n);
    }
    return frame;
}

bool makeServer1Tree(const QString &root)
{
    return writeFile(root + QStringLiteral("files/www/server1/index.txt"), "Hallo\r\n")
           && QDir().mkpath(root + QStringLiteral("config"));
}

qint64 residentKiB()
{
    return residentKiBOf(::getpid());
}

qint64 residentKiBOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

CapturedMessages *CapturedMessages::s_current = nullptr;

CapturedMessages::CapturedMessages(const char *category)
    : m_category(category)
    , m_previous(qInstallMessageHandler(&CapturedMessages::handle))
{
    s_current = this;
}

CapturedMessages::~CapturedMessages()
{
    s_current = nullptr;
    qInstallMessageHandler(m_previous);
}

void CapturedMessages::handle(QtMsgType type, const QMessageLogContext &context,
                              const QString &text)
{
    CapturedMessages *self = s_current;
    if (self && context.category && qstrcmp(context.category, self->m_category) == 0) {
        self->lines.append(text);
        return;
    }
    if (self && self->m_previous)
        self->m_previous(type, context, text);
}

ProgramRun runWithoutDisplay(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(env);
    process.start(program, args);
    ProgramRun run;
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace wwwtest
