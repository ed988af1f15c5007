// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "settings/CommandLine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace www {

// The server port comes in port, instead of www-port.
struct BrowserCommandLine : WindowCommandLine
{
    int timeoutMs = 30000;
    QByteArray target; // empty: none
};

// www-browser [--config-dir DIR] [--port N] [--timeout S] [TARGET], in the suite's way:
// --help, --version, --opt=value and --opt value, "--" ends the options; a usage error
// is one line "www-browser: ..." naming the option. args[0] is the program.
BrowserCommandLine ParseBrowserCommandLine(const QStringList &args, const QString &version);

} // namespace www
