// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "settings/Platform.h"

#include "os/File.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace www::platform {

namespace {

QByteArray g_systemConfigDir = os::SystemConfigDirectory();

QByteArray withSeparator(QByteArray dir)
{
    if (!dir.isEmpty() && !dir.endsWith(DirSeparator()))
        dir.append(DirSeparator());
    return dir;
}

// The file named `name` in dir, whatever the letter case of its name on disk (Windows
// file names ignore case, so the suite's installers spell it either way). A file of any
// kind but a directory counts: whether it can be read is decided when it is read (a
// named pipe or a device in its place is then named as unreadable, not passed over).
QByteArray findNoCase(const QByteArray &dir, const QString &name)
{
    if (dir.isEmpty())
        return {};
    const QDir directory(QFile::decodeName(dir));
    const auto isCandidate = [](const QFileInfo &info) { return info.exists() && !info.isDir(); };
    if (isCandidate(QFileInfo(directory.filePath(name))))
        return withSeparator(dir) + QFile::encodeName(name);
    const QStringList entries =
        directory.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0
            && isCandidate(QFileInfo(directory.filePath(entry))))
            return withSeparator(dir) + QFile::encodeName(entry);
    }
    return {};
}

} // namespace

char DirSeparator()
{
    return '/';
}

QByteArray DirectoryValue(QByteArray value)
{
    value.replace('\\', '/');
    return withSeparator(value);
}

QByteArray DefaultFilesDir()
{
    QByteArray dir = QFile::encodeName(QDir::tempPath());
    while (dir.size() > 1 && dir.endsWith('/'))
        dir.chop(1);
    return dir;
}

QByteArray FindSuiteSettingsFile(const QByteArray &programDir)
{
    const QString name = QStringLiteral("Tavrix.INI");
    QByteArray found = findNoCase(programDir, name);
    if (found.isEmpty())
        found = findNoCase(g_systemConfigDir, name);
    return found;
}

QByteArray UserConfigDir()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QFile::encodeName(base) + QByteArrayLiteral("/www-server/");
}

bool IsSystemProgramDir(const QByteArray &dir)
{
    if (dir.isEmpty())
        return false;
    const QByteArray real = os::RealPath(dir);
    const auto strip = [](const QByteArray &given) {
        QByteArray path = os::ComparablePath(given);
        while (path.size() > 1 && path.endsWith('/'))
            path.chop(1);
        return path;
    };
    const QByteArray path = strip(real.isEmpty() ? dir : real);
    QByteArrayList programDirs = os::SystemProgramDirectories();
#ifdef WWW_INSTALL_BINDIR
    programDirs.append(WWW_INSTALL_BINDIR);
#endif
    for (const QByteArray &system : std::as_const(programDirs)) {
        if (path == strip(system))
            return true;
    }
    // Below the system's own trees (a program in /usr/lib/<package>/ or /usr/share/...).
    for (const QByteArray &tree : os::SystemProgramTrees()) {
        if (path.startsWith(strip(tree) + '/'))
            return true;
    }
    return false;
}

QByteArray DefaultConfigDir(const QByteArray &programDir)
{
    const QFileInfo info(QFile::decodeName(programDir));
    if (info.isDir() && info.isWritable() && !IsSystemProgramDir(programDir))
        return withSeparator(programDir);
    return UserConfigDir();
}

void PrepareConfigDirForWriting(const QByteArray &dir)
{
    const QString wanted = QDir::cleanPath(QFile::decodeName(dir));
    const QString user = QDir::cleanPath(QFile::decodeName(UserConfigDir()));
    if (wanted == user)
        QDir().mkpath(user);
}

QByteArray SystemConfigDir()
{
    return g_systemConfigDir;
}

QString SystemConfigDirText()
{
    return QDir::toNativeSeparators(QFile::decodeName(os::SystemConfigDirectory()));
}

QString UserConfigDirText()
{
    return os::UserConfigDirectoryText();
}

void SetSystemConfigDir(const QByteArray &dir)
{
    g_systemConfigDir = dir;
}

} // namespace www::platform
