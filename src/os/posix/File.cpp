// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "os/File.h"
#include "os/NameRules.h"

#include <QByteArrayList>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace www::os {

namespace {

// On this platform a File's native handle is the descriptor itself, converted back to int.
int fdOf(const File &file)
{
    return int(file.native());
}

// Turns an errno value into a portable kind: ENOTDIR counts as NotFound, and ELOOP, which is how a
// refused symbolic link comes back, counts as Unsupported.
SystemError::Kind kindOf(int code)
{
    switch (code) {
    case 0:
        return SystemError::Kind::None;
    case ENOENT:
    case ENOTDIR:
        return SystemError::Kind::NotFound;
    case EEXIST:
        return SystemError::Kind::Exists;
    case EACCES:
    case EPERM:
    case EROFS:
        return SystemError::Kind::AccessDenied;
    case EXDEV:
        return SystemError::Kind::CrossDevice;
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP:
    case ELOOP:
        return SystemError::Kind::Unsupported;
    default:
        return SystemError::Kind::Other;
    }
}

// The default argument reads errno at the call, so it must come before anything that could change
// errno; it always returns false, which lets callers write ok || fail(error).
bool fail(SystemError *error, int code = errno)
{
    if (error)
        *error = SystemError {kindOf(code), code};
    return false;
}

// Link is only seen when the stat call did not follow the name, as InfoIn's AT_SYMLINK_NOFOLLOW
// does.
FileKind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Directory;
    if (S_ISFIFO(mode))
        return FileKind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileKind::Device;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    if (S_ISLNK(mode))
        return FileKind::Link;
    return FileKind::Other;
}

FileInfo infoOf(const struct stat &st)
{
    FileInfo info;
    info.kind = kindOfMode(st.st_mode);
    info.size = qint64(st.st_size);
    info.id = FileId {quint64(st.st_dev), quint64(st.st_ino)};
    info.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    info.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return info;
}

// Guards every call that takes a name in a directory.
bool plainName(const QByteArray &name, SystemError *error)
{
    // A name that IsPlainPosixName refuses never reaches the *at call; the error is BadName with
    // EINVAL as its code.
    if (IsPlainPosixName(name))
        return true;
    if (error)
        *error = SystemError {SystemError::Kind::BadName, EINVAL};
    return false;
}

bool opened(int fd, File *file, SystemError *error)
{
    // A negative descriptor means the open failed, and errno still tells why, which fail reads.
    if (fd < 0)
        return fail(error);
    *file = File(fd);
    return true;
}

} // namespace

QString SystemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

void File::close()
{
    if (m_handle != kNoHandle)
        ::close(int(m_handle));
    m_handle = kNoHandle;
}

// O_NOCTTY keeps a terminal from becoming the controlling terminal; as only O_RDONLY is asked, a
// directory opens too.
bool OpenForReading(const QByteArray &path, File *file, SystemError *error)
{
    // O_NONBLOCK: opening a named pipe waits for a writer otherwise.
    return opened(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY), file,
                  error);
}

bool Info(const File &file, FileInfo *info, SystemError *error)
{
    struct stat st
    {
    };
    if (::fstat(fdOf(file), &st) != 0)
        return fail(error);
    *info = infoOf(st);
    return true;
}

// stat follows symbolic links, so the info is the target's; a dangling link fails with ENOENT,
// reported as NotFound.
bool InfoOfPath(const QByteArray &path, FileInfo *info, SystemError *error)
{
    struct stat st
    {
    };
    if (::stat(path.constData(), &st) != 0)
        return fail(error);
    *info = infoOf(st);
    return true;
}

// One read, retried only on EINTR: *got can be less than size and is 0 at end of file; a
// descriptor from OpenForReading is non-blocking, so an empty pipe fails with EAGAIN instead of
// waiting.
bool Read(const File &file, char *data, qint64 size, qint64 *got, SystemError *error)
{
    for (;;) {
        const ssize_t n = ::read(fdOf(file), data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(error);
        *got = qint64(n);
        return true;
    }
}

bool WriteAll(const File &file, const char *data, qint64 size, SystemError *error)
{
    while (size > 0) {
        const ssize_t n = ::write(fdOf(file), data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(error);
        if (n == 0)
            return fail(error, ENOSPC);
        data += n;
        size -= qint64(n);
    }
    return true;
}

bool Flush(const File &file, SystemError *error)
{
    // fsync pushes the file's data and metadata to the device; a deferred write error can show up
    // only here.
    return ::fsync(fdOf(file)) == 0 || fail(error);
}

bool OpenDirectory(const QByteArray &path, File *directory, SystemError *error)
{
    // O_DIRECTORY turns a non-directory into ENOTDIR; unlike OpenDirectoryIn, links in the path
    // are followed.
    return opened(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), directory, error);
}

bool OpenDirectoryIn(const File &directory, const QByteArray &name, File *opened_,
                     SystemError *error)
{
    if (!plainName(name, error))
        return false;
    const int fd = ::openat(fdOf(directory), name.constData(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOTDIR) {
        // O_DIRECTORY speaks first for a symbolic link: say what O_NOFOLLOW refused.
        struct stat st
        {
        };
        // Only a name that is itself a link becomes ELOOP; otherwise errno is put back to ENOTDIR,
        // since fstatat may have changed it, and opened reports that.
        if (::fstatat(fdOf(directory), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISLNK(st.st_mode))
            return fail(error, ELOOP);
        errno = ENOTDIR;
    }
    return opened(fd, opened_, error);
}

bool MakeDirectoryIn(const File &directory, const QByteArray &name, SystemError *error)
{
    if (!plainName(name, error))
        return false;
    // The 0777 mode is narrowed by the process umask; a taken name gives EEXIST, kind Exists.
    return ::mkdirat(fdOf(directory), name.constData(), 0777) == 0 || fail(error);
}

bool CreateFileIn(const File &directory, const QByteArray &name, File *created, SystemError *error)
{
    if (!plainName(name, error))
        return false;
    // O_CREAT with O_EXCL fails with EEXIST on any existing name, a dangling link included, so
    // nothing is followed or overwritten; 0666 is narrowed by the umask.
    return opened(::openat(fdOf(directory), name.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666),
                  created, error);
}

bool InfoIn(const File &directory, const QByteArray &name, FileInfo *info, SystemError *error)
{
    if (!plainName(name, error))
        return false;
    struct stat st
    {
    };
    // A link in the directory is described itself, as kind Link, and not its target.
    if (::fstatat(fdOf(directory), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(error);
    *info = infoOf(st);
    return true;
}

bool RenameIn(const File &fromDirectory, const QByteArray &from, const File &toDirectory,
              const QByteArray &to, SystemError *error)
{
    if (!plainName(from, error) || !plainName(to, error))
        return false;
    // RENAME_NOREPLACE fails with EEXIST instead of replacing a target, in a single step.
    if (::renameat2(fdOf(fromDirectory), from.constData(), fdOf(toDirectory), to.constData(),
                    RENAME_NOREPLACE)
        == 0)
        return true;
    // Only EINVAL, the answer of a file system without the flag, leads to the fallback; any other
    // error is final.
    if (errno != EINVAL)
        return fail(error);
    // A network file system without RENAME_NOREPLACE: look first. Between the look and the
    // rename another writer could put something there, which the rename would replace;
    // callers rename into folders of their own that nobody else writes to.
    struct stat there
    {
    };
    // Any entry under that name, a dangling link too, counts as taken; if fstatat fails for any
    // reason the rename goes ahead.
    if (::fstatat(fdOf(toDirectory), to.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0)
        return fail(error, EEXIST);
    return ::renameat(fdOf(fromDirectory), from.constData(), fdOf(toDirectory), to.constData()) == 0
           || fail(error);
}

// Makes new or renamed entries in the directory durable; a failure is not reported.
void SyncDirectory(const File &directory)
{
    ::fsync(fdOf(directory));
}

QByteArray RealPath(const QByteArray &path)
{
    // realpath resolves links, . and .. and needs every part to exist; any failure gives an empty
    // array.
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : QByteArray();
}

QByteArray ComparablePath(QByteArray path)
{
    return path;
}

QByteArrayList SystemProgramDirectories()
{
    return {"/bin",
            "/sbin",
            "/usr/bin",
            "/usr/sbin",
            "/usr/games",
            "/usr/local/bin",
            "/usr/local/sbin",
            "/usr/local/games",
            "/usr/libexec",
            "/usr/local/libexec",
            "/usr/lib",
            "/usr/share"};
}

QByteArrayList SystemProgramTrees()
{
    return {"/usr/lib", "/usr/libexec", "/usr/share"};
}

QByteArray SystemConfigDirectory()
{
    return QByteArrayLiteral("/etc/www-server/");
}

QString UserConfigDirectoryText()
{
    // Text for showing to a person: the tilde is left as written, not expanded.
    return QStringLiteral("~/.config/www-server/");
}

bool IsPlainName(QByteArrayView name)
{
    return IsPlainPosixName(name);
}

} // namespace www::os
