// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QtGlobal>

#include <cstdint>

// Files and directories in the words of the code that uses them, the same on every system
// we build for. Each system has its half of this interface (os/posix, os/windows); the
// build picks one. Every file is binary: bytes go in and out as they are, CR LF stays
// CR LF. Paths are bytes as QFile::encodeName() makes them, with '/' (Windows takes '\\'
// as well).
namespace www::os {

// A descriptor on POSIX systems, a HANDLE on Windows, in one integer type.
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

// A failed call of the system: code is what the system said (errno on POSIX systems,
// GetLastError() or a Winsock code on Windows), kind what callers decide by.
struct SystemError
{
    enum class Kind {
        None,
        NotFound,     // no such file, or a directory on the way is missing or no directory
        Exists,       // the name is taken
        AccessDenied, // no right to it
        CrossDevice,  // a rename would have to copy between file systems
        Unsupported,  // the file system cannot do it, or a link stands where it may not
        BadName,      // a name in a folder that is no plain name of this system (NameRules.h)
        Other,
    };
    Kind kind = Kind::None;
    int code = 0;

    // The system's own text for code.
    QString text() const;
};

// The system's own text for an error code of its file calls (errno, GetLastError()).
QString SystemErrorText(int code);

// An open file or directory; closes it when it goes. Moved, never copied.
class File
{
public:
    File() = default;
    explicit File(NativeHandle handle)
        : m_handle(handle)
    {
    }
    ~File() { close(); }
    File(File &&other) noexcept;
    File &operator=(File &&other) noexcept;
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    bool isOpen() const { return m_handle != kNoHandle; }
    NativeHandle native() const { return m_handle; }
    // Closes what it holds (a failing close is not reported).
    void close();
    // Gives the handle up without closing it: for a handle that is not ours to close (a
    // standard stream), or a caller that closes it itself.
    NativeHandle release()
    {
        const NativeHandle handle = m_handle;
        m_handle = kNoHandle;
        return handle;
    }

private:
    NativeHandle m_handle = kNoHandle;
};

enum class FileKind { Regular, Directory, Pipe, Device, Socket, Link, Other };

// Which file it is: equal for two names of one file, different after a replace.
struct FileId
{
    quint64 device = 0; // the file system (POSIX st_dev, Windows volume serial number)
    quint64 index = 0;  // the file in it (POSIX st_ino, Windows file index)
    bool operator==(const FileId &) const = default;
};

struct FileInfo
{
    FileKind kind = FileKind::Other;
    qint64 size = 0;
    FileId id;
    qint64 modifiedNs = 0; // last change of the contents, ns since 1970
    qint64 changedNs = 0;  // last change of the contents or the entry (POSIX ctime)
    bool operator==(const FileInfo &) const = default;
};

// Opens path to read it, following symbolic links: never becomes a controlling terminal,
// is not inherited by programs we start, and does not wait for a writer when it is a
// named pipe. A directory opens too, so that Info() can say what it is.
bool OpenForReading(const QByteArray &path, File *file, SystemError *error);

// What an open file is.
bool Info(const File &file, FileInfo *info, SystemError *error);

// What path names, following symbolic links.
bool InfoOfPath(const QByteArray &path, FileInfo *info, SystemError *error);

// Reads up to size bytes at the file's position; *got is 0 at its end. Goes on after a
// signal.
bool Read(const File &file, char *data, qint64 size, qint64 *got, SystemError *error);

// Writes all size bytes, going on after a signal and after a partial write. A write that
// takes nothing fails as a full disk would.
bool WriteAll(const File &file, const char *data, qint64 size, SystemError *error);

// Makes what was written durable (fsync, FlushFileBuffers).
bool Flush(const File &file, SystemError *error);

// The directory at path (symbolic links in it followed).
bool OpenDirectory(const QByteArray &path, File *directory, SystemError *error);

// The functions below that take a directory and a name reach the name in that directory
// only: a name that is no plain name of this system (os/NameRules.h: a separator, "..",
// on Windows a stream or a device) fails with Kind::BadName and touches nothing.

// The directory name in directory; when it is a symbolic link (a reparse point on
// Windows) nothing is opened (Kind::Unsupported).
bool OpenDirectoryIn(const File &directory, const QByteArray &name, File *opened,
                     SystemError *error);

// Makes the directory name in directory; Kind::Exists when the name is taken.
bool MakeDirectoryIn(const File &directory, const QByteArray &name, SystemError *error);

// Creates the new file name in directory for writing; Kind::Exists when the name is taken
// (a symbolic link too: it is never followed).
bool CreateFileIn(const File &directory, const QByteArray &name, File *created, SystemError *error);

// What name in directory is itself: a symbolic link (a reparse point) is Link.
bool InfoIn(const File &directory, const QByteArray &name, FileInfo *info, SystemError *error);

// Renames from in fromDirectory to to in toDirectory within one file system, never
// replacing what stands at to (Kind::Exists).
bool RenameIn(const File &fromDirectory, const QByteArray &from, const File &toDirectory,
              const QByteArray &to, SystemError *error);

// Makes the entries of a directory durable where the system asks for that (POSIX); a
// failure is not reported.
void SyncDirectory(const File &directory);

// The path with every symbolic link and "." or ".." resolved; empty when it cannot be.
QByteArray RealPath(const QByteArray &path);

// A path as the system compares paths: unchanged on POSIX systems; on Windows with '/' for
// '\\' and A-Z as a-z, so that "C:\\Program Files" and "c:/program files" are one.
QByteArray ComparablePath(QByteArray path);

// The directories the system keeps installed programs in, as real paths without a
// trailing separator, and the trees below which everything counts as such.
QByteArrayList SystemProgramDirectories();
QByteArrayList SystemProgramTrees();

// The system-wide directory for the suite settings file, ending with '/'.
QByteArray SystemConfigDirectory();

// The user's own folder for settings as help texts name it ("~/.config/www-server/",
// "%LOCALAPPDATA%\\www-server\\").
QString UserConfigDirectoryText();

} // namespace www::os
