// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "os/File.h"
#include "os/NameRules.h"

#include "Text.h"

#include <QByteArrayList>

#include <algorithm>
#include <vector>

#include <windows.h>

namespace www::os {

using windows::NarrowPath;
using windows::WidePath;

namespace {

// The system's code for a walk that reached a symbolic link (winerror.h of newer SDKs).
constexpr DWORD kStoppedOnSymlink = 681;

// Every handle is opened sharing everything: other programs of the class (an editor, the
// file server's own backup) must not be locked out by a reader.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(const File &file)
{
    return reinterpret_cast<HANDLE>(file.native());
}

SystemError::Kind kindOf(DWORD code)
{
    switch (code) {
    case ERROR_SUCCESS:
        return SystemError::Kind::None;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE:
        return SystemError::Kind::NotFound;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return SystemError::Kind::Exists;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
        return SystemError::Kind::AccessDenied;
    case ERROR_INVALID_NAME:
        return SystemError::Kind::BadName;
    case ERROR_NOT_SAME_DEVICE:
        return SystemError::Kind::CrossDevice;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case kStoppedOnSymlink:
        return SystemError::Kind::Unsupported;
    default:
        return SystemError::Kind::Other;
    }
}

bool fail(SystemError *error, DWORD code = ::GetLastError())
{
    if (error)
        *error = SystemError {kindOf(code), int(code)};
    return false;
}

bool opened(HANDLE handle, File *file, SystemError *error)
{
    if (handle == INVALID_HANDLE_VALUE)
        return fail(error);
    *file = File(reinterpret_cast<NativeHandle>(handle));
    return true;
}

HANDLE openHandle(const std::wstring &path, DWORD access, DWORD disposition, DWORD flags)
{
    // No SECURITY_ATTRIBUTES: the handle is not inherited by programs we start.
    return ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition,
                         flags | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

qint64 nsSince1970(const FILETIME &time)
{
    const quint64 ticks = (quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return qint64(ticks - 116444736000000000ULL) * 100; // 100 ns ticks since 1601
}

qint64 nsSince1970(const LARGE_INTEGER &time)
{
    return (time.QuadPart - 116444736000000000LL) * 100;
}

// The full path of an open handle, as the system's calls take it ("\\?\C:\..." or
// "\\?\UNC\server\share\..."): directories are reached by their handle's own path, so
// that a folder renamed after it was opened is still the one we mean.
bool pathOf(HANDLE handle, std::wstring *path, SystemError *error)
{
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            handle, buffer.data(), DWORD(buffer.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return fail(error);
        if (length < buffer.size()) {
            path->assign(buffer.data(), length);
            return true;
        }
        buffer.resize(length + 1);
    }
}

// The path of name in directory. A name is one plain name: a separator, a drive, a stream
// or a device name in it would lead elsewhere.
bool pathIn(const File &directory, const QByteArray &name, std::wstring *path, SystemError *error)
{
    if (!IsPlainWindowsName(name)) {
        if (error)
            *error = SystemError {SystemError::Kind::BadName, int(ERROR_INVALID_NAME)};
        return false;
    }
    if (!pathOf(handleOf(directory), path, error))
        return false;
    if (path->empty() || path->back() != L'\\')
        path->push_back(L'\\');
    path->append(WidePath(name));
    return true;
}

bool isReparsePoint(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info {};
    return ::GetFileInformationByHandle(handle, &info)
           && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool isDirectory(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info {};
    return ::GetFileInformationByHandle(handle, &info)
           && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

QByteArray withoutTrailingSeparators(QByteArray path)
{
    while (path.size() > 3 && (path.endsWith('/') || path.endsWith('\\')))
        path.chop(1);
    return path;
}

QByteArray environmentDirectory(const wchar_t *name)
{
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = ::GetEnvironmentVariableW(name, buffer, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return {};
    const QByteArray path = NarrowPath(std::wstring(buffer, length));
    const QByteArray real = RealPath(path);
    return withoutTrailingSeparators(real.isEmpty() ? path : real);
}

} // namespace

QString SystemErrorText(int code)
{
    return windows::MessageText(DWORD(code));
}

void File::close()
{
    if (m_handle != kNoHandle)
        ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    m_handle = kNoHandle;
}

bool OpenForReading(const QByteArray &path, File *file, SystemError *error)
{
    // FILE_FLAG_BACKUP_SEMANTICS (in openHandle) lets a directory open too, so that Info()
    // names it; without it Windows refuses a directory with "access denied".
    return opened(openHandle(WidePath(path), GENERIC_READ, OPEN_EXISTING, 0), file, error);
}

bool Info(const File &file, FileInfo *info, SystemError *error)
{
    const HANDLE handle = handleOf(file);
    FileInfo result;
    switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION data {};
        if (!::GetFileInformationByHandle(handle, &data))
            return fail(error);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            result.kind = FileKind::Link;
        else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            result.kind = FileKind::Directory;
        else
            result.kind = FileKind::Regular;
        result.size = qint64((quint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
        result.id = FileId {data.dwVolumeSerialNumber,
                            (quint64(data.nFileIndexHigh) << 32) | data.nFileIndexLow};
        result.modifiedNs = nsSince1970(data.ftLastWriteTime);
        FILE_BASIC_INFO basic {};
        result.changedNs =
            ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)
                ? nsSince1970(basic.ChangeTime)
                : result.modifiedNs;
        break;
    }
    case FILE_TYPE_CHAR:
        result.kind = FileKind::Device;
        break;
    case FILE_TYPE_PIPE:
        result.kind = FileKind::Pipe;
        break;
    default:
        if (::GetLastError() != NO_ERROR)
            return fail(error);
        result.kind = FileKind::Other;
        break;
    }
    *info = result;
    return true;
}

bool InfoOfPath(const QByteArray &path, FileInfo *info, SystemError *error)
{
    File file;
    if (!opened(openHandle(WidePath(path), FILE_READ_ATTRIBUTES, OPEN_EXISTING, 0), &file, error))
        return false;
    return Info(file, info, error);
}

bool Read(const File &file, char *data, qint64 size, qint64 *got, SystemError *error)
{
    DWORD n = 0;
    const DWORD wanted = DWORD(std::min<qint64>(size, 1 << 30));
    if (!::ReadFile(handleOf(file), data, wanted, &n, nullptr)) {
        const DWORD code = ::GetLastError();
        // The writer of a pipe has closed it: its end, as on POSIX systems.
        if (code != ERROR_BROKEN_PIPE && code != ERROR_HANDLE_EOF)
            return fail(error, code);
        n = 0;
    }
    *got = qint64(n);
    return true;
}

bool WriteAll(const File &file, const char *data, qint64 size, SystemError *error)
{
    while (size > 0) {
        DWORD n = 0;
        if (!::WriteFile(handleOf(file), data, DWORD(std::min<qint64>(size, 1 << 30)), &n, nullptr))
            return fail(error);
        if (n == 0)
            return fail(error, ERROR_DISK_FULL);
        data += n;
        size -= qint64(n);
    }
    return true;
}

bool Flush(const File &file, SystemError *error)
{
    return ::FlushFileBuffers(handleOf(file)) || fail(error);
}

bool OpenDirectory(const QByteArray &path, File *directory, SystemError *error)
{
    File opened_;
    if (!opened(openHandle(WidePath(path), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                           OPEN_EXISTING, 0),
                &opened_, error))
        return false;
    if (!isDirectory(handleOf(opened_)))
        return fail(error, ERROR_DIRECTORY);
    *directory = std::move(opened_);
    return true;
}

bool OpenDirectoryIn(const File &directory, const QByteArray &name, File *result,
                     SystemError *error)
{
    std::wstring path;
    if (!pathIn(directory, name, &path, error))
        return false;
    File opened_;
    if (!opened(openHandle(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT),
                &opened_, error))
        return false;
    // A symbolic link, a junction or a mount point leads out of the folder: not followed.
    if (isReparsePoint(handleOf(opened_)))
        return fail(error, kStoppedOnSymlink);
    if (!isDirectory(handleOf(opened_)))
        return fail(error, ERROR_DIRECTORY);
    *result = std::move(opened_);
    return true;
}

bool MakeDirectoryIn(const File &directory, const QByteArray &name, SystemError *error)
{
    std::wstring path;
    if (!pathIn(directory, name, &path, error))
        return false;
    return ::CreateDirectoryW(path.c_str(), nullptr) || fail(error);
}

bool CreateFileIn(const File &directory, const QByteArray &name, File *created, SystemError *error)
{
    std::wstring path;
    if (!pathIn(directory, name, &path, error))
        return false;
    // CREATE_NEW fails on any name that is taken, a link included: nothing is followed.
    return opened(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
                  created, error);
}

bool InfoIn(const File &directory, const QByteArray &name, FileInfo *info, SystemError *error)
{
    std::wstring path;
    if (!pathIn(directory, name, &path, error))
        return false;
    File file;
    if (!opened(openHandle(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT),
                &file, error))
        return false;
    return Info(file, info, error);
}

bool RenameIn(const File &fromDirectory, const QByteArray &from, const File &toDirectory,
              const QByteArray &to, SystemError *error)
{
    std::wstring source;
    std::wstring target;
    if (!pathIn(fromDirectory, from, &source, error) || !pathIn(toDirectory, to, &target, error))
        return false;
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a name that is taken, in one step
    // of the file system; without MOVEFILE_COPY_ALLOWED it never copies between volumes.
    return ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) || fail(error);
}

void SyncDirectory(const File &)
{
    // Windows keeps a directory's entries with the file system's own journal.
}

QByteArray RealPath(const QByteArray &path)
{
    File file;
    if (!opened(openHandle(WidePath(path), FILE_READ_ATTRIBUTES, OPEN_EXISTING, 0), &file, nullptr))
        return {};
    std::wstring real;
    if (!pathOf(handleOf(file), &real, nullptr))
        return {};
    return NarrowPath(real);
}

QByteArray ComparablePath(QByteArray path)
{
    path.replace('\\', '/');
    for (char &c : path) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return path;
}

QByteArrayList SystemProgramDirectories()
{
    QByteArrayList directories;
    for (const wchar_t *name :
         {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432", L"SystemRoot"}) {
        const QByteArray directory = environmentDirectory(name);
        if (!directory.isEmpty() && !directories.contains(directory))
            directories.append(directory);
    }
    return directories;
}

QByteArrayList SystemProgramTrees()
{
    // Everything below Program Files and Windows is the system's: programs installed there
    // keep their settings elsewhere.
    return SystemProgramDirectories();
}

QByteArray SystemConfigDirectory()
{
    const QByteArray data = environmentDirectory(L"ProgramData");
    return data.isEmpty() ? QByteArray() : data + "/www-server/";
}

QString UserConfigDirectoryText()
{
    return QStringLiteral("%LOCALAPPDATA%\\www-server\\");
}

bool IsPlainName(QByteArrayView name)
{
    return IsPlainWindowsName(name);
}

} // namespace www::os
