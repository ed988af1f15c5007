// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "browser/BrowserCommandLine.h"

#include "settings/CommandLine.h"
#include "settings/Platform.h"
#include "text/Cp1252.h"

#include <QCommandLineParser>

#include <algorithm>
#include <cmath>

namespace www {

// Parsing runs in two stages: the shared reader adds the common options, reads args and deals with
// help, version and their errors, and then the timeout and the single TARGET are checked here.
// Each early return hands back result exactly as reader.read or reader.fail left it.
BrowserCommandLine ParseBrowserCommandLine(const QStringList &args, const QString &version)
{
    BrowserCommandLine result;
    WindowCommandLineReader reader(
        QStringLiteral("www-browser"), QStringLiteral("Usage: www-browser [options] [TARGET]"),
        QStringLiteral(
            "The pupils' browser of the classroom web: asks the WWW servers of the class for\n"
            "their pages by server name or address and shows what goes over the network.\n"
            "Server names come from www.ini in the configuration directory (\"Pfad\" in\n"
            "Tavrix.INI beside the program or in %1; else the program's\n"
            "directory or %2).")
            .arg(platform::SystemConfigDirText(), platform::UserConfigDirText()),
        QStringLiteral("Configuration directory holding www.ini (the class's server names)."),
        QStringLiteral("Server port, 1-65535 (www.ini: www-port, default 5080)."));
    QCommandLineParser &parser = reader.parser();
    const QCommandLineOption timeout(
        QStringLiteral("timeout"),
        QStringLiteral("Seconds to wait for the connection and the whole answer (default 30)."),
        QStringLiteral("S"));
    // The option and the positional argument both go into the reader's own parser before
    // reader.read runs, so the read knows about them.
    parser.addOption(timeout);
    parser.addPositionalArgument(
        QStringLiteral("TARGET"),
        QStringLiteral("Page to open at start, e.g. zoo.de/tiere.txt or 10.0.0.8."),
        QStringLiteral("[TARGET]"));
    if (!reader.read(args, version, &result))
        return result;

    // The value rules are those of every program of the project (settings/CommandLine).
    if (parser.isSet(timeout)) {
        // When --timeout is given twice, the last value counts: --timeout 5 --timeout 10 gives 10
        // seconds.
        const QString value = parser.values(timeout).constLast();
        const std::optional<double> seconds = ParseSeconds(value.toLatin1());
        if (!seconds) {
            reader.fail(QStringLiteral("--timeout: '%1' is not a number of seconds "
                                       "(above 0, at most 86400)")
                            .arg(value),
                        &result);
            return result;
        }
        // The value is rounded to whole milliseconds, with 1 as the floor: 2.5 s gives 2500 ms,
        // and 0.0004 s, which rounds to 0, gives 1 ms.
        result.timeoutMs = std::max(1, int(std::lround(*seconds * 1000)));
    }
    const QStringList positional = parser.positionalArguments();
    // Two or more positional arguments make one error that names them all: a b gives "one TARGET
    // only, not 2 ('a' 'b')".
    if (positional.size() > 1) {
        reader.fail(QStringLiteral("one TARGET only, not %1 ('%2')")
                        .arg(positional.size())
                        .arg(positional.join(QStringLiteral("' '"))),
                    &result);
        return result;
    }
    // A single TARGET is kept as CP1252 bytes, the form in which the browser holds every target.
    if (!positional.isEmpty())
        result.target = toCp1252(positional.front()); // as typed into the address line
    return result;
}

} // namespace www
