// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "browser/BrowserCommandLine.h"

#include "settings/CommandLine.h"
#include "text/Cp1252.h"

#include <QCommandLineParser>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace www {

namespace {

const QString kProgram = QStringLiteral("www-browser");

} // namespace

BrowserCommandLine ParseBrowserCommandLine(const QStringList &args, const QString &version)
{
    BrowserCommandLine result;
    const auto usageError = [&](const QString &what) {
        result.action = BrowserCommandLine::Action::UsageError;
        result.output = kProgram + QStringLiteral(": ") + what;
        return result;
    };

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The pupils' browser of the classroom web: asks the WWW servers of the class for\n"
        "their pages by server name or address and shows what goes over the network.\n"
        "Server names come from www.ini in the configuration directory (\"Pfad\" in\n"
        "Tavrix.INI beside the program or in /etc/www-server/; else the program's\n"
        "directory or ~/.config/www-server/)."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption versionOption(QStringLiteral("version"),
                                           QStringLiteral("Show the version and exit."));
    const QCommandLineOption configDir(
        QStringLiteral("config-dir"),
        QStringLiteral("Configuration directory holding www.ini (the class's server names)."),
        QStringLiteral("DIR"));
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Server port, 1-65535 (www.ini: www-port, default 5080)."),
        QStringLiteral("N"));
    const QCommandLineOption timeout(
        QStringLiteral("timeout"),
        QStringLiteral("Seconds to wait for the connection and the whole answer (default 30)."),
        QStringLiteral("S"));
    parser.addOption(help);
    parser.addOption(versionOption);
    parser.addOption(configDir);
    parser.addOption(port);
    parser.addOption(timeout);
    parser.addPositionalArgument(
        QStringLiteral("TARGET"),
        QStringLiteral("Page to open at start, e.g. zoo.de/tiere.txt or 10.0.0.8."),
        QStringLiteral("[TARGET]"));

    if (!parser.parse(args)) {
        QString message = parser.errorText(); // "Unknown option 'x'." and the like
        if (message.endsWith(QLatin1Char('.')))
            message.chop(1);
        if (!message.isEmpty())
            message[0] = message[0].toLower();
        return usageError(message);
    }
    if (parser.isSet(help)) {
        result.action = BrowserCommandLine::Action::Print;
        // Qt names the program by how it was called (or not at all without an
        // application object); the usage line names it as installed.
        QString text = parser.helpText();
        text.replace(0, text.indexOf(QLatin1Char('\n')),
                     QStringLiteral("Usage: www-browser [options] [TARGET]"));
        result.output = text;
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.action = BrowserCommandLine::Action::Print;
        result.output = kProgram + QLatin1Char(' ') + version + QLatin1Char('\n');
        return result;
    }

    if (parser.isSet(configDir)) {
        const QString dir = parser.values(configDir).constLast();
        if (dir.isEmpty())
            return usageError(QStringLiteral("--config-dir: the directory name is empty"));
        result.configDir = QFile::encodeName(dir);
    }
    // The value rules are those of every program of the project (settings/CommandLine).
    if (parser.isSet(port)) {
        const QString value = parser.values(port).constLast();
        const std::optional<quint16> n = ParsePort(value.toLatin1());
        if (!n)
            return usageError(QStringLiteral("--port: '%1' is not a port number (1-65535)")
                                  .arg(value));
        result.port = *n;
    }
    if (parser.isSet(timeout)) {
        const QString value = parser.values(timeout).constLast();
        const std::optional<double> seconds = ParseSeconds(value.toLatin1());
        if (!seconds)
            return usageError(QStringLiteral("--timeout: '%1' is not a number of seconds "
                                             "(above 0, at most 86400)")
                                  .arg(value));
        result.timeoutMs = std::max(1, int(std::lround(*seconds * 1000)));
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return usageError(QStringLiteral("one TARGET only, not %1 ('%2')")
                              .arg(positional.size())
                              .arg(positional.join(QStringLiteral("' '"))));
    if (!positional.isEmpty())
        result.target = toCp1252(positional.front()); // as typed into the address line
    return result;
}

} // namespace www
