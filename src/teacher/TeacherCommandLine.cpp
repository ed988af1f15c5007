// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "teacher/TeacherCommandLine.h"

#include "settings/CommandLine.h"

#include <QCommandLineParser>
#include <QFile>

namespace www {

namespace {

const QString kProgram = QStringLiteral("www-class");

} // namespace

TeacherCommandLine ParseTeacherCommandLine(const QStringList &args, const QString &version)
{
    TeacherCommandLine result;
    const auto usageError = [&](const QString &what) {
        result.action = TeacherCommandLine::Action::UsageError;
        result.output = kProgram + QStringLiteral(": ") + what;
        return result;
    };

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The teacher's view of the classroom web: every machine of www.ini as a tile,\n"
        "which servers are online, which server names are taken twice, and every request\n"
        "of the class as an arrow, from the servers' announcements on the class port.\n"
        "www.ini is looked for in the configuration directory (\"Pfad\" in Tavrix.INI\n"
        "beside the program or in /etc/www-server/; else the program's directory or\n"
        "~/.config/www-server/)."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption versionOption(QStringLiteral("version"),
                                           QStringLiteral("Show the version and exit."));
    const QCommandLineOption configDir(
        QStringLiteral("config-dir"),
        QStringLiteral("Configuration directory holding the class's www.ini."),
        QStringLiteral("DIR"));
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("UDP port of the announcements, 1-65535 (www.ini: klassen-port, "
                       "default 5081)."),
        QStringLiteral("N"));
    parser.addOption(help);
    parser.addOption(versionOption);
    parser.addOption(configDir);
    parser.addOption(port);

    if (!parser.parse(args)) {
        QString message = parser.errorText(); // "Unknown option 'x'." and the like
        if (message.endsWith(QLatin1Char('.')))
            message.chop(1);
        if (!message.isEmpty())
            message[0] = message[0].toLower();
        return usageError(message);
    }
    if (parser.isSet(help)) {
        result.action = TeacherCommandLine::Action::Print;
        // Qt names the program by how it was called; the usage line names it as installed.
        QString text = parser.helpText();
        text.replace(0, text.indexOf(QLatin1Char('\n')),
                     QStringLiteral("Usage: www-class [options]"));
        result.output = text;
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.action = TeacherCommandLine::Action::Print;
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
            return usageError(
                QStringLiteral("--port: '%1' is not a port number (1-65535)").arg(value));
        result.port = *n;
    }
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty())
        return usageError(QStringLiteral("no arguments besides the options, not '%1'")
                              .arg(positional.join(QStringLiteral("' '"))));
    return result;
}

} // namespace www
