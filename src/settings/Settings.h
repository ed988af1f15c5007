// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace www {

// The server settings as read at start from "www.ini". ReadServerConfig (ServerConfig.h)
// puts them together with the configuration directory and the command line's overrides.
struct LoadedSettings
{
    qint32 port = 5080;               // "common" / "www-port"
    QByteArray filesDir;              // "common" / "www-files", ending with the separator
    QByteArray webRoot;               // filesDir + "www" + separator
    bool largeDisplayAtStart = false; // "common" / "Grossanzeige" not 0
    QByteArray domain;                // section localAddress / "Domain"
    QByteArray platz;                 // section localAddress / "Platz"
    qint32 delay = 0;                 // "common" / "delay", unbounded
    bool fromFile = false;            // the file was there and could be read
};

// The configuration directory: "Pfad" of section "Config" in the suite settings file,
// else a directory of our own (see platform::DefaultConfigDir). Ends with the separator.
QByteArray FindConfigDir(const QByteArray &programDir);

// Reads the server settings file. A missing or unreadable file gives the defaults and is
// not created. An unreadable file, and a value that is no number, give a warning on
// lcSettings that names the file or the key and the value used instead.
LoadedSettings LoadSettings(const QByteArray &iniPath, const QByteArray &localAddress);

// Writes "Domain" and "Platz" into section localAddress and nothing else. The file is read
// again under a lock file right before writing, so that machines saving at the same time
// keep each other's sections, and replaced in one step, so that a crash or a full disk
// leaves the old file. On failure returns false and sets *error to
// "nach <iniPath> kann nicht geschrieben werden"; the old file is then unchanged.
bool SaveServerSettings(const QByteArray &iniPath, const QByteArray &localAddress,
                        const QByteArray &domain, const QByteArray &platz, QString *error);

class IniFile;

// What an edit under UpdateIniFileLocked asks for.
enum class IniEdit {
    Save, // replace the file with the edited text
    Keep, // leave the file as it is
    Fail, // leave the file as it is and report the edit's *error
};

// Every write of www.ini goes through here: takes the lock file, reads the file again,
// lets edit change the text (and do whatever else must happen under the same lock), and
// replaces the file in one step. Before edit runs it fails, with *error set to
// "nach <iniPath> kann nicht geschrieben werden", when the directory is missing, the lock
// cannot be had, or the file exists but cannot be read or written; the same text when the
// replace fails. edit's own failure keeps the text edit put into *error. On any failure
// the file stays as it was.
bool UpdateIniFileLocked(const QByteArray &iniPath,
                         const std::function<IniEdit(IniFile &ini, QString *error)> &edit,
                         QString *error);

// The lock file SaveServerSettings holds while it writes iniPath.
QByteArray SettingsLockPath(const QByteArray &iniPath);

// How long a save waits for the lock, and after how long a lock left behind by a
// crashed machine is taken over.
inline constexpr int SettingsLockWaitMs = 12000;
inline constexpr int SettingsLockStaleMs = 10000;

} // namespace www
