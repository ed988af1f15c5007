// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QCommandLineParser>
#include <QString>

#include <optional>

namespace www {

// Exit statuses that every program of the project shares.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitUsage = 2;

// The command line of one of the project's programs, read the same way by all of them:
// --help and --version print and end the program with status 0; an option's value may
// follow as "--opt=value" or "--opt value"; "--" ends the options; a usage error is one
// line on stderr, "<program>: <what is wrong, naming the option>", and status 2.
//
// Arguments stay bytes: each byte is read as one Latin-1 character, so value() and
// arguments() give back exactly what was typed, whatever its encoding (a server address
// is taken unchanged).
//
// Every program reads its command line first: both readers switch the standard streams to
// binary (os::UseBinaryStandardStreams), so that what a program prints is the same bytes
// on Windows as on Linux.
class CommandLine
{
public:
    // program: the name in messages and in --version; synopsis: the usage line without
    // "Usage: "; help: the whole text of --help.
    CommandLine(QString program, QString synopsis, QString help);

    // An option with a value when valueName is not empty, otherwise a switch. One letter
    // makes a short option ("-h").
    void addOption(const QStringList &names, const QString &valueName = QString());
    // Qt's own long options are written with one dash ("-platform xcb"); a program whose
    // QApplication reads them takes every long option that way too.
    void setSingleDashLongOptions();

    // Reads argv (argv[0] is the program) and expects minArguments to maxArguments
    // arguments besides the options (maxArguments -1: any number). Returns the exit status
    // when the program must end now: 0 after --help or --version, 2 after a usage error;
    // nothing when it goes on.
    std::optional<int> parse(int argc, char **argv, int minArguments, int maxArguments);

    bool isSet(const QString &name) const;
    QByteArray value(const QString &name) const;
    QByteArrayList arguments() const;

    // The value rules: each reads the option's value when it was given; false after the
    // usage error naming the option was printed.
    bool readPort(const QString &name, std::optional<quint16> *port) const;
    bool readSeconds(const QString &name, std::optional<double> *seconds) const;
    bool readWholeNumber(const QString &name, qint64 min, qint64 max,
                         std::optional<qint64> *number) const;

    // Prints "<program>: text" as a usage error; returns kExitUsage.
    int usageError(const QString &text) const;

    QString program() const { return m_program; }

private:
    // True when accepted; otherwise prints "--<name>: '<value>' is not <expected>".
    bool acceptedOrReported(const QString &name, bool accepted, const QString &expected) const;

    QString m_program;
    QString m_synopsis;
    QString m_help;
    QCommandLineParser m_parser;
};

// A TCP port as people type it: decimal digits only, 1 to 65535. (www.ini keeps its own
// integer rule, hexadecimal included; a command line gets one plain form.)
std::optional<quint16> ParsePort(QByteArrayView text);

// A duration in seconds: decimal digits with an optional fraction ("2", "0.5", ".5"),
// above 0 and at most 86400 (a day).
std::optional<double> ParseSeconds(QByteArrayView text);

// Decimal digits only, from min to max.
std::optional<qint64> ParseWholeNumber(QByteArrayView text, qint64 min, qint64 max);

// The command line of a program with a window, read without printing, so that its tests
// see what it would print. Each such program's own result derives from it.
struct WindowCommandLine
{
    enum class Action { Run, Print, UsageError };
    Action action = Action::Run;
    QString output; // Print: the help or version text (stdout); UsageError: one line (stderr)

    std::optional<QByteArray> configDir;
    std::optional<quint16> port;

    // Print: writes output to stdout, UsageError: the line to stderr, and returns the exit
    // status (0, 2); Run: nothing, the program goes on.
    std::optional<int> exitNow() const;
};

// Reads the options every windowed program has: --help, --version, --config-dir DIR and
// --port N. The program adds its own to parser() before read(); they follow these four in
// --help.
class WindowCommandLineReader
{
public:
    // usageLine: the first line of --help ("Usage: www-class [options]"), naming the program
    // as installed, not as it was called.
    WindowCommandLineReader(QString program, QString usageLine, const QString &description,
                            const QString &configDirHelp, const QString &portHelp);

    QCommandLineParser &parser() { return m_parser; }

    // Fills *result; false when it is final: a text to print or a usage error.
    bool read(const QStringList &args, const QString &version, WindowCommandLine *result);
    // Makes *result the usage error "<program>: what".
    void fail(const QString &what, WindowCommandLine *result) const;

private:
    QString m_program;
    QString m_usageLine;
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_configDir;
    QCommandLineOption m_port;
};

// "<program> <version>", the line of --version.
QString VersionLine(const QString &program);

} // namespace www
