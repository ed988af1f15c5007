// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "classroom/LessonArchive.h"

#include "os/File.h"
#include "os/NameRules.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "text/AsciiCase.h"
#include "text/Cp1252.h"

#include <QList>

namespace www {

namespace {

constexpr char kArchiveFolder[] = "Archiv";
constexpr char kIniName[] = "www.ini";
constexpr int kMaxSameMinute = 1000;

QString errorText(const os::SystemError &error)
{
    return error.text();
}

QString shown(const QByteArray &path)
{
    return fromCp1252(path);
}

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
    QList<IniPart> parts {IniPart {}};
    for (qsizetype pos = 0; pos < text.size();) {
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

bool containsIgnoringCase(const QList<QByteArray> &names, const QByteArray &name)
{
    for (const QByteArray &n : names) {
        if (EqualsIgnoringAsciiCase(n, name))
            return true;
    }
    return false;
}

} // namespace

QByteArray LessonArchiveName(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd_HH-mm")).toLatin1();
}

bool ArchiveLesson(const QByteArray &configDir, const QDateTime &when, LessonArchiveResult *result,
                   QString *error)
{
    LessonArchiveResult local;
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
        QList<QByteArray> machines;
        for (const IniPart &part : splitSections(original)) {
            if (!part.isSection || isCommon(part)) {
                kept += part.text;
            } else {
                archived += part.text;
                if (!machines.contains(part.name))
                    machines.append(part.name);
            }
        }
        if (machines.isEmpty())
            return IniEdit::Keep;

        // The split must agree with the reader: every section it sees is on the side it
        // belongs to, and nothing else.
        IniFile keptIni(iniPath);
        keptIni.setContents(kept);
        IniFile archivedIni(iniPath);
        archivedIni.setContents(archived);
        const QList<QByteArray> keptNames = keptIni.sectionNames();
        const QList<QByteArray> archivedNames = archivedIni.sectionNames();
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
        if (!os::OpenDirectory(dir, &config, &failure))
            return fail(QStringLiteral("Ordner %1 kann nicht geöffnet werden: %2")
                            .arg(shown(dir), errorText(failure)));
        const QByteArray archiveRoot = dir + kArchiveFolder;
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
        for (int n = 1;; ++n) {
            name = n == 1 ? base : base + '_' + QByteArray::number(n);
            if (os::MakeDirectoryIn(root, name, &failure))
                break;
            if (failure.kind != os::SystemError::Kind::Exists || n == kMaxSameMinute)
                return fail(QStringLiteral("Ordner %1 kann nicht angelegt werden: %2")
                                .arg(shown(archiveRoot + '/' + name), errorText(failure)));
        }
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
        os::SyncDirectory(lesson);
        os::SyncDirectory(config);

        // 3. www.ini without them, replaced in one step by UpdateIniFileLocked.
        ini.setContents(kept);
        return IniEdit::Save;
    };

    if (!UpdateIniFileLocked(iniPath, edit, error))
        return false;
    done.iniShortened = !done.sections.isEmpty();
    return true;
}

} // namespace www
