// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "settings/Settings.h"

#include "settings/IniFile.h"
#include "settings/Platform.h"
#include "settings/Logging.h"
#include "text/Cp1252.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QThread>

namespace www {

namespace {

// QLockFile::tryLock(timeout) doubles its pause after every miss, up to seconds; with a
// whole class saving at once a waiter would sleep through most of its time. Short,
// jittered pauses keep the queue moving.
bool acquireLock(QLockFile &lock)
{
    QDeadlineTimer deadline(SettingsLockWaitMs);
    for (;;) {
        if (lock.tryLock(0))
            return true;
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        QThread::msleep(2 + QRandomGenerator::global()->bounded(10));
    }
}

// IniFile::readInteger, with a warning when the key is there but holds no number.
qint32 readIntegerSetting(IniFile &ini, const QByteArray &section, const QByteArray &key,
                          qint32 defaultValue)
{
    const std::optional<QByteArray> text = ini.value(section, key);
    if (!text)
        return defaultValue;
    if (const std::optional<qint32> number = IniFile::parseInteger(*text))
        return *number;
    qCWarning(lcSettings).noquote()
        << QStringLiteral("%1: [%2] %3=%4 is not a number; using %5")
               .arg(QFile::decodeName(ini.path()), fromCp1252(section), fromCp1252(key),
                    fromCp1252(*text), QString::number(defaultValue));
    return defaultValue;
}

} // namespace

QByteArray FindConfigDir(const QByteArray &programDir)
{
    QByteArray dir = programDir;
    if (!dir.isEmpty() && !dir.endsWith(platform::DirSeparator()))
        dir.append(platform::DirSeparator());

    QByteArray configDir;
    const QByteArray suiteFile = platform::FindSuiteSettingsFile(dir);
    if (!suiteFile.isEmpty()) {
        IniFile suite(suiteFile);
        QString error;
        if (suite.reload(&error)) {
            configDir = platform::DirectoryValue(suite.readString("Config", "Pfad", QByteArray()));
        } else {
            qCWarning(lcSettings).noquote()
                << QStringLiteral("cannot read %1 (%2); using the default configuration "
                                  "directory")
                       .arg(QFile::decodeName(suiteFile), error);
        }
    }
    if (!configDir.isEmpty())
        return configDir;
    return platform::DefaultConfigDir(dir);
}

LoadedSettings LoadSettings(const QByteArray &iniPath, const QByteArray &localAddress)
{
    // The order of the reads is the order in which the start-up sequence fills the state.
    IniFile ini(iniPath);
    QString error;
    LoadedSettings settings;
    if (!ini.reload(&error)) {
        qCWarning(lcSettings).noquote()
            << QStringLiteral("cannot read %1 (%2); using the default settings")
                   .arg(QFile::decodeName(iniPath), error);
    }
    settings.fromFile = ini.fileState() == IniFile::FileState::Read;
    settings.port = readIntegerSetting(ini, "common", "www-port", 5080);
    settings.filesDir = platform::DirectoryValue(
        ini.readString("common", "www-files", platform::DefaultFilesDir()));
    settings.webRoot = settings.filesDir + "www" + platform::DirSeparator();
    settings.largeDisplayAtStart = readIntegerSetting(ini, "common", "Grossanzeige", 0) != 0;
    settings.domain = ini.readString(localAddress, "Domain", QByteArray());
    settings.platz = ini.readString(localAddress, "Platz", QByteArray());
    settings.delay = readIntegerSetting(ini, "common", "delay", 0);
    return settings;
}

QByteArray SettingsLockPath(const QByteArray &iniPath)
{
    return iniPath + ".lock";
}

bool UpdateIniFileLocked(const QByteArray &iniPath,
                         const std::function<IniEdit(IniFile &ini, QString *error)> &edit,
                         QString *error)
{
    const auto fail = [&] {
        if (error) {
            *error = QStringLiteral("nach ") + QFile::decodeName(iniPath)
                     + QStringLiteral(" kann nicht geschrieben werden");
        }
        return false;
    };

    const QFileInfo target(QFile::decodeName(iniPath));
    platform::PrepareConfigDirForWriting(QFile::encodeName(target.absolutePath()) + '/');
    if (!target.absoluteDir().exists())
        return fail();

    // Other machines of the class write the same file. The lock keeps the re-read, the
    // change and the replace of one save together; the replace itself is atomic, so even
    // a writer that ignores the lock (the Windows build) never sees half a file.
    QLockFile lock(QFile::decodeName(SettingsLockPath(iniPath)));
    lock.setStaleLockTime(SettingsLockStaleMs);
    if (!acquireLock(lock))
        return fail();

    IniFile ini(iniPath);
    if (!ini.reload())
        return fail(); // never replace a file we could not read: its sections would go
    // A rename would replace a read-only file as well; the user meant it not to change.
    const QFileInfo current(target.absoluteFilePath());
    if (current.exists() && !current.isWritable())
        return fail();

    switch (edit(ini, error)) {
    case IniEdit::Fail:
        return false;
    case IniEdit::Keep:
        return true;
    case IniEdit::Save:
        break;
    }
    if (!ini.updateFile())
        return fail();
    return true;
}

bool SaveServerSettings(const QByteArray &iniPath, const QByteArray &localAddress,
                        const QByteArray &domain, const QByteArray &platz, QString *error)
{
    return UpdateIniFileLocked(
        iniPath,
        [&](IniFile &ini, QString *) {
            ini.writeString(localAddress, "Domain", domain);
            ini.writeString(localAddress, "Platz", platz);
            return IniEdit::Save;
        },
        error);
}

} // namespace www
