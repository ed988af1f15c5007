// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace www {

struct TeacherCommandLine
{
    enum class Action { Run, Print, UsageError };
    Action action = Action::Run;
    QString output; // Print: the help or version text (stdout); UsageError: one line (stderr)

    std::optional<QByteArray> configDir;
    std::optional<quint16> port; // the class port, instead of klassen-port
};

// www-class [--config-dir DIR] [--port N], in the suite's way: --help, --version,
// --opt=value and --opt value; a usage error is one line "www-class: ..." naming the
// option. args[0] is the program.
TeacherCommandLine ParseTeacherCommandLine(const QStringList &args, const QString &version);

} // namespace www
