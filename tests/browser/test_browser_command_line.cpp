// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "browser/BrowserCommandLine.h"
#include "text/Version.h"

#include "TestSupport.h"

#include <QtTest>

using www::BrowserCommandLine;
using www::ParseBrowserCommandLine;
using Action = www::BrowserCommandLine::Action;

// Checks ParseBrowserCommandLine as a plain function over argument lists, then runs the built
// www-browser program with no display to see its exit codes and output streams.
class TestBrowserCommandLine : public QObject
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
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QByteArray>("target");
        // The actions are kept as ints so they fit a QTest column; parse compares them as ints
        // too.
        const int run = int(Action::Run);
        const int print = int(Action::Print);
        const int usage = int(Action::UsageError);
        // Arguments as UTF-8, as a terminal passes them.
        const auto row = [](const char *name,
                            std::initializer_list<const char *> utf8) -> QTestData & {
            // The program name goes first, as argv[0] would, so every row's own arguments start at
            // index 1.
            QStringList args {QStringLiteral("www-browser")};
            for (const char *arg : utf8)
                args << QString::fromUtf8(arg);
            return QTest::newRow(name) << args;
        };
        // The defaults every later row falls back to: no config dir, no port (compared as 0), a
        // timeout of 30000 ms and an empty target.
        row("nothing", {}) << run << QString() << QByteArray() << 0 << 30000 << QByteArray();
        // "2.5" seconds is expected as 2500 ms, so the timeout is given in seconds and may be
        // fractional.
        row("all", {"--config-dir", "/k", "--port=5081", "--timeout", "2.5", "zoo.de/a.txt"})
            << run << QString() << QByteArray("/k") << 5081 << 2500
            << QByteArray("zoo.de/a.txt");
        // The "=" forms parse like the two-word forms; 0.001 seconds gives 1 ms.
        row("equalsForms", {"--config-dir=/k", "--timeout=0.001"})
            << run << QString() << QByteArray("/k") << 0 << 1 << QByteArray();
        // "\xc3\xa4" is the UTF-8 of 'ä'. The target is expected as the one Windows-1252 byte
        // 0xE4, not as the two UTF-8 bytes.
        row("targetUmlautAsWindows1252", {"b\xc3\xa4r.de"})
            << run << QString() << QByteArray() << 0 << 30000 << QByteArray("b\xe4r.de");
        // After "--", "--port" is taken as the target and not as an option waiting for its value.
        row("dashDashEndsOptions", {"--", "--port"})
            << run << QString() << QByteArray() << 0 << 30000 << QByteArray("--port");
        row("help", {"--help"}) << print << QStringLiteral("Usage: www-browser [options] [TARGET]")
                                << QByteArray() << 0 << 30000 << QByteArray();
        // The port value 0 is refused on its own (row portZero), yet here --version still prints
        // and exits normally. A print request therefore wins over this bad value.
        row("version", {"--version", "--port=0"})
            << print << QStringLiteral("www-browser 9.8.7\n") << QByteArray() << 0 << 30000
            << QByteArray();
        // 65536 is one above the highest port. The full one-line message is compared here; the
        // rows below check only the part that quotes the value.
        row("portAbove", {"--port", "65536"})
            << usage << QStringLiteral("www-browser: --port: '65536' is not a port number (1-65535)")
            << QByteArray() << 0 << 30000 << QByteArray();
        // Zero, a hexadecimal form and a leading plus sign are all refused, although the last two
        // would convert to valid ports: only plain decimal digits are accepted.
        row("portZero", {"--port=0"}) << usage << QStringLiteral("--port: '0'") << QByteArray() << 0
                                      << 30000 << QByteArray();
        row("portHex", {"--port=0x13DA"}) << usage << QStringLiteral("--port: '0x13DA'")
                                          << QByteArray() << 0 << 30000 << QByteArray();
        row("portSign", {"--port=+80"}) << usage << QStringLiteral("--port: '+80'") << QByteArray()
                                        << 0 << 30000 << QByteArray();
        // The timeout must be above 0 and at most 86400 seconds (one day). 86400.5 is half a
        // second over, and the exponent form "1e2" is refused even though it means 100.
        row("timeoutZero", {"--timeout=0"})
            << usage
            << QStringLiteral("www-browser: --timeout: '0' is not a number of seconds (above 0, "
                              "at most 86400)")
            << QByteArray() << 0 << 30000 << QByteArray();
        row("timeoutAboveADay", {"--timeout=86400.5"}) << usage << QStringLiteral("--timeout:")
                                                       << QByteArray() << 0 << 30000 << QByteArray();
        row("timeoutExponent", {"--timeout=1e2"}) << usage << QStringLiteral("--timeout: '1e2'")
                                                  << QByteArray() << 0 << 30000 << QByteArray();
        // Missing value after an option, an unknown option (named without its dashes) and a second
        // target are each a one-line usage error.
        row("missingValue", {"--port"}) << usage << QStringLiteral("www-browser: missing value after '--port'")
                                        << QByteArray() << 0 << 30000 << QByteArray();
        row("unknownOption", {"--bunt"}) << usage << QStringLiteral("www-browser: unknown option 'bunt'")
                                         << QByteArray() << 0 << 30000 << QByteArray();
        row("twoTargets", {"a", "b"}) << usage << QStringLiteral("www-browser: one TARGET only")
                                      << QByteArray() << 0 << 30000 << QByteArray();
        // An empty value given with "=" is refused, just as a missing value is.
        row("emptyConfigDir", {"--config-dir="}) << usage << QStringLiteral("--config-dir:")
                                                 << QByteArray() << 0 << 30000 << QByteArray();
    }

    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        QFETCH(QString, output);
        QFETCH(QByteArray, configDir);
        QFETCH(int, port);
        QFETCH(int, timeoutMs);
        QFETCH(QByteArray, target);
        const BrowserCommandLine result = ParseBrowserCommandLine(args, QStringLiteral("9.8.7"));
        QCOMPARE(int(result.action), action);
        // The output is checked with contains, so a row whose expected text is empty accepts any
        // output.
        QVERIFY2(result.output.contains(output), qPrintable(result.output));
        if (action == int(Action::UsageError)) {
            // A usage error must fit one line; the parsed fields are not compared for it, because
            // such rows carry only placeholder values.
            QVERIFY(!result.output.contains(QLatin1Char('\n'))); // one line
            return;
        }
        // value_or turns an absent optional into the row's empty or zero value, so "not given" and
        // the row's default compare equal.
        QCOMPARE(result.configDir.value_or(QByteArray()), configDir);
        QCOMPARE(int(result.port.value_or(0)), port);
        QCOMPARE(result.timeoutMs, timeoutMs);
        QCOMPARE(result.target, target);
    }

    // The program itself, without any display: printing works, a window is refused in one
    // German line with exit code 1, a usage error wins over the missing display.
    void program_withoutDisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        // The expected line is built from kVersion, so the row follows the version the program was
        // built with.
        QTest::newRow("version") << QStringList {QStringLiteral("--version")} << 0
                                 << QByteArray("www-browser ") + www::kVersion + "\n"
                                 << QByteArray();
        QTest::newRow("help") << QStringList {QStringLiteral("-h")} << 0
                              << QByteArray("Usage: www-browser [options] [TARGET]\n")
                              << QByteArray();
        // Exit codes in these rows: 0 for printing, 1 for a window that cannot open, 2 for a usage
        // error. The German display message is checked only by its start.
        QTest::newRow("window") << QStringList {QStringLiteral("zoo.de")} << 1 << QByteArray()
                                << QByteArray("www-browser: Keine grafische Anzeige gefunden");
        QTest::newRow("usage") << QStringList {QStringLiteral("--port=x")} << 2 << QByteArray()
                               << QByteArray("www-browser: --port: 'x' is not a port number "
                                             "(1-65535)\n");
    }
    void program_withoutDisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        // WWW_BROWSER is the path of the built program, passed in by the build.
        const wwwtest::ProgramRun run =
            wwwtest::runWithoutDisplay(QStringLiteral(WWW_BROWSER), args);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, exitCode);
        // out and err are compared as prefixes, so the help text may continue after its usage
        // line.
        QVERIFY2(run.out.startsWith(out), run.out.constData());
        QVERIFY2(run.err.startsWith(err), run.err.constData());
        // The error stream holds exactly one line when an error is expected and nothing otherwise,
        // so neither failure spills onto further lines.
        QCOMPARE(run.err.count('\n'), err.isEmpty() ? 0 : 1);
    }
};

// GUILESS: parsing and the child program need no widgets, and the child is started without a
// display anyway.
QTEST_GUILESS_MAIN(TestBrowserCommandLine)
#include "test_browser_command_line.moc"
