// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
// The POSIX half of the test support: what the tests ask of the system.
#include "TestSupport.h"

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace wwwtest {

bool removeTree(const QByteArray &path)
{
    struct stat info;
    // lstat() does not follow symbolic links, so a link is removed itself and never its target. A
    // path that does not exist counts as already removed.
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT;
    // Every non-directory is unlinked: files, links, pipes and sockets.
    if (!S_ISDIR(info.st_mode))
        return ::unlink(path.constData()) == 0;
    ::chmod(path.constData(), 0700);
    // The owner's rights are restored first, so a folder the test made unreadable or read-only can
    // still be listed and emptied.
    if (DIR *dir = ::opendir(path.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            // Skipping "." and ".." keeps the recursion from looping.
            if (name != "." && name != "..")
                removeTree(path + '/' + name);
        }
        ::closedir(dir);
    }
    // The result depends only on this rmdir(); a child that could not be removed leaves the
    // directory non-empty, so rmdir() fails and false is returned.
    return ::rmdir(path.constData()) == 0;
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
    // The socket is blocking, so connect() returns only once the connection is complete or has
    // failed.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void closeSocket(int socket)
{
    ::close(socket);
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

QByteArray askOnSocket(int fd, const QByteArray &request, int timeoutSeconds)
{
    // SO_RCVTIMEO limits each recv() separately, not the whole exchange: a server that keeps
    // sending slowly can take longer than timeoutSeconds in total.
    timeval timeout {timeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. A partial send also gives
    // an empty result.
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size())
        return {};
    QByteArray frame;
    char buffer[4096];
    while (!frame.endsWith("\r\n<end>")) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // 0 means the peer closed and -1 means the timeout expired or an error occurred; either
        // way the partial frame is discarded.
        if (n <= 0)
            return {};
        frame.append(buffer, n);
    }
    return frame;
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

bool makeSymbolicLink(const QByteArray &target, const QByteArray &link)
{
    return ::symlink(target.constData(), link.constData()) == 0;
}

bool makeNamedPipe(const QByteArray &path)
{
    return ::mkfifo(path.constData(), 0644) == 0;
}

bool makeSocketFile(const QByteArray &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating zero that the zero-initialised address supplies, so
    // a path that fills it is refused.
    if (fd < 0 || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // bind() creates the socket file, and closing the socket leaves that file in place.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd); // the socket file stays
    return bound;
}

bool posixFileKinds()
{
    return true;
}

bool displayCanBeMissing()
{
    return true;
}

bool endProgram(QProcess &process, int timeoutMs)
{
    // On POSIX, terminate() sends SIGTERM. A program that ignores it is not killed here; the
    // result is just false.
    process.terminate();
    return process.waitForFinished(timeoutMs);
}

} // namespace wwwtest
