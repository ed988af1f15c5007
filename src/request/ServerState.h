// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace www {

// The server's state for one run. Texts are 8-bit bytes; directory values use '/' and
// end with '/' (FilesDir is empty only when its setting is empty).
struct ServerState
{
    QByteArray LocalAddress;  // own address text; names the server in every frame
    QByteArray ConfigDir;     // shared configuration directory, ends with '/'
    QByteArray IniPath;       // ConfigDir + "www.ini"
    QByteArray FilesDir;      // local files directory, ends with '/'
    QByteArray WebRoot;       // FilesDir + "www/"
    qint32 Port = 0;          // listening TCP port
    QByteArray ClientAddress; // remote address of the most recently accepted client
    QByteArray PageFileName;  // the editor's file, empty when unbound
    bool SettingsChanged = false;
    bool PagesSaved = false;
    bool StartPending = false;
    bool LargeDisplayAtStart = false;
};

} // namespace www
