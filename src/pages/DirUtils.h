// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QString>

namespace www {

// True exactly when path names a directory (a symbolic link to one counts). A trailing
// '/' is allowed. A missing path, a plain file, an empty path or any failure gives false.
bool DirExists(const QByteArray &path);

// What ForceDirectories did. Callers ignore Failed (the following dialog or copy
// reports its own trouble), but Raised ends the command with the error text.
enum class ForceResult {
    Success, // the directory exists now, or the path was one that is left alone
    Failed,  // a directory could not be created; nothing is reported
    Raised,  // the parent chain ran into an empty path; *error is set
};

// Creates path and every missing parent, with '/' as the separator, step by step:
//  1. an empty path is Raised with "Das Verzeichnis kann nicht erstellt werden";
//  2. one trailing '/' is dropped (only one);
//  3. what is left shorter than 3 characters, an existing directory, or still ending
//     in '/' gives Success and nothing is created;
//  4. otherwise the parent (everything up to and including the last '/', empty when
//     there is none) is forced first by the same steps, and only when that gives
//     Success is the directory itself created; a Raised parent passes Raised on.
//
// On Linux this means: an absolute path never raises (its chain ends at "/", which step 2
// turns into "", a short path). A relative path raises when its first folder is missing
// and at least 3 characters long, since the chain then reaches "" at step 1 — the same
// rule as for a relative path on the original platform. A missing first folder of 1 or
// 2 characters ("ab/cd") counts as present at step 3, so creating the next level fails
// and the result is Failed. Short paths such as "/a" or "ab" are never created. A colon
// is an ordinary character here; no drive letters exist.
ForceResult ForceDirectories(const QByteArray &path, QString *error);

} // namespace www
