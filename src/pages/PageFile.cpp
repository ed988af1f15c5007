// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "pages/PageFile.h"

#include "os/UniqueFd.h"
#include "pages/PosixPath.h"
#include "text/Cp1252.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace www {

namespace {

QString cannotCreate(const QByteArray &path)
{
    return QStringLiteral("Datei %1 kann nicht erstellt werden").arg(posix::displayPath(path));
}

QString streamWriteError()
{
    return QStringLiteral("Stream-Write-Fehler");
}

QString capacityExceeded()
{
    return QStringLiteral("Text überschreitet Memo-Kapazität");
}

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

// Writes into an existing non-regular file (a device, a pipe): no temporary file can
// stand in for it.
bool writeInPlace(const QByteArray &path, const QByteArray &text, QString *error)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        setError(error, cannotCreate(path));
        return false;
    }
    UniqueFd guard(fd);
    if (!posix::writeAll(fd, text.constData(), text.size())) {
        setError(error, streamWriteError());
        return false;
    }
    if (::close(guard.release()) != 0) {
        setError(error, streamWriteError());
        return false;
    }
    return true;
}

} // namespace

QByteArray NormalizeLineBreaks(const QByteArray &fileBytes)
{
    QByteArray out;
    out.reserve(fileBytes.size() + fileBytes.size() / 16 + 2);
    const qsizetype n = fileBytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = fileBytes.at(i);
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < n && fileBytes.at(i + 1) == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

bool LoadPageFile(const QByteArray &path, QByteArray *text, QString *error)
{
    const QByteArray kpath = posix::kernelPath(path);
    if (kpath.isEmpty()) {
        setError(error, posix::cannotOpenText(path));
        return false;
    }
    // O_NONBLOCK: opening a FIFO must not hang the program; it is refused below anyway.
    const int fd = ::open(kpath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        setError(error, posix::cannotOpenText(path));
        return false;
    }
    UniqueFd guard(fd);
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setError(error, posix::cannotOpenText(path));
        return false;
    }
    if (st.st_size > PageMemoCapacity) {
        setError(error, capacityExceeded());
        return false;
    }

    // Read to the end rather than st_size bytes: the file may change while we read.
    // One byte past the capacity is enough to know that it is too big.
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size) + 1);
    qint64 used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (bytes.size() > PageMemoCapacity)
                break;
            bytes.resize(qMin<qint64>(bytes.size() * 2, PageMemoCapacity + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + used, size_t(bytes.size() - used));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            setError(error, posix::cannotOpenText(path));
            return false;
        }
        if (got == 0)
            break;
        used += got;
    }
    bytes.truncate(used);
    if (bytes.size() > PageMemoCapacity) {
        setError(error, capacityExceeded());
        return false;
    }
    QByteArray normalized = NormalizeLineBreaks(bytes);
    if (normalized.size() > PageMemoCapacity) {
        setError(error, capacityExceeded());
        return false;
    }
    *text = std::move(normalized);
    return true;
}

bool SavePageFile(const QByteArray &path, const QByteArray &text, QString *error)
{
    QByteArray target = posix::kernelPath(path);
    if (target.isEmpty() || target.endsWith('/')) {
        setError(error, cannotCreate(path));
        return false;
    }

    struct stat st
    {
    };
    bool exists = ::lstat(target.constData(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        // Write the page the link points at and keep the link; a dangling link is
        // replaced by the new page.
        const QByteArray resolved = posix::canonicalPath(target);
        if (!resolved.isEmpty()) {
            target = resolved;
            exists = ::lstat(target.constData(), &st) == 0;
        } else {
            exists = false;
        }
    }
    if (exists && S_ISDIR(st.st_mode)) {
        setError(error, cannotCreate(path));
        return false;
    }
    if (exists && !S_ISREG(st.st_mode))
        return writeInPlace(target, text, error);
    // A write-protected page stays protected: rename() only asks the folder, so ask the
    // file itself first.
    if (exists && ::access(target.constData(), W_OK) != 0) {
        setError(error, cannotCreate(path));
        return false;
    }

    QByteArray tempPath;
    const int fd = posix::createTempBeside(target, 0666, &tempPath);
    if (fd < 0) {
        setError(error, cannotCreate(path));
        return false;
    }
    UniqueFd guard(fd);
    auto discard = [&](const QString &message) {
        guard.reset();
        ::unlink(tempPath.constData());
        setError(error, message);
        return false;
    };

    if (exists) {
        // Owner first: fchown() clears set-id bits. Only root may give the file away;
        // for everybody else the owner already is ours, so a refusal changes nothing.
        [[maybe_unused]] const int ignored = ::fchown(fd, st.st_uid, st.st_gid);
        ::fchmod(fd, st.st_mode & 07777);
    }
    // ENOSPC can show up as late as fsync() or close() (NFS, quotas): all of them count
    // as a write that stopped short.
    if (!posix::writeAll(fd, text.constData(), text.size()) || ::fsync(fd) != 0)
        return discard(streamWriteError());
    if (::close(guard.release()) != 0)
        return discard(streamWriteError());
    if (::rename(tempPath.constData(), target.constData()) != 0)
        return discard(cannotCreate(path));
    posix::syncDirectoryOf(target);
    return true;
}

QByteArray EditorTextToBytes(const QString &plainText)
{
    QString text = plainText;
    text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    return NormalizeLineBreaks(toCp1252(text));
}

QString BytesToEditorText(const QByteArray &crlfBytes)
{
    QByteArray lf;
    lf.reserve(crlfBytes.size());
    const qsizetype n = crlfBytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = crlfBytes.at(i);
        if (c == '\r') {
            lf += '\n';
            if (i + 1 < n && crlfBytes.at(i + 1) == '\n')
                ++i;
        } else {
            lf += c;
        }
    }
    return fromCp1252(lf);
}

} // namespace www
