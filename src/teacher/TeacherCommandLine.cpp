// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "teacher/TeacherCommandLine.h"

#include "settings/Platform.h"

namespace www {

TeacherCommandLine ParseTeacherCommandLine(const QStringList &args, const QString &version)
{
    TeacherCommandLine result;
    // The reader is given the program's name, the usage line, a description with this platform's
    // two configuration directories filled in, and the help texts of the configuration-directory
    // option and the port option.
    WindowCommandLineReader reader(
        QStringLiteral("www-class"), QStringLiteral("Usage: www-class [options]"),
        QStringLiteral(
            "The teacher's view of the classroom web: every machine of www.ini as a tile,\n"
            "which servers are online, which server names are taken twice, and every request\n"
            "of the class as an arrow, from the servers' announcements on the class port.\n"
            "www.ini is looked for in the configuration directory (\"Pfad\" in Tavrix.INI\n"
            "beside the program or in %1; else the program's directory or\n"
            "%2).")
            .arg(platform::SystemConfigDirText(), platform::UserConfigDirText()),
        QStringLiteral("Configuration directory holding the class's www.ini."),
        QStringLiteral("UDP port of the announcements, 1-65535 (www.ini: klassen-port, "
                       "default 5081)."));
    // When read() returns false, it has already filled result for --help, --version or a usage
    // error, and result is returned unchanged.
    if (!reader.read(args, version, &result))
        return result;
    const QStringList positional = reader.parser().positionalArguments();
    // Any positional argument is a usage error, and all of them are named in one message; for
    // example, a and b give "not 'a' 'b'".
    if (!positional.isEmpty())
        reader.fail(QStringLiteral("no arguments besides the options, not '%1'")
                        .arg(positional.join(QStringLiteral("' '"))),
                    &result);
    return result;
}

} // namespace www
