// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "pages/ServerFolders.h"

#include "os/UniqueFd.h"
#include "pages/PosixPath.h"
#include "text/AsciiCase.h"
#include "text/Cp1252.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace www {

namespace {

// A single name below a folder: no separator, not "." or "..", no NUL.
bool isOneName(const QByteArray &name)
{
    // An empty name, "." and ".." would name the root or its parent, and a '/' would reach more
    // than one level down. Each is refused before any system call.
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/')
           && !name.contains('\0');
}

bool isPageName(QByteArrayView name)
{
    // Only the last four bytes are compared, so "a.TXT" and ".txt" alone both count, while the
    // 3-byte "txt" does not.
    return name.size() >= 4 && EqualsIgnoringAsciiCase(name.last(4), ".txt");
}

UniqueFd openFolder(int parent, const char *name)
{
    // O_NOFOLLOW makes openat fail on a symbolic link. A link that replaced a directory after
    // fstatat looked at it is therefore not entered, and the caller gets an invalid descriptor.
    return UniqueFd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// A listing of the directory dir from its start. The duplicate shares dir's position,
// which an earlier listing may have moved.
DIR *listFromStart(int dir)
{
    // fdopendir takes over the duplicate and closedir later closes it, so the caller's descriptor
    // stays open.
    const int copy = ::dup(dir);
    if (copy < 0)
        return nullptr;
    DIR *listing = ::fdopendir(copy);
    if (!listing) {
        ::close(copy);
        return nullptr;
    }
    ::rewinddir(listing);
    return listing;
}

// Counts the entries of the directory dir into *entries; true at the first page.
bool holdsPage(int dir, int depth, int *entries)
{
    // The walk is depth-first: a subfolder is searched as soon as it is met. *entries is shared by
    // every level, so the limit bounds the whole walk, not each folder.
    DIR *listing = listFromStart(dir);
    if (!listing)
        return false;
    bool found = false;
    // Reaching kFolderMaxEntries ends the walk with false. ContentOfFolder then reports NoPages
    // even if a page lies beyond the limit.
    while (!found && *entries < kFolderMaxEntries) {
        const dirent *entry = ::readdir(listing);
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // "." and ".." are not counted, but every other entry is, even one whose fstatat then
        // fails.
        ++*entries;
        struct stat info;
        // AT_SYMLINK_NOFOLLOW reports a link as a link, so neither S_ISREG nor S_ISDIR holds and
        // links are skipped.
        if (::fstatat(dir, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(info.st_mode) && isPageName(name)) {
            found = true;
        } else if (S_ISDIR(info.st_mode) && depth < kFolderMaxDepth) {
            const UniqueFd sub = openFolder(dir, entry->d_name);
            // A true result ends this loop at its next test, so the first page found stops the
            // walk at every level.
            found = sub.valid() && holdsPage(sub.get(), depth + 1, entries);
        }
    }
    ::closedir(listing);
    return found;
}

bool isEmptyFolder(int dir)
{
    // If the folder cannot be listed, this returns false. holdsPage then fails the same way, and
    // the result is NoPages.
    DIR *listing = listFromStart(dir);
    if (!listing)
        return false;
    bool empty = true;
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    ::closedir(listing);
    return empty;
}

} // namespace

FolderContent ContentOfFolder(const QByteArray &root, const QByteArray &name)
{
    if (!isOneName(name))
        return FolderContent::NotFolder;
    // Only root itself is opened without O_NOFOLLOW, so a link given as the root path is followed;
    // names below it are not.
    const UniqueFd top(::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.valid())
        return FolderContent::Missing;
    struct stat info;
    // Any fstatat failure counts as Missing, not only a missing entry.
    if (::fstatat(top.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return FolderContent::Missing;
    if (!S_ISDIR(info.st_mode))
        return FolderContent::NotFolder;
    const UniqueFd folder = openFolder(top.get(), name.constData());
    if (!folder.valid())
        return FolderContent::NotFolder;
    // This test comes first because holdsPage also returns false for an empty folder, which would
    // make it look like NoPages.
    if (isEmptyFolder(folder.get()))
        return FolderContent::Empty;
    int entries = 0;
    return holdsPage(folder.get(), 1, &entries) ? FolderContent::Pages : FolderContent::NoPages;
}

bool MoveFolderBelow(const QByteArray &root, const QByteArray &from, const QByteArray &to,
                     QString *error)
{
    // fail writes the message only when error is non-null and always returns false, so each
    // failure is one return statement.
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Die Seiten lassen sich nicht von ") + fromCp1252(from)
                     + QStringLiteral(" nach ") + fromCp1252(to) + QStringLiteral(" verschieben: ")
                     + why;
        return false;
    };
    if (!isOneName(from) || !isOneName(to))
        return fail(QStringLiteral("Das ist kein Ordnername"));
    const UniqueFd top(::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.valid())
        return fail(posix::errorText(errno));
    // An empty folder of the new name (made by the save dialog's question) gives way; the
    // kernel removes only an empty one, whatever came into it since it was looked at.
    bool removedEmpty = false;
    // AT_REMOVEDIR removes to only if it is an empty directory. ENOENT and any error other than
    // the three below fall through to the rename, which reports them.
    if (::unlinkat(top.get(), to.constData(), AT_REMOVEDIR) == 0) {
        removedEmpty = true;
    } else if (errno == ENOTEMPTY || errno == EEXIST || errno == ENOTDIR) {
        return fail(QStringLiteral("Im Ordner ") + fromCp1252(to)
                    + QStringLiteral(" liegt schon etwas"));
    }
    // RENAME_NOREPLACE makes the kernel refuse if something named to appeared between the removal
    // and the rename, so it is never overwritten.
    if (::renameat2(top.get(), from.constData(), top.get(), to.constData(), RENAME_NOREPLACE)
        == 0) {
        posix::syncDirectoryOf(posix::joinPath(root, to));
        return true;
    }
    // errno is saved before mkdirat can overwrite it.
    const int why = errno;
    if (removedEmpty)
        ::mkdirat(top.get(), to.constData(), 0777);
    if (why == EEXIST || why == ENOTEMPTY)
        return fail(QStringLiteral("Im Ordner ") + fromCp1252(to)
                    + QStringLiteral(" liegt schon etwas"));
    return fail(posix::errorText(why));
}

} // namespace www
