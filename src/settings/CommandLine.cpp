// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "settings/CommandLine.h"

#include "os/Console.h"
#include "os/Desktop.h"

#include "settings/ProgramLog.h"
#include "text/LogLine.h"
#include "text/Version.h"

#include <QFile>

#include <cstdio>

namespace www {

namespace {

// Each byte of argv becomes one Latin-1 character, so toLatin1() later gives back exactly the
// bytes that were typed, whatever their encoding.
QString fromBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// The bytes go out unchanged with one '\n' added, and the flush makes the line appear before the
// program ends or prints anything else.
void writeLine(FILE *stream, const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// The unknown option name as the user wrote it ("-v", "--verbose", "-platform"), without
// a value after '='.
QString typedOption(const QStringList &args, const QString &name)
{
    // Arguments that do not start with '-', and "--" itself, are skipped; for "--verbose=1"
    // written is "--verbose", bare is "verbose", which matches the name "verbose".
    for (const QString &arg : args) {
        if (!arg.startsWith(QLatin1Char('-')) || arg == QStringLiteral("--"))
            continue;
        const QString written = arg.section(QLatin1Char('='), 0, 0);
        QString bare = written;
        while (bare.startsWith(QLatin1Char('-')))
            bare.remove(0, 1);
        // "-platform" read as the short options p, l, a ...: the whole word is meant.
        const bool compacted = !arg.startsWith(QStringLiteral("--")) && bare.startsWith(name);
        if (bare == name || compacted)
            return written;
    }
    // No argument matched, so the spelling is rebuilt from the name: "v" becomes "-v", "verbose"
    // becomes "--verbose".
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<qint64> ParseWholeNumber(QByteArrayView text, qint64 min, qint64 max)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        // The test keeps value * 10 + digit at or below max before it is computed: with max 65535
        // and value 6553, digit 5 passes ((65535 - 5) / 10 = 6553) and digit 6 fails ((65535 - 6)
        // / 10 = 6552), so 65536 is refused without overflowing.
        if (!isDigit(c) || value > (max - (c - '0')) / 10)
            return std::nullopt; // no digit, or beyond max (and never beyond qint64)
        value = value * 10 + (c - '0');
    }
    // The minimum is checked only here, at the end, so "0" is refused for ports; leading zeros are
    // accepted ("007" gives 7).
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<quint16> ParsePort(QByteArrayView text)
{
    if (const std::optional<qint64> port = ParseWholeNumber(text, 1, 65535))
        return quint16(*port);
    return std::nullopt;
}

std::optional<double> ParseSeconds(QByteArrayView text)
{
    // Only the first dot splits the text, so a second dot lands in the fraction and fails its
    // digit check; "." alone leaves both parts empty and is refused, while ".5" gives 0.5.
    const qsizetype dot = text.indexOf('.');
    const QByteArrayView whole = dot < 0 ? text : text.first(dot);
    const QByteArrayView fraction = dot < 0 ? QByteArrayView() : text.sliced(dot + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    for (const char c : whole) {
        if (!isDigit(c))
            return std::nullopt;
    }
    for (const char c : fraction) {
        if (!isDigit(c))
            return std::nullopt;
    }
    bool ok = false;
    const double seconds = text.toByteArray().toDouble(&ok);
    // Written as !(seconds > 0) so that zero and anything that is not a number are both refused;
    // "0.0" is rejected here, not by the digit checks.
    if (!ok || !(seconds > 0) || seconds > 86400)
        return std::nullopt;
    return seconds;
}

std::optional<int> WindowCommandLine::exitNow() const
{
    switch (action) {
    case Action::Print:
        // Print output is written as it is, with no line end added, because it carries its own
        // (the version line ends in '\n'); a usage error gets its '\n' from writeLine.
        std::fputs(output.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
        return kExitSuccess;
    case Action::UsageError:
        writeLine(stderr, output.toLocal8Bit());
        return kExitUsage;
    case Action::Run:
        break;
    }
    return std::nullopt;
}

WindowCommandLineReader::WindowCommandLineReader(QString program, QString usageLine,
                                                 const QString &description,
                                                 const QString &configDirHelp,
                                                 const QString &portHelp)
    : m_program(std::move(program))
    , m_usageLine(std::move(usageLine))
    , m_help({QStringLiteral("h"), QStringLiteral("help")},
             QStringLiteral("Show this help and exit."))
    , m_version(QStringLiteral("version"), QStringLiteral("Show the version and exit."))
    , m_configDir(QStringLiteral("config-dir"), configDirHelp, QStringLiteral("DIR"))
    , m_port(QStringLiteral("port"), portHelp, QStringLiteral("N"))
{
    // A windowed program: on Windows it has no standard streams of its own.
    os::UseParentConsole();
    // Runs before anything is printed, so help, version and error texts are the same bytes on
    // every platform.
    os::UseBinaryStandardStreams();
    m_parser.setApplicationDescription(description);
    // With this mode "-port 80" is read as the long option "port", not as the short options p, o,
    // r, t.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOption(m_help);
    m_parser.addOption(m_version);
    m_parser.addOption(m_configDir);
    m_parser.addOption(m_port);
}

void WindowCommandLineReader::fail(const QString &what, WindowCommandLine *result) const
{
    result->action = WindowCommandLine::Action::UsageError;
    result->output = m_program + QStringLiteral(": ") + what;
}

bool WindowCommandLineReader::read(const QStringList &args, const QString &version,
                                   WindowCommandLine *result)
{
    // Qt's error text becomes one line without its full stop, starting in lower case: "Unknown
    // option 'x'." turns into "<program>: unknown option 'x'".
    if (!m_parser.parse(args)) {
        QString message = m_parser.errorText(); // "Unknown option 'x'." and the like
        if (message.endsWith(QLatin1Char('.')))
            message.chop(1);
        if (!message.isEmpty())
            message[0] = message[0].toLower();
        fail(message, result);
        return false;
    }
    if (m_parser.isSet(m_help)) {
        result->action = WindowCommandLine::Action::Print;
        // Qt names the program by how it was called (or not at all without an
        // application object).
        QString text = m_parser.helpText();
        // The text up to the first line end, Qt's usage line, is swapped for the usage line given
        // to the constructor.
        text.replace(0, text.indexOf(QLatin1Char('\n')), m_usageLine);
        result->output = text;
        return false;
    }
    if (m_parser.isSet(m_version)) {
        result->action = WindowCommandLine::Action::Print;
        result->output = m_program + QLatin1Char(' ') + version + QLatin1Char('\n');
        return false;
    }
    if (m_parser.isSet(m_configDir)) {
        // Given several times, the last value wins.
        const QString dir = m_parser.values(m_configDir).constLast();
        if (dir.isEmpty()) {
            fail(QStringLiteral("--config-dir: the directory name is empty"), result);
            return false;
        }
        // Stored as the local 8-bit bytes of the file name, the form the file layer opens.
        result->configDir = QFile::encodeName(dir);
    }
    if (m_parser.isSet(m_port)) {
        const QString value = m_parser.values(m_port).constLast();
        // Any character that is no decimal digit, a non-Latin-1 one included, makes ParsePort
        // refuse the value.
        const std::optional<quint16> port = ParsePort(value.toLatin1());
        if (!port) {
            fail(QStringLiteral("--port: '%1' is not a port number (1-65535)").arg(value), result);
            return false;
        }
        result->port = *port;
    }
    // The action is not touched on this path, so a fresh result stays Run and the program goes on.
    return true;
}

QString VersionLine(const QString &program)
{
    return program + QLatin1Char(' ') + QString::fromLatin1(kVersion);
}

CommandLine::CommandLine(QString program, QString synopsis, QString help)
    : m_program(std::move(program))
    , m_synopsis(std::move(synopsis))
    , m_help(std::move(help))
{
    // The switches get no help text, because --help prints m_help rather than Qt's generated text.
    os::UseBinaryStandardStreams();
    m_parser.addOption(
        QCommandLineOption(QStringList {QStringLiteral("h"), QStringLiteral("help")}));
    m_parser.addOption(QCommandLineOption(QStringLiteral("version")));
}

void CommandLine::addOption(const QStringList &names, const QString &valueName)
{
    m_parser.addOption(QCommandLineOption(names, QString(), valueName));
}

void CommandLine::setSingleDashLongOptions()
{
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
}

std::optional<int> CommandLine::parse(int argc, char **argv, int minArguments, int maxArguments)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(fromBytes(QByteArray(argv[i])));
    // With argc 0 the program name takes argv[0]'s place, since the parser always skips the first
    // entry.
    if (args.isEmpty())
        args.append(m_program);

    if (!m_parser.parse(args)) {
        // An unknown option is quoted as the user typed it ("-platform", not "p") through
        // typedOption, with the synopsis appended.
        const QStringList unknown = m_parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            return usageError(QStringLiteral("unknown option '%1'; usage: %2")
                                  .arg(typedOption(args, unknown.first()), m_synopsis));
        }
        // "Missing value after '--port'." and the like: one line, without the full stop.
        QString text = m_parser.errorText();
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        if (!text.isEmpty())
            text[0] = text[0].toLower();
        return usageError(text);
    }
    if (m_parser.isSet(QStringLiteral("help"))) {
        // Trimming first means the help always ends in exactly one line end, however m_help ends.
        writeLine(stdout, m_help.toLocal8Bit().trimmed());
        return kExitSuccess;
    }
    if (m_parser.isSet(QStringLiteral("version"))) {
        writeLine(stdout, VersionLine(m_program).toLocal8Bit());
        return kExitSuccess;
    }
    const qsizetype count = m_parser.positionalArguments().size();
    if (count < minArguments)
        return usageError(QStringLiteral("missing arguments; usage: %1").arg(m_synopsis));
    // A negative maxArguments means any number; with maxArguments 2 and three arguments, at(2)
    // names the first one too many.
    if (maxArguments >= 0 && count > maxArguments) {
        return usageError(QStringLiteral("too many arguments ('%1'); usage: %2")
                              .arg(m_parser.positionalArguments().at(maxArguments), m_synopsis));
    }
    return std::nullopt;
}

bool CommandLine::isSet(const QString &name) const
{
    return m_parser.isSet(name);
}

QByteArray CommandLine::value(const QString &name) const
{
    return m_parser.value(name).toLatin1();
}

QByteArrayList CommandLine::arguments() const
{
    QByteArrayList result;
    for (const QString &arg : m_parser.positionalArguments())
        result.append(arg.toLatin1());
    return result;
}

bool CommandLine::readPort(const QString &name, std::optional<quint16> *port) const
{
    if (!isSet(name))
        return true;
    *port = ParsePort(value(name));
    return acceptedOrReported(name, port->has_value(), QStringLiteral("a port number (1-65535)"));
}

bool CommandLine::readSeconds(const QString &name, std::optional<double> *seconds) const
{
    if (!isSet(name))
        return true;
    *seconds = ParseSeconds(value(name));
    return acceptedOrReported(name, seconds->has_value(),
                              QStringLiteral("a number of seconds (above 0, at most 86400)"));
}

bool CommandLine::readWholeNumber(const QString &name, qint64 min, qint64 max,
                                  std::optional<qint64> *number) const
{
    if (!isSet(name))
        return true;
    *number = ParseWholeNumber(value(name), min, max);
    return acceptedOrReported(name, number->has_value(),
                              QStringLiteral("a whole number from %1 to %2").arg(min).arg(max));
}

bool CommandLine::acceptedOrReported(const QString &name, bool accepted,
                                     const QString &expected) const
{
    if (!accepted) {
        // The quoted value is the parser's value for the option, the last one given, so the
        // message shows what was actually read.
        usageError(
            QStringLiteral("--%1: '%2' is not %3").arg(name, m_parser.value(name), expected));
    }
    return accepted;
}

// The priority prefix and the program name lead the line; the return value lets a caller end main
// with it directly.
int CommandLine::usageError(const QString &text) const
{
    // Latin-1 gives back the bytes of the arguments quoted in the text as they were typed.
    writeLine(stderr, PriorityPrefix(LogPriority::Error) + m_program.toLatin1() + ": "
                          + LogLine(text.toLatin1(), ProgramMessageLimit));
    return kExitUsage;
}

} // namespace www
