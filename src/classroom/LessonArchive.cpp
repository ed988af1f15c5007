// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "classroom/LessonArchive.h"

#include "os/File.h"
#include "os/NameRules.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "text/AsciiCase.h"
#include "text/Cp1252.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QStringList>

#include <algorithm>

namespace www {

namespace {

// Section names are compared with this name ignoring ASCII case in isFolderName, so a section
// called "archiv" is never moved into the archive folder itself.
constexpr char kArchiveFolder[] = "Archiv";
constexpr char kIniName[] = "www.ini";
constexpr char kContentsName[] = "Inhalt.txt";
// Bounds the suffix search of the archive folder name: base, then "_2" up to "_1000"; once "_1000"
// also exists, the Exists failure is reported.
constexpr int kMaxSameMinute = 1000;

QString errorText(const os::SystemError &error)
{
    return error.text();
}

QString shown(const QByteArray &path)
{
    return fromCp1252(path);
}

// Only space and tab count as blanks before a '[' header; other whitespace makes the line an
// ordinary line.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A part of www.ini: what stands before the first section, or one section from its
// header line to the next header, line ends included.
struct IniPart
{
    bool isSection = false;
    QByteArray name;
    QByteArray text;
};

// Splits the text at its section headers, by the rule IniFile reads them with: a line
// whose first non-blank character is '[' and that has a ']' after it; the name runs up
// to the last ']'. Lines end with LF (a CR before it is part of the line end).
QList<IniPart> splitSections(const QByteArray &text)
{
    // Starts with one non-section part so that lines before the first header have a place; parts
    // is therefore never empty and back() below is always valid.
    QList<IniPart> parts {IniPart {}};
    for (qsizetype pos = 0; pos < text.size();) {
        // A last line without LF ends at the end of the text; otherwise the LF belongs to the
        // line's bytes, and a CR before it is dropped only from the content tested for a header.
        const qsizetype newline = text.indexOf('\n', pos);
        const qsizetype end = newline < 0 ? text.size() : newline + 1;
        qsizetype contentEnd = newline < 0 ? end : newline;
        if (contentEnd > pos && text[contentEnd - 1] == '\r')
            --contentEnd;
        const QByteArrayView line = QByteArrayView(text).sliced(pos, contentEnd - pos);
        qsizetype first = 0;
        while (first < line.size() && isBlank(line[first]))
            ++first;
        const qsizetype close = line.lastIndexOf(']');
        if (first < line.size() && line[first] == '[' && close > first) {
            IniPart section;
            section.isSection = true;
            section.name = line.sliced(first + 1, close - first - 1).toByteArray();
            parts.append(section);
        }
        // Every line, header included, goes to the newest part, so a section's text begins with
        // its header line, and joining all parts gives back the input byte for byte.
        parts.back().text.append(text.constData() + pos, end - pos);
        pos = end;
    }
    return parts;
}

bool isCommon(const IniPart &part)
{
    return part.isSection && EqualsIgnoringAsciiCase(part.name, "common");
}

// A section name that names one folder directly in the configuration directory.
bool isFolderName(const QByteArray &name)
{
    // Letter case aside: on Windows "archiv" is the archive folder itself.
    return os::IsPlainName(name) && !EqualsIgnoringAsciiCase(name, kArchiveFolder)
           && !EqualsIgnoringAsciiCase(name, kIniName);
}

// The key of a "key=value" line, without blanks around it; empty for any other line.
QByteArrayView keyOfLine(QByteArrayView line)
{
    // equals <= 0 rejects both lines without '=' and lines starting with it, since neither has a
    // key.
    const qsizetype equals = line.indexOf('=');
    if (equals <= 0)
        return {};
    QByteArrayView key = line.first(equals).trimmed();
    // A key starting with ';' is a comment line, so "; Domain=x" keeps nothing.
    if (key.startsWith(';'))
        return {};
    return key;
}

// The section as www.ini keeps it for the next lesson: its header line and the lines of
// the keys kept, byte for byte, each ending with a line end; empty when none of them is
// there. *hasName and *hasSeat say which were.
QByteArray keptSection(const IniPart &part, bool name, bool seat, bool *hasName, bool *hasSeat)
{
    *hasName = false;
    *hasSeat = false;
    // Walks the section line by line like splitSections; line keeps its own line end, so kept
    // lines stay byte for byte.
    QByteArray kept;
    for (qsizetype pos = 0; pos < part.text.size();) {
        const qsizetype newline = part.text.indexOf('\n', pos);
        const qsizetype end = newline < 0 ? part.text.size() : newline + 1;
        const QByteArrayView line = QByteArrayView(part.text).sliced(pos, end - pos);
        // Trimming the whole line also strips the CR LF, so the key test sees only the key.
        const QByteArrayView key = keyOfLine(line.trimmed());
        const bool isName = name && EqualsIgnoringAsciiCase(key, "Domain");
        const bool isSeat = seat && EqualsIgnoringAsciiCase(key, "Platz");
        // pos == 0 is the header line, which splitSections always puts first in a section's text.
        if (pos == 0 || isName || isSeat) {
            kept.append(line.data(), line.size());
            // A last line without LF gets CR LF, so the next section appended after it starts on
            // its own line.
            if (!kept.endsWith('\n'))
                kept.append("\r\n");
        }
        *hasName = *hasName || isName;
        *hasSeat = *hasSeat || isSeat;
        pos = end;
    }
    return *hasName || *hasSeat ? kept : QByteArray();
}

bool containsIgnoringCase(const QList<QByteArray> &names, const QByteArray &name)
{
    for (const QByteArray &n : names) {
        if (EqualsIgnoringAsciiCase(n, name))
            return true;
    }
    return false;
}

} // namespace

MachineKind KindOfProgram(QByteArrayView program)
{
    // Exact, case-sensitive program names; anything else counts as not heard.
    if (program == "www-serverd")
        return MachineKind::Headless;
    if (program == "www-server")
        return MachineKind::Desktop;
    return MachineKind::NotHeard;
}

LessonKeep DefaultLessonKeep(const QByteArray &address, MachineKind kind)
{
    // Seat always kept; the name kept for every kind except Desktop.
    return {address, kind != MachineKind::Desktop, true};
}

QByteArray LessonArchiveName(const QDateTime &when)
{
    // Only minutes are in the name, so two archives in the same minute collide; ArchiveLesson then
    // adds a suffix.
    return when.toString(QStringLiteral("yyyy-MM-dd_HH-mm")).toLatin1();
}

QByteArray LessonArchiveContents(const QDateTime &when, const QByteArray &archivedIni,
                                 const QList<std::pair<QByteArray, QByteArrayList>> &pagesByFolder)
{
    QString text = QStringLiteral("Archiv der Stunde bis %1\n\n")
                       .arg(when.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    text += QStringLiteral(
        "Hier liegen die Rechner aus www.ini, wie sie am Ende der Stunde standen (www.ini in "
        "diesem Ordner), und die Seiten, die sie mit „Konfiguration speichern“ ins "
        "Konfigurationsverzeichnis kopiert hatten, je Rechner in einem Ordner seiner "
        "Adresse.\n\n");
    // An IniFile with an empty path, filled from the archived text, so the sections are read
    // without touching a file.
    IniFile ini(QByteArray {});
    ini.setContents(archivedIni);
    for (const QByteArray &section : ini.sectionNames()) {
        // Trimmed so it matches the pagesByFolder keys, which are also trimmed folder names.
        const QByteArray address = section.trimmed();
        const QByteArray name = ini.readString(section, "Domain", QByteArray());
        const QByteArray seat = ini.readString(section, "Platz", QByteArray());
        QStringList about;
        if (!name.isEmpty())
            about << fromCp1252(name);
        if (!seat.isEmpty())
            about << QStringLiteral("Platz: ") + fromCp1252(seat);
        text += fromCp1252(address)
                + (about.isEmpty() ? QString()
                                   : QStringLiteral(" (") + about.join(QStringLiteral("; "))
                                         + QLatin1Char(')'));
        const auto folder = std::find_if(pagesByFolder.begin(), pagesByFolder.end(),
                                         [&](const auto &entry) { return entry.first == address; });
        // Covers both a machine whose folder was not moved and one whose folder held no files.
        if (folder == pagesByFolder.end() || folder->second.isEmpty()) {
            text += QStringLiteral(": keine Seite kopiert\n");
            continue;
        }
        const QByteArrayList &pages = folder->second;
        text += pages.size() == 1 ? QStringLiteral(": 1 Seite\n")
                                  : QStringLiteral(": %1 Seiten\n").arg(pages.size());
        // With 250 pages, the first 200 are listed and a line says 50 more.
        for (qsizetype i = 0; i < pages.size() && i < MaxListedPages; ++i)
            text +=
                QStringLiteral("    ") + fromCp1252(address + '/' + pages[i]) + QLatin1Char('\n');
        if (pages.size() > MaxListedPages)
            text += QStringLiteral("    … und %1 weitere\n").arg(pages.size() - MaxListedPages);
    }
    text += QStringLiteral(
        "\nSeiten, die nie mit „Konfiguration speichern“ kopiert wurden, sind nicht hier: Sie "
        "liegen noch auf den Rechnern der Schüler, in deren Ordner www-files.\n");
    // The text is built with LF only, so replacing every LF gives CR LF without doubled CRs.
    return toCp1252(text).replace("\n", "\r\n");
}

bool ArchiveLesson(const QByteArray &configDir, const QDateTime &when,
                   const QList<LessonKeep> &keep, LessonArchiveResult *result, QString *error)
{
    LessonArchiveResult local;
    // done is the caller's result or a local one; it is reset and then filled step by step, so
    // after a failure it shows how far the work got.
    LessonArchiveResult &done = result ? *result : local;
    done = LessonArchiveResult();
    const QByteArray dir = configDir.endsWith('/') ? configDir : configDir + '/';
    const QByteArray iniPath = dir + kIniName;

    const auto edit = [&](IniFile &ini, QString *editError) -> IniEdit {
        const auto fail = [&](const QString &text) {
            if (editError)
                *editError = text;
            return IniEdit::Fail;
        };

        const QByteArray original = ini.contents();
        QByteArray kept;
        QByteArray archived;
        QByteArray carried; // of each machine, what the next lesson keeps
        QList<QByteArray> machines;
        QByteArrayList namesKept;
        QByteArrayList seatsKept;
        for (const IniPart &part : splitSections(original)) {
            // The text before the first header and [common] stay; every other section goes to the
            // archive text.
            if (!part.isSection || isCommon(part)) {
                kept += part.text;
                continue;
            }
            archived += part.text;
            // Names are deduplicated exactly, but the text of a repeated section is still archived
            // each time.
            if (!machines.contains(part.name))
                machines.append(part.name);
            // Trimmed to match LessonKeep::address; a machine without a matching rule keeps
            // nothing.
            const QByteArray address = part.name.trimmed();
            const auto rule = std::find_if(keep.begin(), keep.end(), [&](const LessonKeep &k) {
                return k.address == address;
            });
            if (rule == keep.end())
                continue;
            bool hasName = false;
            bool hasSeat = false;
            carried += keptSection(part, rule->keepName, rule->keepSeat, &hasName, &hasSeat);
            if (hasName && !namesKept.contains(address))
                namesKept.append(address);
            if (hasSeat && !seatsKept.contains(address))
                seatsKept.append(address);
        }
        if (machines.isEmpty())
            return IniEdit::Keep;
        // Without this, the first carried header would be glued onto kept's last line when kept
        // does not end with a line end.
        if (!carried.isEmpty() && !kept.isEmpty() && !kept.endsWith('\n'))
            kept += "\r\n";

        // The split must agree with the reader: every section it sees is on the side it
        // belongs to, and nothing else.
        IniFile keptIni(iniPath);
        keptIni.setContents(kept);
        IniFile archivedIni(iniPath);
        archivedIni.setContents(archived);
        const QList<QByteArray> keptNames = keptIni.sectionNames();
        const QList<QByteArray> archivedNames = archivedIni.sectionNames();
        // Checks each name the reader sees in the original: "common" must land only in kept, any
        // other only in archived. A split that disagrees fails here, before anything is made on
        // disk.
        for (const QByteArray &name : ini.sectionNames()) {
            const bool common = EqualsIgnoringAsciiCase(name, "common");
            if (containsIgnoringCase(common ? keptNames : archivedNames, name) == false
                || containsIgnoringCase(common ? archivedNames : keptNames, name))
                return fail(QStringLiteral("die Abschnitte von %1 können nicht getrennt werden")
                                .arg(shown(iniPath)));
        }

        // 1. The archive folder, with the machines' sections.
        os::SystemError failure;
        os::File config;
        // Later steps work relative to this descriptor, so paths are resolved once against the
        // same directory.
        if (!os::OpenDirectory(dir, &config, &failure))
            return fail(QStringLiteral("Ordner %1 kann nicht geöffnet werden: %2")
                            .arg(shown(dir), errorText(failure)));
        const QByteArray archiveRoot = dir + kArchiveFolder;
        // Exists is accepted, because earlier lessons already made the archive folder.
        if (!os::MakeDirectoryIn(config, kArchiveFolder, &failure)
            && failure.kind != os::SystemError::Kind::Exists)
            return fail(QStringLiteral("Ordner %1 kann nicht angelegt werden: %2")
                            .arg(shown(archiveRoot), errorText(failure)));
        os::File root;
        if (!os::OpenDirectoryIn(config, kArchiveFolder, &root, &failure))
            return fail(QStringLiteral("Ordner %1 kann nicht geöffnet werden: %2")
                            .arg(shown(archiveRoot), errorText(failure)));
        const QByteArray base = LessonArchiveName(when);
        QByteArray name;
        // If base and base_2 exist, the loop makes base_3; any failure other than Exists stops at
        // once.
        for (int n = 1;; ++n) {
            name = n == 1 ? base : base + '_' + QByteArray::number(n);
            if (os::MakeDirectoryIn(root, name, &failure))
                break;
            if (failure.kind != os::SystemError::Kind::Exists || n == kMaxSameMinute)
                return fail(QStringLiteral("Ordner %1 kann nicht angelegt werden: %2")
                                .arg(shown(archiveRoot + '/' + name), errorText(failure)));
        }
        // Set once the folder exists, so a later failure still reports where the archive is.
        done.archiveDir = archiveRoot + '/' + name + '/';
        os::File lesson;
        if (!os::OpenDirectoryIn(root, name, &lesson, &failure))
            return fail(QStringLiteral("Ordner %1 kann nicht geöffnet werden: %2")
                            .arg(shown(done.archiveDir), errorText(failure)));
        {
            const QByteArray copyPath = done.archiveDir + kIniName;
            os::File copy;
            if (!os::CreateFileIn(lesson, kIniName, &copy, &failure)
                || !os::WriteAll(copy, archived.constData(), archived.size(), &failure)
                || !os::Flush(copy, &failure))
                return fail(QStringLiteral("nach %1 kann nicht geschrieben werden: %2")
                                .arg(shown(copyPath), errorText(failure)));
        }
        done.sections = machines;
        os::SyncDirectory(lesson);

        // 2. The machines' folders, by rename within the configuration directory's file
        // system; a folder already in the archive is never replaced.
        for (const QByteArray &machine : std::as_const(machines)) {
            if (!isFolderName(machine))
                continue;
            os::FileInfo info;
            if (!os::InfoIn(config, machine, &info, &failure)) {
                // A section without a folder is normal and skipped; any other lookup failure stops
                // the step.
                if (failure.kind == os::SystemError::Kind::NotFound)
                    continue;
                return fail(QStringLiteral("Ordner %1 kann nicht gelesen werden: %2")
                                .arg(shown(dir + machine), errorText(failure)));
            }
            if (info.kind != os::FileKind::Directory)
                continue;
            if (!os::RenameIn(config, machine, lesson, machine, &failure)) {
                return fail(
                    QStringLiteral("Ordner %1 kann nicht nach %2 verschoben werden: %3")
                        .arg(shown(dir + machine), shown(done.archiveDir), errorText(failure)));
            }
            done.folders.append(machine);
        }
        // Both directories are synced after the moves, so the entries removed from one and added
        // to the other are both made durable.
        os::SyncDirectory(lesson);
        os::SyncDirectory(config);

        // 3. What the archive holds, in words; then www.ini without the machines but what
        // the next lesson keeps of them, replaced in one step by UpdateIniFileLocked.
        QList<std::pair<QByteArray, QByteArrayList>> pagesByFolder;
        for (const QByteArray &folder : std::as_const(done.folders)) {
            // Lists only the folders that were actually moved, now inside the archive.
            const QString root = QFile::decodeName(done.archiveDir + folder);
            QByteArrayList pages;
            // Recursive, hidden files included, symbolic links left out.
            QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                               QDirIterator::Subdirectories);
            while (files.hasNext())
                pages.append(QFile::encodeName(files.next().mid(root.size() + 1)));
            // Sorted bytewise, so the listing does not depend on directory order.
            std::sort(pages.begin(), pages.end());
            done.pages += int(pages.size());
            pagesByFolder.append({folder.trimmed(), pages});
        }
        {
            const QByteArray contents = LessonArchiveContents(when, archived, pagesByFolder);
            const QByteArray contentsPath = done.archiveDir + kContentsName;
            os::File copy;
            if (!os::CreateFileIn(lesson, kContentsName, &copy, &failure)
                || !os::WriteAll(copy, contents.constData(), contents.size(), &failure)
                || !os::Flush(copy, &failure))
                return fail(QStringLiteral("nach %1 kann nicht geschrieben werden: %2")
                                .arg(shown(contentsPath), errorText(failure)));
        }
        done.keptNames = namesKept;
        done.keptSeats = seatsKept;
        // The common part and preamble first, then each carried machine section.
        ini.setContents(kept + carried);
        return IniEdit::Save;
    };

    // On failure, *error comes from the edit's fail() or from UpdateIniFileLocked itself.
    if (!UpdateIniFileLocked(iniPath, edit, error))
        return false;
    done.iniShortened = !done.sections.isEmpty();
    return true;
}

} // namespace www
