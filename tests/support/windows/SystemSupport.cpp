// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
// The Windows half of the test support: what the tests ask of the system.
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

// In this order: winsock2.h before windows.h, and psapi.h needs windows.h.
#include <winsock2.h>

#include <windows.h>

#include <psapi.h>

namespace wwwtest {

namespace {

void startWinsock()
{
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    Q_UNUSED(started);
}

qint64 workingSetKiB(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters {};
    if (!::K32GetProcessMemoryInfo(process, &counters, sizeof counters))
        return -1;
    return qint64(counters.WorkingSetSize / 1024);
}

} // namespace

bool removeTree(const QByteArray &path)
{
    const QString root = QFile::decodeName(path);
    const QFileInfo info(root);
    if (!info.exists() && !info.isSymLink())
        return true;
    // Read-only attributes a test set would stop the removal.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::setPermissions(it.next(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!info.isDir() || info.isSymLink())
        return QFile::remove(root) || QDir().rmdir(root);
    return QDir(root).removeRecursively();
}

int connectLoopback(quint16 port)
{
    startWinsock();
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::closesocket(s);
        return -1;
    }
    return int(s);
}

void closeSocket(int socket)
{
    ::closesocket(SOCKET(socket));
}

bool runningAsRoot()
{
    // Windows has no user whom no permission stops in the sense of POSIX root: the tests
    // that take rights away check what Windows can take away (read-only attributes).
    return false;
}

QByteArray askOnSocket(int fd, const QByteArray &request, int timeoutSeconds)
{
    const SOCKET s = SOCKET(fd);
    const DWORD timeoutMs = DWORD(timeoutSeconds) * 1000;
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&timeoutMs),
                 sizeof timeoutMs);
    if (::send(s, request.constData(), int(request.size()), 0) != request.size())
        return {};
    QByteArray frame;
    char buffer[4096];
    while (!frame.endsWith("\r\n<end>")) {
        const int n = ::recv(s, buffer, sizeof buffer, 0);
        if (n <= 0)
            return {};
        frame.append(buffer, n);
    }
    return frame;
}

qint64 residentKiB()
{
    return workingSetKiB(::GetCurrentProcess());
}

qint64 residentKiBOf(qint64 pid)
{
    const HANDLE process =
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, DWORD(pid));
    if (!process)
        return -1;
    const qint64 kib = workingSetKiB(process);
    ::CloseHandle(process);
    return kib;
}

bool makeSymbolicLink(const QByteArray &target, const QByteArray &link)
{
    // Creating symbolic links needs a right that ordinary accounts get only in Windows's
    // developer mode; the flag asks for that way.
    constexpr DWORD kAllowUnprivileged = 0x2;
    const QString linkPath = QFile::decodeName(link);
    QString targetPath = QFile::decodeName(target);
    const bool directory =
        QFileInfo(QFileInfo(linkPath).absoluteDir().absoluteFilePath(targetPath)).isDir();
    targetPath.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const auto *wideLink = reinterpret_cast<const wchar_t *>(linkPath.utf16());
    if (!::CreateSymbolicLinkW(wideLink, reinterpret_cast<const wchar_t *>(targetPath.utf16()),
                               (directory ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | kAllowUnprivileged))
        return false;
    // Wine 8 says yes and makes nothing: only a link that is there counts.
    const DWORD attributes = ::GetFileAttributesW(wideLink);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool makeNamedPipe(const QByteArray &)
{
    // Windows's named pipes live in \\.\pipe\, never in a folder of files.
    return false;
}

bool makeSocketFile(const QByteArray &)
{
    return false;
}

bool posixFileKinds()
{
    return false;
}

bool displayCanBeMissing()
{
    return false;
}

bool endProgram(QProcess &process, int timeoutMs)
{
    process.kill();
    return process.waitForFinished(timeoutMs);
}

} // namespace wwwtest
