// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QString>

namespace www {

// Finds the page file that a mapped path names below webRoot.
//
// Each '\' of mappedPath stands for '/'. Empty components and "." are skipped, ".."
// goes up one level; a path that would leave webRoot, or whose file resolves outside
// webRoot through a symbolic link, is missing. A NUL byte means missing. Names are
// matched exactly first, otherwise without regard to ASCII letter case (of several
// such names the first in byte order). Only a regular file counts.
//
// Returns the file's canonical path (inside the canonical webRoot), or an empty array
// when the page is missing. Never opens the file.
QByteArray ResolvePagePath(const QByteArray &webRoot, const QByteArray &mappedPath);

// Reads a whole page file, opened read-only. On failure returns false and sets *error
// to "Datei <path> kann nicht geöffnet werden".
bool ReadPageFile(const QByteArray &path, QByteArray *content, QString *error);

enum class PageRead { Read, Missing, Failed };

// ResolvePagePath and ReadPageFile in one: finds the page below webRoot by the same
// rules and reads it. Missing when there is no such page; Failed (with *error as
// ReadPageFile sets it) when it exists but cannot be read.
PageRead ReadPage(const QByteArray &webRoot, const QByteArray &mappedPath, QByteArray *content,
                  QString *error);

} // namespace www
