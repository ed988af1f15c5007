// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QString>

namespace www {

// The folders of the server names directly below the web root: what they hold, and moving
// one to another name. A folder is named by one name below root, never by a path; every
// look and the move go through a descriptor of root and do not follow symbolic links.

enum class FolderContent {
    Missing,   // no entry of that name (or root cannot be opened)
    Empty,     // a directory with nothing in it
    NoPages,   // a directory with entries, none of them a page
    Pages,     // a directory that holds a page somewhere below it
    NotFolder, // something else: a file, a symbolic link, a name that cannot be one
};

// What the folder name below root holds. A page is a regular file whose name ends in
// ".txt" in any letter case, at most kMaxDepth folders down; the look stops at the first
// one and after kMaxEntries entries (then counted as NoPages).
FolderContent ContentOfFolder(const QByteArray &root, const QByteArray &name);
inline constexpr int kFolderMaxDepth = 16;
inline constexpr int kFolderMaxEntries = 20000;

// Moves the folder from below root to the name to, in one rename that never replaces
// anything (RENAME_NOREPLACE): an empty folder to is removed first, and made again when
// the rename then fails; any other entry to stops the move. On failure returns false and
// sets *error to "Die Seiten lassen sich nicht von <from> nach <to> verschieben: <why>".
bool MoveFolderBelow(const QByteArray &root, const QByteArray &from, const QByteArray &to,
                     QString *error);

} // namespace www
