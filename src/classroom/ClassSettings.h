// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "classroom/Announcement.h"
#include "settings/FileStamp.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

namespace www {

class IniFile;

// The class view's switch and port, from section "common" of www.ini.
struct ClassSettings
{
    bool announce = false;           // "Klassenansicht": an integer, not 0 = on; default 0
    quint16 port = DefaultClassPort; // "klassen-port": 1-65535; default 5081
    bool operator==(const ClassSettings &) const = default;
};

// Reads both keys with the integer rule of the other www.ini integers. A value that is no
// number, or a port outside 1-65535, gives the default and a warning on lcClassroom that
// names the file, the key and the value used instead. A missing file gives the defaults.
ClassSettings ReadClassSettings(IniFile &ini);
ClassSettings ReadClassSettings(const QByteArray &iniPath);

// Writes "Klassenansicht=1" (on) or "Klassenansicht=0" into section "common" of www.ini,
// under the lock and with the atomic replace of every write of the file
// (UpdateIniFileLocked); nothing else changes. On failure *error is
// "nach <iniPath> kann nicht geschrieben werden".
bool WriteClassViewSwitch(const QByteArray &iniPath, bool on, QString *error);

// Looks at www.ini every PollIntervalMs and reports a change of the class settings, so
// that running servers follow the class's switch within a few seconds. A look opens the
// file and compares what fstat says of the descriptor (device, inode, size, modification
// and change time) with the last look; only a changed file is read, from that descriptor.
// A file that cannot be read keeps the settings of before; a missing one gives the
// defaults.
class ClassSettingsWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int PollIntervalMs = 2000;
    // What the last look found.
    enum class FileState {
        Missing,    // no file: the defaults
        Read,       // read whole
        Unreadable, // there, but not read (fileError() says why): the settings of before
    };
    // A www.ini larger than this is not read (it keeps the settings of before).
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    explicit ClassSettingsWatcher(QByteArray iniPath, QObject *parent = nullptr);

    // Reads the file now (without signals), then looks every intervalMs.
    void start(int intervalMs = PollIntervalMs);
    void stop();

    // Looks now. Returns true when the file had changed and was read again; emits
    // fileChanged() then, and settingsChanged() when the settings differ.
    bool poll();

    ClassSettings settings() const { return m_settings; }
    // The text of www.ini as last read (empty for a missing file), e.g. for the roster.
    QByteArray contents() const { return m_contents; }
    // Before the first look: Missing.
    FileState fileState() const { return m_fileState; }
    // Why the file was not read, for Unreadable: the system's text or what the file is.
    QString fileError() const { return m_fileError; }

Q_SIGNALS:
    void settingsChanged(const www::ClassSettings &settings);
    void fileChanged();

private:
    QByteArray m_iniPath;
    bool m_looked = false;
    FileStamp m_stamp;
    QByteArray m_contents;
    FileState m_fileState = FileState::Missing;
    QString m_fileError;
    ClassSettings m_settings;
    QTimer m_timer;
};

} // namespace www
