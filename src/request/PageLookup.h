// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "os/UniqueFd.h"

#include <QByteArray>
#include <QString>

namespace www {

// How a page is found below the web root.
//
// Each '\' of mappedPath stands for '/'. Empty components and "." are skipped, ".."
// goes up one level on the text; a path that would leave webRoot is missing, and so is
// one with a NUL byte. Names are matched exactly first, otherwise without regard to
// ASCII letter case (of several such names the first in byte order). Only a regular
// file counts.
//
// Everything is opened relative to a descriptor of the web root, or of a directory
// reached from it by descriptor, and never by a path again after a check: what was found
// is what is read, whatever is renamed or relinked meanwhile. A symbolic link below the
// web root works while it leads to a place inside it: a relative link is followed step by
// step from the directory it lies in (its ".." never above the web root), an absolute
// one when it names a path below the web root's real path (followed from the web root's
// descriptor). A link that leads outside, even on its way back in, is missing. The
// kernel's openat2() with RESOLVE_BENEATH does this in one call; where it refuses or is
// missing, a walk of one openat(O_NOFOLLOW) per component decides.

// The file that mappedPath names below webRoot, as the web root's real path followed by
// the names as found; empty when the page is missing. Takes the descriptor walk always,
// so tests can hold ReadPage's shortcut against it. Never opens the file for reading.
QByteArray ResolvePagePath(const QByteArray &webRoot, const QByteArray &mappedPath);

// Reads a whole file by its path, opened read-only. On failure returns false and sets
// *error to "Datei <path> kann nicht geöffnet werden". For tests and tools: pages are
// read with ReadPage.
bool ReadPageFile(const QByteArray &path, QByteArray *content, QString *error);

enum class PageRead { Read, Missing, Failed };

// Finds the page below webRoot and reads it. Missing when there is no such page; Failed
// when it exists but cannot be opened or read, with *error "Datei <path> kann nicht
// geöffnet werden", where <path> is the web root's real path and the names as found.
PageRead ReadPage(const QByteArray &webRoot, const QByteArray &mappedPath, QByteArray *content,
                  QString *error);

// Decides as ReadPage does, but only opens the page (Read: it could be opened for
// reading) and reads none of its bytes.
PageRead CheckPage(const QByteArray &webRoot, const QByteArray &mappedPath, QString *error);

// A page found and opened for reading: its descriptor, closed with the object, and its
// size when it was opened.
class OpenedPage
{
public:
    bool isOpen() const { return m_fd.valid(); }
    int fd() const { return m_fd.get(); }
    qint64 size() const { return m_size; }
    // The page's path as reports name it: the web root's real path and the names as
    // found.
    QByteArray path() const;
    // "Datei <path> kann nicht geöffnet werden", naming the page as ReadPage would, for a
    // read that fails after the page was opened.
    QString cannotReadText() const;
    void close();

private:
    friend PageRead OpenPage(const QByteArray &, const QByteArray &, OpenedPage *, QString *);
    UniqueFd m_fd;
    qint64 m_size = 0;
    QByteArray m_webRoot;
    QByteArray m_below; // the names below the web root as found, when the walk found it
};

// Decides as ReadPage does and opens the page without reading from it: *page holds it
// when the result is Read.
PageRead OpenPage(const QByteArray &webRoot, const QByteArray &mappedPath, OpenedPage *page,
                  QString *error);

// Reads the page from where its descriptor stands into *content, at most
// OpenedPage::size() bytes (a page that grows meanwhile is cut there, one that shrinks
// ends early). False when a read fails.
bool ReadOpenedPage(const OpenedPage &page, QByteArray *content);

// Test seam: with false, lookups never try openat2() and always take the descriptor
// walk, as on a kernel without it. Process-wide; production code never calls it.
void SetOpenat2Enabled(bool enabled);

} // namespace www
