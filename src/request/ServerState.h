// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "settings/ServerConfig.h"

#include <QByteArray>

namespace www {

// The server's state for one run: the configuration read at start, and what changes
// while the server runs. Texts are 8-bit bytes.
struct ServerState : ServerConfig
{
    QByteArray ClientAddress;  // remote address of the most recently accepted client
    QByteArray PageFileName;   // the editor's file, empty when unbound
    bool StartPending = false; // the first timer tick after start has not run yet
};

} // namespace www
