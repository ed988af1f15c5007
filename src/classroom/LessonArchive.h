// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QString>

namespace www {

// What ArchiveLesson did, also when it failed half way.
struct LessonArchiveResult
{
    QByteArray archiveDir;     // <configDir>Archiv/<when>/, empty when none was made
    QByteArrayList sections;   // the sections written to the archive's www.ini
    QByteArrayList folders;    // the machine folders moved into the archive
    bool iniShortened = false; // www.ini no longer holds the archived sections
};

// The name of the archive folder for a lesson ended at when: "2026-12-14_09-30".
QByteArray LessonArchiveName(const QDateTime &when);

// "Neue Stunde": moves the machines of www.ini into a new archive folder
// <configDir>Archiv/<LessonArchiveName(when)>/ (with "_2", "_3", ... when that name is
// taken, so an archive is never overwritten). Every section but "common" is a machine;
// [common], and whatever stands before the first section, stay in www.ini byte for byte.
//
// All under the lock of every write of www.ini (UpdateIniFileLocked), in an order that
// loses nothing when a step fails:
//   1. the archive folder is made and a www.ini written into it with the machines'
//      sections, as they stand in the file;
//   2. each machine's folder <configDir><section name>/ is moved into the archive folder
//      by a rename in the same file system (a section without a folder, a name that is no
//      single folder name, and anything that is no directory are left where they are);
//   3. www.ini is replaced, in one step, by the text without the machines' sections.
// On a failure it stops: *error names the step's path and the system's text, and what is
// already in the archive stays there; nothing is deleted, www.ini keeps every section
// until step 3. The archive folder and the machine folders are reached through
// descriptors of the configuration directory, and a symbolic link named Archiv is not
// followed. Without machine sections nothing is made and true is returned.
bool ArchiveLesson(const QByteArray &configDir, const QDateTime &when, LessonArchiveResult *result,
                   QString *error);

} // namespace www
