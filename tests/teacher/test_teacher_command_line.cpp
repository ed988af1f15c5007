// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "teacher/TeacherCommandLine.h"
#include "text/Version.h"

#include "TestSupport.h"

#include <QProcess>
#include <QtTest>

using www::ParseTeacherCommandLine;
using www::TeacherCommandLine;
using Action = www::TeacherCommandLine::Action;

// Checks the teacher program's command line twice: directly through ParseTeacherCommandLine, and
// by starting the built program and reading its exit code, stdout and stderr.
class TestTeacherCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("output"); // a part of it
        QTest::addColumn<QByteArray>("configDir");
        QTest::addColumn<int>("port"); // 0: none
        const int run = int(Action::Run);
        const int print = int(Action::Print);
        const int usage = int(Action::UsageError);
        // Builds a row whose argument list starts with the program name, as argv does, followed by
        // the given UTF-8 arguments.
        const auto row = [](const char *name,
                            std::initializer_list<const char *> utf8) -> QTestData & {
            QStringList args {QStringLiteral("www-class")};
            for (const char *arg : utf8)
                args << QString::fromUtf8(arg);
            return QTest::newRow(name) << args;
        };
        // With no options the action is Run, and configDir and port stay unset; the column values
        // QByteArray() and 0 stand for unset.
        row("nothing", {}) << run << QString() << QByteArray() << 0;
        row("both", {"--config-dir", "/k", "--port", "6000"})
            << run << QString() << QByteArray("/k") << 6000;
        // The =value form keeps the value exactly as written, so the trailing slash in "/k/"
        // survives.
        row("equalsForms", {"--config-dir=/k/", "--port=5081"})
            << run << QString() << QByteArray("/k/") << 5081;
        row("help", {"--help"}) << print << QStringLiteral("Usage: www-class [options]\n")
                                << QByteArray() << 0;
        row("helpNamesThePort", {"-h"})
            << print << QStringLiteral("klassen-port, default 5081") << QByteArray() << 0;
        // The version text comes from the second argument that parse passes to
        // ParseTeacherCommandLine, so it reads 9.8.7 here and not the built version.
        row("version", {"--version"})
            << print << QStringLiteral("www-class 9.8.7\n") << QByteArray() << 0;
        // Port numbers outside 1-65535 are refused as usage errors, so 0 is one.
        row("portZero", {"--port=0"})
            << usage << QStringLiteral("www-class: --port: '0' is not a port number (1-65535)")
            << QByteArray() << 0;
        row("portWord", {"--port", "klasse"})
            << usage << QStringLiteral("--port: 'klasse'") << QByteArray() << 0;
        row("missingValue", {"--config-dir"})
            << usage << QStringLiteral("www-class: missing value after '--config-dir'")
            << QByteArray() << 0;
        row("emptyConfigDir", {"--config-dir="})
            << usage << QStringLiteral("www-class: --config-dir: the directory name is empty")
            << QByteArray() << 0;
        row("unknownOption", {"--announce"})
            << usage << QStringLiteral("www-class: unknown option 'announce'") << QByteArray() << 0;
        // A bare word that is not an option is refused, even when it looks like an address.
        row("anArgument", {"10.0.0.7"})
            << usage
            << QStringLiteral("www-class: no arguments besides the options, not '10.0.0.7'")
            << QByteArray() << 0;
    }
    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        QFETCH(QString, output);
        QFETCH(QByteArray, configDir);
        QFETCH(int, port);
        const TeacherCommandLine result = ParseTeacherCommandLine(args, QStringLiteral("9.8.7"));
        QCOMPARE(int(result.action), action);
        // contains() with a null QString is true for any output, so the Run rows check only the
        // action here.
        QVERIFY2(result.output.contains(output), qPrintable(result.output));
        // For usage errors only the one-line message is checked; configDir and port are not
        // compared.
        if (action == int(Action::UsageError)) {
            QVERIFY(!result.output.contains(QLatin1Char('\n'))); // one line
            return;
        }
        // value_or turns an unset optional into the empty array or 0, so an unset value matches
        // the row's "none" entries.
        QCOMPARE(result.configDir.value_or(QByteArray()), configDir);
        QCOMPARE(int(result.port.value_or(0)), port);
    }

    // The program itself: printing works without a display, a window is refused in one
    // German line with exit code 1, a usage error wins over the missing display.
    void program_withoutDisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        // The real program prints its built version, so the expected text is made from
        // www::kVersion.
        QTest::newRow("version") << QStringList {QStringLiteral("--version")} << 0
                                 << QByteArray("www-class ") + www::kVersion + "\n"
                                 << QByteArray();
        QTest::newRow("help") << QStringList {QStringLiteral("--help")} << 0
                              << QByteArray("Usage: www-class [options]\n") << QByteArray();
        // With no options the program tries to open its window, and without a display it exits
        // with code 1.
        QTest::newRow("window") << QStringList() << 1 << QByteArray()
                                << QByteArray("www-class: Keine grafische Anzeige gefunden");
        // A usage error exits with code 2 and prints a single newline-terminated line before any
        // display is looked for.
        QTest::newRow("usage") << QStringList {QStringLiteral("--port=x")} << 2 << QByteArray()
                               << QByteArray("www-class: --port: 'x' is not a port number "
                                             "(1-65535)\n");
    }
    void program_withoutDisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        // Only the window row needs a missing display; where displayCanBeMissing() is false, that
        // row is skipped.
        if (exitCode == 1 && !wwwtest::displayCanBeMissing())
            QSKIP("a Windows session always has a display");
        const wwwtest::ProgramRun run = wwwtest::runWithoutDisplay(QStringLiteral(WWW_CLASS), args);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.out.startsWith(out), run.out.constData());
        QVERIFY2(run.err.startsWith(err), run.err.constData());
        // stderr must hold exactly one line when a message is expected, and none otherwise.
        QCOMPARE(run.err.count('\n'), err.isEmpty() ? 0 : 1);
    }

    // Started on the offscreen display with a configuration directory that holds no
    // www.ini, it says on stderr what it could not read and what it uses instead.
    void program_saysWhatItCouldNotRead()
    {
        QTemporaryDir dir;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the window open with no display present.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), dir.path()); // its preferences go there
        // Without XDG_CONFIG_HOME the preferences fall back under HOME, which is inside the
        // temporary directory.
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(WWW_CLASS),
                      {QStringLiteral("--config-dir"), dir.path(), QStringLiteral("--port"),
                       QStringLiteral("45081")});
        QVERIFY(program.waitForStarted(10000));
        const QByteArray expected = "www-class: cannot read " + QFile::encodeName(dir.path())
                                    + "/www.ini (no such file); no machines listed, the class "
                                      "view counts as off, listening on UDP port 45081\n";
        QByteArray err;
        // stderr is gathered over several reads because the line may arrive in pieces; the wait
        // also ends early if the program exits.
        QTRY_VERIFY_WITH_TIMEOUT((err += program.readAllStandardError()).contains(expected)
                                     || program.state() == QProcess::NotRunning,
                                 20000);
        QVERIFY2(program.state() == QProcess::Running, err.constData());
        QVERIFY(wwwtest::endProgram(program));
    }
};

// Runs without a GUI application in the test process itself, because the test only parses and
// starts a separate process.
QTEST_GUILESS_MAIN(TestTeacherCommandLine)
#include "test_teacher_command_line.moc"
