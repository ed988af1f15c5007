// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "settings/ServerConfig.h"

#include <QByteArray>

namespace www {

// The request service's state for one run: the configuration read at start, and the
// client it last accepted. Texts are 8-bit bytes.
struct ServerState : ServerConfig
{
    // Remote address of the most recently accepted client; it names the client in the
    // request log and the status texts, whichever connection an event concerns.
    QByteArray clientAddress;
};

} // namespace www
