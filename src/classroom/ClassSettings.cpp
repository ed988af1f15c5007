// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "classroom/ClassSettings.h"

#include "classroom/Logging.h"
#include "os/File.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "text/Cp1252.h"

#include <QFile>

namespace www {

namespace {

// The keys are read and written in section "common"; warnNoNumber below reports a value that
// cannot be parsed, together with the value that is used instead.
constexpr QByteArrayView kSwitchKey = "Klassenansicht";
constexpr QByteArrayView kPortKey = "klassen-port";

void warnNoNumber(IniFile &ini, QByteArrayView key, const QByteArray &value, qint32 used)
{
    qCWarning(lcClassroom).noquote()
        << QStringLiteral("%1: [common] %2=%3 is not a number; using %4")
               .arg(QFile::decodeName(ini.path()), fromCp1252(key.toByteArray()), fromCp1252(value),
                    QString::number(used));
}

} // namespace

ClassSettings ReadClassSettings(IniFile &ini)
{
    ClassSettings settings;
    // Any integer other than 0 switches announcing on. Text that is no number leaves announce at
    // its default of false, and the warning names 0 as the value used.
    if (const std::optional<QByteArray> text = ini.value("common", kSwitchKey.toByteArray())) {
        if (const std::optional<qint32> value = IniFile::parseInteger(*text))
            settings.announce = *value != 0;
        else
            warnNoNumber(ini, kSwitchKey, *text, 0);
    }
    if (const std::optional<QByteArray> text = ini.value("common", kPortKey.toByteArray())) {
        const std::optional<qint32> value = IniFile::parseInteger(*text);
        // A value can parse and still be no port, e.g. 0 or 70000. It keeps DefaultClassPort and
        // gets the range warning, while text that does not parse at all gets warnNoNumber.
        if (value && *value >= 1 && *value <= 65535) {
            settings.port = quint16(*value);
        } else if (value) {
            qCWarning(lcClassroom).noquote()
                << QStringLiteral("%1: [common] %2=%3 is no port (1-65535); using %4")
                       .arg(QFile::decodeName(ini.path()), fromCp1252(kPortKey.toByteArray()),
                            fromCp1252(*text), QString::number(DefaultClassPort));
        } else {
            warnNoNumber(ini, kPortKey, *text, DefaultClassPort);
        }
    }
    return settings;
}

ClassSettings ReadClassSettings(const QByteArray &iniPath)
{
    IniFile ini(iniPath);
    QString error;
    // When the file cannot be read, the result is the default-constructed settings, so announcing
    // is off.
    if (!ini.reload(&error)) {
        qCWarning(lcClassroom).noquote()
            << QStringLiteral("cannot read %1 (%2); the class view stays off")
                   .arg(QFile::decodeName(iniPath), error);
        return ClassSettings();
    }
    return ReadClassSettings(ini);
}

bool WriteClassViewSwitch(const QByteArray &iniPath, bool on, QString *error)
{
    // The lambda only sets the one key and asks for a save. Locking, reading and replacing the
    // file are left to UpdateIniFileLocked.
    return UpdateIniFileLocked(
        iniPath,
        [on](IniFile &ini, QString *) {
            ini.writeString("common", kSwitchKey.toByteArray(), on ? "1" : "0");
            return IniEdit::Save;
        },
        error);
}

ClassSettingsWatcher::ClassSettingsWatcher(QByteArray iniPath, QObject *parent)
    : QObject(parent)
    , m_iniPath(std::move(iniPath))
{
    connect(&m_timer, &QTimer::timeout, this, &ClassSettingsWatcher::poll);
}

void ClassSettingsWatcher::start(int intervalMs)
{
    // The blocker silences fileChanged and settingsChanged for this first look, so the caller
    // reads settings() itself. It ends before the timer's first timeout.
    const QSignalBlocker quiet(this);
    poll();
    m_timer.start(intervalMs);
}

void ClassSettingsWatcher::stop()
{
    m_timer.stop();
}

bool ClassSettingsWatcher::poll()
{
    // Says once what could not be read, until the file is read again.
    const auto cannotRead = [this](const QString &why) {
        m_fileState = FileState::Unreadable;
        m_fileError = why;
        // A size of -2 on a stamp that does not exist marks the last look as unreadable. A
        // repeated failure then returns without a second warning. That stamp also differs from any
        // later successful look, so the next readable or missing file is taken as a change.
        if (m_looked && !m_stamp.exists && m_stamp.size == -2)
            return false;
        m_looked = true;
        m_stamp = FileStamp();
        m_stamp.size = -2; // unreadable: the next failure stays quiet
        qCWarning(lcClassroom).noquote()
            << QStringLiteral("cannot read %1 (%2); keeping the class settings of before")
                   .arg(QFile::decodeName(m_iniPath), why);
        return false;
    };

    FileStamp stamp;
    IniFile ini(m_iniPath);
    // A missing file leaves these empty contents, and ReadClassSettings then gives the defaults.
    ini.setContents(QByteArray()); // a missing file reads as empty
    os::File file;
    os::SystemError openError;
    if (!os::OpenForReading(m_iniPath, &file, &openError)) {
        // Only NotFound counts as missing, with a default FileStamp (exists false). Any other open
        // error is reported as unreadable.
        if (openError.kind != os::SystemError::Kind::NotFound)
            return cannotRead(openError.text());
    } else {
        os::FileInfo info;
        os::SystemError infoError;
        const bool looked = os::Info(file, &info, &infoError);
        // A directory, a device or a file above MaxFileSize is refused before any byte is read.
        if (!looked || info.kind != os::FileKind::Regular || info.size > MaxFileSize) {
            return cannotRead(!looked ? infoError.text()
                                      : QStringLiteral("no regular file of at most 16 MiB"));
        }
        stamp = FileStamp::of(info);
        // With the same stamp as the last look, nothing is read and no signal is sent.
        if (m_looked && stamp == m_stamp)
            return false;
        QString why;
        // The text is read from the descriptor that was stamped, so contents and stamp describe
        // the same file even if the path is replaced meanwhile.
        if (!ini.reloadFrom(file, info.size, &why)) {
            return cannotRead(ini.fileState() == IniFile::FileState::TooLarge
                                  ? QStringLiteral("no regular file of at most 16 MiB")
                                  : why);
        }
    }
    m_fileState = stamp.exists ? FileState::Read : FileState::Missing;
    m_fileError.clear();
    // Missing now and missing at the last look give equal default stamps, so nothing is reported.
    // Missing after a read or an unreadable look falls through and resets the settings to the
    // defaults.
    if (m_looked && stamp == m_stamp)
        return false; // still missing

    m_looked = true;
    m_stamp = stamp;
    m_contents = ini.contents();
    const ClassSettings settings = ReadClassSettings(ini);
    // fileChanged fires on every reread, for example an edit in another section. settingsChanged
    // fires only when the switch or the port differs.
    const bool settingsDiffer = settings != m_settings;
    m_settings = settings;
    Q_EMIT fileChanged();
    if (settingsDiffer)
        Q_EMIT settingsChanged(m_settings);
    return true;
}

} // namespace www
