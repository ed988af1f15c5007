// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Small POSIX helpers for the code that reads and writes page files and trees. Paths are handed to
// the kernel byte for byte (QFile would push them through UTF-8 and lose bytes that are
// not valid UTF-8, such as a Windows-1252 umlaut in a folder name).
namespace www::posix {

// The path as the kernel takes it, or an empty array when it cannot be one (empty, or a
// NUL byte inside, which would silently cut the name short).
QByteArray kernelPath(const QByteArray &path);

// The path for a message, decoded as Windows-1252 like every other text we show.
QString displayPath(const QByteArray &path);

// The text of an errno value, for messages.
QString errorText(int errnoValue);

// "Datei <path> kann nicht geöffnet werden": a file that cannot be opened or read.
QString cannotOpenText(const QByteArray &path);

// The canonical absolute path (realpath()): no ".", "..", or symbolic links. Empty when
// the path does not resolve, with errno telling why.
QByteArray canonicalPath(const QByteArray &path);

// Directory part of a path ("." when there is none) and the last name.
QByteArray directoryOf(const QByteArray &path);
QByteArray lastNameOf(const QByteArray &path);

// a + '/' + b, without doubling a '/' that a already ends with.
QByteArray joinPath(const QByteArray &a, const QByteArray &b);

// Creates a new, empty file with a random hidden name beside `target` (same directory,
// so that rename() onto the target stays on one file system). The kernel applies the
// umask to `mode`. Returns the descriptor, or -1 with errno set; *tempPath gets the name.
int createTempBeside(const QByteArray &target, mode_t mode, QByteArray *tempPath);

// Writes all bytes, retrying after EINTR and partial writes. False with errno set when
// the write stops short (ENOSPC, EFBIG, EIO ...).
bool writeAll(int fd, const char *data, qint64 size);

// fsync() of the directory that holds path, so that a rename survives a crash.
// Best effort: some file systems refuse fsync on directories.
void syncDirectoryOf(const QByteArray &path);

} // namespace www::posix
