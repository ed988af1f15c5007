// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "pages/PosixPath.h"

#include "os/WriteAll.h"
#include "text/Cp1252.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace www::posix {

QByteArray kernelPath(const QByteArray &path)
{
    // A NUL byte would end the C string early, so such a path, like an empty one, maps to the
    // empty array that callers treat as failure.
    if (path.isEmpty() || path.contains('\0'))
        return {};
    return path;
}

QString displayPath(const QByteArray &path)
{
    return fromCp1252(path);
}

QString errorText(int errnoValue)
{
    // strerror() speaks the C locale here: plain ASCII.
    return QString::fromLatin1(std::strerror(errnoValue));
}

QString cannotOpenText(const QByteArray &path)
{
    return QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(displayPath(path));
}

QByteArray canonicalPath(const QByteArray &path)
{
    // realpath() with a null buffer allocates the result with malloc(), hence the std::free()
    // after copying it into the QByteArray.
    char *resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return {};
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

QByteArray directoryOf(const QByteArray &path)
{
    // For "/srv/a" this gives "/srv", for "/a" it gives "/", and for a bare "a" it gives ".", so
    // joinPath() still yields a usable relative path.
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray lastNameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray joinPath(const QByteArray &a, const QByteArray &b)
{
    if (a.isEmpty())
        return b;
    if (a.endsWith('/'))
        return a + b;
    return a + '/' + b;
}

int createTempBeside(const QByteArray &target, mode_t mode, QByteArray *tempPath)
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // For "/srv/www/a.txt" the prefix is "/srv/www/.a.txt."; each candidate then appends eight of
    // the 36 characters and ".tmp", and the leading dot hides it.
    const QByteArray prefix = joinPath(directoryOf(target), '.' + lastNameOf(target) + '.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray candidate = prefix;
        for (int i = 0; i < 8; ++i)
            candidate += digits[QRandomGenerator::global()->bounded(int(sizeof digits - 1))];
        candidate += QByteArrayLiteral(".tmp");
        // O_EXCL makes open() fail with EEXIST instead of reusing a file that already has the
        // name; only that error leads to another try, up to 100.
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            *tempPath = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const char *data, qint64 size)
{
    return WriteAll(fd, data, std::size_t(size));
}

void syncDirectoryOf(const QByteArray &path)
{
    const int fd = ::open(directoryOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace www::posix
