// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "classroom/LessonArchive.h"

#include "os/UniqueFd.h"
#include "os/WriteAll.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "text/AsciiCase.h"
#include "text/Cp1252.h"

#include <QList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace www {

namespace {

constexpr char kArchiveFolder[] = "Archiv";
constexpr char kIniName[] = "www.ini";
constexpr int kMaxSameMinute = 1000;

QString errorText(int errnoValue)
{
    return QString::fromLocal8Bit(std::strerror(errnoValue));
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
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/')
           && !name.contains('\0') && name != kArchiveFolder && name != kIniName;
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
        const UniqueFd config(::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!config.valid())
            return fail(QStringLiteral("Ordner %1 kann nicht geöffnet werden: %2")
                            .arg(shown(dir), errorText(errno)));
        const QByteArray archiveRoot = dir + kArchiveFolder;
        if (::mkdirat(config.get(), kArchiveFolder, 0777) != 0 && errno != EEXIST)
            return fail(QStringLiteral("Ordner %1 kann nicht angelegt werden: %2")
                            .arg(shown(archiveRoot), errorText(errno)));
        const UniqueFd root(::openat(config.get(), kArchiveFolder,
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!root.valid())
            return fail(QStringLiteral("Ordner %1 kann nicht geöffnet werden: %2")
                            .arg(shown(archiveRoot), errorText(errno)));
        const QByteArray base = LessonArchiveName(when);
        QByteArray name;
        for (int n = 1;; ++n) {
            name = n == 1 ? base : base + '_' + QByteArray::number(n);
            if (::mkdirat(root.get(), name.constData(), 0777) == 0)
                break;
            if (errno != EEXIST || n == kMaxSameMinute)
                return fail(QStringLiteral("Ordner %1 kann nicht angelegt werden: %2")
                                .arg(shown(archiveRoot + '/' + name), errorText(errno)));
        }
        done.archiveDir = archiveRoot + '/' + name + '/';
        const UniqueFd lesson(::openat(root.get(), name.constData(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!lesson.valid())
            return fail(QStringLiteral("Ordner %1 kann nicht geöffnet werden: %2")
                            .arg(shown(done.archiveDir), errorText(errno)));
        {
            const QByteArray copyPath = done.archiveDir + kIniName;
            const UniqueFd copy(::openat(lesson.get(), kIniName,
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                         0666));
            if (!copy.valid()
                || !WriteAll(copy.get(), archived.constData(), std::size_t(archived.size()))
                || ::fsync(copy.get()) != 0)
                return fail(QStringLiteral("nach %1 kann nicht geschrieben werden: %2")
                                .arg(shown(copyPath), errorText(errno)));
        }
        done.sections = machines;
        ::fsync(lesson.get());

        // 2. The machines' folders, by rename within the configuration directory's file
        // system; a folder already in the archive is never replaced.
        for (const QByteArray &machine : std::as_const(machines)) {
            if (!isFolderName(machine))
                continue;
            struct stat st
            {
            };
            if (::fstatat(config.get(), machine.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    continue;
                return fail(QStringLiteral("Ordner %1 kann nicht gelesen werden: %2")
                                .arg(shown(dir + machine), errorText(errno)));
            }
            if (!S_ISDIR(st.st_mode))
                continue;
            int moved = ::renameat2(config.get(), machine.constData(), lesson.get(),
                                    machine.constData(), RENAME_NOREPLACE);
            if (moved != 0 && errno == EINVAL) {
                // A network file system without RENAME_NOREPLACE: the archive folder is
                // new and ours, so nothing can stand there but what we put.
                struct stat there
                {
                };
                if (::fstatat(lesson.get(), machine.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0)
                    errno = EEXIST;
                else
                    moved = ::renameat(config.get(), machine.constData(), lesson.get(),
                                       machine.constData());
            }
            if (moved != 0) {
                return fail(
                    QStringLiteral("Ordner %1 kann nicht nach %2 verschoben werden: %3")
                        .arg(shown(dir + machine), shown(done.archiveDir), errorText(errno)));
            }
            done.folders.append(machine);
        }
        ::fsync(lesson.get());
        ::fsync(config.get());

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
