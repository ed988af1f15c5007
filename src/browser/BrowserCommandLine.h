// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace www {

struct BrowserCommandLine
{
    enum class Action { Run, Print, UsageError };
    Action action = Action::Run;
    QString output; // Print: the help or version text (stdout); UsageError: one line (stderr)

    std::optional<QByteArray> configDir;
    std::optional<quint16> port;
    int timeoutMs = 30000;
    QByteArray target; // empty: none
};

// www-browser [--config-dir DIR] [--port N] [--timeout S] [TARGET], in the suite's way:
// --help, --version, --opt=value and --opt value, "--" ends the options; a usage error
// is one line "www-browser: ..." naming the option. args[0] is the program.
BrowserCommandLine ParseBrowserCommandLine(const QStringList &args, const QString &version);

} // namespace www
