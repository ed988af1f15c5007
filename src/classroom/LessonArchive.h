// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

namespace www {

// How the teacher's view knows a machine of www.ini: by the program its presence named.
enum class MachineKind {
    NotHeard, // no presence of it in this lesson (or a program of another name)
    Headless, // "www-serverd": a server without a window, nobody types at it
    Desktop,  // "www-server": the desktop program a pupil works with
};
MachineKind KindOfProgram(QByteArrayView program);

// What "Neue Stunde" keeps of one machine of www.ini in the new www.ini: its "Domain" and
// its "Platz" lines, as they stand. A machine of which nothing is kept leaves www.ini.
struct LessonKeep
{
    QByteArray address; // the section's name, as the roster has it
    bool keepName = false;
    bool keepSeat = false;
    bool operator==(const LessonKeep &) const = default;
};

// The rule "Neue Stunde" starts from, the teacher may change it machine by machine:
// - the seat always: the room does not change between lessons;
// - the name of a headless server: it serves the same pages in the next lesson, and a
//   server whose name is gone is unreachable by it;
// - the name of a machine not heard: what it is cannot be told, and keeping a name that
//   a pupil then types over loses less than losing a server's;
// - a pupil's name never: the next pupil at the machine names a server of their own.
LessonKeep DefaultLessonKeep(const QByteArray &address, MachineKind kind);

// What ArchiveLesson did, also when it failed half way.
struct LessonArchiveResult
{
    QByteArray archiveDir;     // <configDir>Archiv/<when>/, empty when none was made
    QByteArrayList sections;   // the sections written to the archive's www.ini
    QByteArrayList folders;    // the machine folders moved into the archive
    bool iniShortened = false; // www.ini no longer holds the archived sections
    QByteArrayList keptNames;  // the machines whose "Domain" stayed in www.ini
    QByteArrayList keptSeats;  // the machines whose "Platz" stayed in www.ini
    int pages = 0;             // the page files in the moved folders
};

// The text of the archive's "Inhalt.txt" (Windows-1252, CR LF): when the lesson ended,
// each machine of the archived www.ini with its name and seat and the pages its folder
// brought along (at most MaxListedPages each, then how many more), and that pages never
// copied to the configuration directory are still on the pupils' machines.
// pagesByFolder: for each moved folder, the paths of its files relative to it.
inline constexpr int MaxListedPages = 200;
QByteArray LessonArchiveContents(const QDateTime &when, const QByteArray &archivedIni,
                                 const QList<std::pair<QByteArray, QByteArrayList>> &pagesByFolder);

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
//   3. "Inhalt.txt" is written into it (LessonArchiveContents), and www.ini is replaced,
//      in one step, by the text without the machines' sections, followed by the section
//      of each machine of which keep names something (its header line and the kept
//      lines, as they stood; a machine keep does not name keeps nothing).
// On a failure it stops: *error names the step's path and the system's text, and what is
// already in the archive stays there; nothing is deleted, www.ini keeps every section
// until step 3. The archive folder and the machine folders are reached through
// descriptors of the configuration directory, and a symbolic link named Archiv is not
// followed. Without machine sections nothing is made and true is returned.
bool ArchiveLesson(const QByteArray &configDir, const QDateTime &when,
                   const QList<LessonKeep> &keep, LessonArchiveResult *result, QString *error);
// Keeping nothing: www.ini keeps [common] alone.
inline bool ArchiveLesson(const QByteArray &configDir, const QDateTime &when,
                          LessonArchiveResult *result, QString *error)
{
    return ArchiveLesson(configDir, when, {}, result, error);
}

} // namespace www
