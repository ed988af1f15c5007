// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace www {

// Where this server stands for one run: its address and the values the start-up reads
// from the settings files. Set once at start, never changed afterwards. Texts are 8-bit
// bytes; directory values end with '/' (filesDir is empty only when its setting is empty).
struct ServerConfig
{
    QByteArray localAddress;          // own address text; names the server in every frame
    QByteArray configDir;             // shared configuration directory
    QByteArray iniPath;               // configDir + "www.ini"
    QByteArray filesDir;              // local files directory
    QByteArray webRoot;               // filesDir + "www/": the pages
    qint32 port = 0;                  // listening TCP port
    bool largeDisplayAtStart = false; // "Grossanzeige"
};

// What a command line may set instead of the settings files; unset means "as read".
struct ConfigOverrides
{
    std::optional<QByteArray> configDir;  // instead of "Pfad" / the default directory
    std::optional<qint32> port;           // instead of "www-port"
    std::optional<QByteArray> filesDir;   // instead of "www-files", written the same way
    std::optional<QByteArray> serverName; // instead of "Domain"
};

// Everything the start-up reads: the configuration and the three values that go into the
// main window's fields (the headless server takes them as fixed inputs).
struct ServerStartup
{
    ServerConfig config;
    QByteArray domain; // "Domain" of this machine's section, or the server-name override
    QByteArray platz;  // "Platz" of this machine's section
    qint32 delay = 0;  // "delay", unbounded
    bool settingsFromFile = false; // www.ini was there and could be read
};

// The configuration directory of any program of the class: the one its command line gives
// (written as "Pfad" is, a backslash standing for '/'), else FindConfigDir of programDir.
// Ends with '/'.
QByteArray ResolveConfigDir(const QByteArray &programDir,
                            const std::optional<QByteArray> &fromCommandLine);

// The start-up's reads, the same for the desktop program and the headless server:
// configDir (FindConfigDir from programDir), iniPath, LoadSettings for localAddress, then
// the overrides. What cannot be read (a missing configuration directory, an unreadable
// www.ini, a value that is no number, a files directory that does not exist) gives the
// defaults as before and one warning each on lcSettings, naming the file or key and what
// is used instead. Creates nothing.
ServerStartup ReadServerConfig(const QByteArray &programDir, const QByteArray &localAddress,
                               const ConfigOverrides &overrides = {});

} // namespace www
