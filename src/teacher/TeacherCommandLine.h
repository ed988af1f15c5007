// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "settings/CommandLine.h"

#include <QString>
#include <QStringList>

namespace www {

// The class port comes in port, instead of klassen-port.
struct TeacherCommandLine : WindowCommandLine
{
};

// www-class [--config-dir DIR] [--port N], in the suite's way: --help, --version,
// --opt=value and --opt value; a usage error is one line "www-class: ..." naming the
// option. args[0] is the program.
TeacherCommandLine ParseTeacherCommandLine(const QStringList &args, const QString &version);

} // namespace www
