// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// Settings files that are no plain small files: a named pipe without a writer, a link to
// /dev/zero, a directory, a socket, a file beyond the size bound, and a www.ini of twenty
// thousand sections. Each is read by every reader the programs have: IniFile itself, the
// servers' start-up (ReadServerConfig, with Tavrix.INI as well) and the browser's name
// service. Each read runs in a child process under a watchdog, so that a reader that
// blocks or reads without end fails here instead of hanging the suite.
// (Here among the client's tests, which see both the settings and the name service.)

#include "client/NameService.h"
#include "settings/IniFile.h"
#include "settings/Platform.h"
#include "settings/ServerConfig.h"
#include "settings/Settings.h"
#include "text/AsciiCase.h"

#include "GuardedChild.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

using www::IniFile;
using www::NameService;

namespace {

std::string str(const QString &text)
{
    return text.toStdString();
}

std::string str(const QByteArray &text)
{
    return text.toStdString();
}

// ---------------------------------------------------------------------------------------
// What stands in the file's place

// Regular files get this text: a port, a machine, and the suite file's "Pfad".
const QByteArray kText = "[common]\r\nwww-port=6001\r\n[10.0.0.8]\r\nDomain=zoo.de\r\n"
                         "[Config]\r\nPfad=/srv/klasse/\r\n";

struct KindCase
{
    const char *name;
    std::function<bool(const QByteArray &path)> make;
    IniFile::FileState state;
    QString reason; // the error text; empty when the file is read
    // Made of POSIX file kinds (named pipes, sockets and devices in a folder, symbolic
    // links): skipped where the system has none of them (wwwtest::posixFileKinds()).
    bool posixKinds = false;
};

void PrintTo(const KindCase &c, std::ostream *os)
{
    *os << c.name;
}

// kText, then zero bytes up to size (a sparse file: no disk space).
bool makeSized(const QByteArray &path, qint64 size)
{
    QFile file(QFile::decodeName(path));
    return wwwtest::writeFile(file.fileName(), kText) && file.resize(size);
}

const qint64 kCap = IniFile::MaxFileSize;

const KindCase kKinds[] = {
    {"namedPipeWithoutWriter", wwwtest::makeNamedPipe, IniFile::FileState::Unreadable,
     QStringLiteral("a named pipe, not a regular file"), true},
    {"linkToDevZero", [](const QByteArray &p) { return wwwtest::makeSymbolicLink("/dev/zero", p); },
     IniFile::FileState::Unreadable, QStringLiteral("a device, not a regular file"), true},
    {"directory", [](const QByteArray &p) { return QDir().mkdir(QFile::decodeName(p)); },
     IniFile::FileState::Unreadable, QStringLiteral("file to open is a directory")},
    // The system itself refuses to open a socket.
    {"socket", wwwtest::makeSocketFile, IniFile::FileState::Unreadable,
     QString::fromLocal8Bit(std::strerror(ENXIO)), true},
    {"largerThanTheBound", [](const QByteArray &p) { return makeSized(p, kCap + 1); },
     IniFile::FileState::TooLarge,
     QStringLiteral("16777217 bytes, more than the 16 MiB a settings file may have")},
    {"exactlyTheBound", [](const QByteArray &p) { return makeSized(p, kCap); },
     IniFile::FileState::Read, QString()},
    // A link to the class's file elsewhere is how a machine may share it.
    {"linkToARegularFile",
     [](const QByteArray &p) {
         return wwwtest::writeFile(QFile::decodeName(p + ".real"), kText)
                && wwwtest::makeSymbolicLink(p + ".real", p);
     },
     IniFile::FileState::Read, QString(), true},
};

class SettingsFileKinds : public ::testing::TestWithParam<KindCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = QFile::encodeName(m_dir.path()) + '/';
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(m_root + "config")));
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(m_root + "program")));
        if (GetParam().posixKinds && !wwwtest::posixFileKinds())
            GTEST_SKIP() << "needs a file kind of POSIX systems that this system has not";
        ASSERT_TRUE(GetParam().make(iniPath()));
    }

    QByteArray iniPath() const { return m_root + "config/www.ini"; }
    bool read() const { return GetParam().state == IniFile::FileState::Read; }

    wwwtest::TemporaryDir m_dir;
    QByteArray m_root;
};

TEST_P(SettingsFileKinds, iniFile_returnsAtOnceWithItsState)
{
    const KindCase &c = GetParam();
    const wwwtest::GuardedOutcome outcome = wwwtest::RunGuarded([&]() -> std::string {
        IniFile ini(iniPath());
        QString error;
        const bool ok = ini.reload(&error);
        if (ok != read() || ini.fileState() != c.state || error != c.reason)
            return "reload gave " + std::to_string(ok) + ", state "
                   + std::to_string(int(ini.fileState())) + ", '" + str(error) + "'";
        // Nothing of a file that is not read counts.
        const QByteArray port = ini.readString("common", "www-port", "none");
        if (port != (read() ? "6001" : "none"))
            return "www-port read as " + str(port);
        return {};
    });
    EXPECT_EQ(outcome.failure, "");
}

TEST_P(SettingsFileKinds, serverStartup_namesTheFileAndTakesTheDefaults)
{
    const KindCase &c = GetParam();
    const wwwtest::GuardedOutcome outcome = wwwtest::RunGuarded([&]() -> std::string {
        wwwtest::CapturedMessages warnings("www.settings");
        www::ConfigOverrides overrides;
        overrides.configDir = m_root + "config";
        const www::ServerStartup s =
            www::ReadServerConfig(m_root + "program", "10.0.0.8", overrides);
        const QStringList expected =
            read() ? QStringList()
                   : QStringList {QStringLiteral("cannot read %1 (%2); using the default settings")
                                      .arg(QFile::decodeName(iniPath()), c.reason)};
        if (warnings.lines != expected)
            return "warnings: " + str(warnings.lines.join(QLatin1Char('|')));
        if (s.config.port != (read() ? 6001 : 5080) || s.settingsFromFile != read()
            || s.domain != (read() ? "zoo.de" : ""))
            return "port " + std::to_string(s.config.port) + ", domain " + str(s.domain);
        return {};
    });
    EXPECT_EQ(outcome.failure, "");
}

// Tavrix.INI of the same kind: the default configuration directory serves.
TEST_P(SettingsFileKinds, suiteFile_namesTheFileAndTakesTheDefaultDirectory)
{
    const KindCase &c = GetParam();
    const QByteArray suite = m_root + "program/Tavrix.INI";
    ASSERT_TRUE(c.make(suite));
    const wwwtest::GuardedOutcome outcome = wwwtest::RunGuarded([&]() -> std::string {
        wwwtest::CapturedMessages warnings("www.settings");
        const QByteArray saved = www::platform::SystemConfigDir();
        www::platform::SetSystemConfigDir(QByteArray());
        const QByteArray dir = www::FindConfigDir(m_root + "program");
        www::platform::SetSystemConfigDir(saved);
        // The search for the suite file passes a directory over, as no file of that name.
        const bool passedOver = QFileInfo(QFile::decodeName(suite)).isDir();
        const QStringList expected =
            read() || passedOver
                ? QStringList()
                : QStringList {QStringLiteral("cannot read %1 (%2); using the default "
                                              "configuration directory")
                                   .arg(QFile::decodeName(suite), c.reason)};
        if (warnings.lines != expected)
            return "warnings: " + str(warnings.lines.join(QLatin1Char('|')));
        if (dir != (read() ? QByteArray("/srv/klasse/") : m_root + "program/"))
            return "configuration directory " + str(dir);
        return {};
    });
    EXPECT_EQ(outcome.failure, "");
}

TEST_P(SettingsFileKinds, browserNameService_knowsAddressesOnly)
{
    const KindCase &c = GetParam();
    const wwwtest::GuardedOutcome outcome = wwwtest::RunGuarded([&]() -> std::string {
        NameService names(iniPath());
        names.refresh();
        const NameService::FileState expected =
            c.state == IniFile::FileState::Read       ? NameService::FileState::Read
            : c.state == IniFile::FileState::TooLarge ? NameService::FileState::TooLarge
                                                      : NameService::FileState::Unreadable;
        if (names.fileState() != expected || names.fileError() != c.reason)
            return "state " + std::to_string(int(names.fileState())) + ", '"
                   + str(names.fileError()) + "'";
        if (names.resolve("zoo.de").kind
            != (read() ? www::Resolution::Kind::Name : www::Resolution::Kind::Unknown))
            return "zoo.de resolved wrongly";
        if (names.port() != (read() ? 6001 : 5080))
            return "port " + std::to_string(names.port());
        // The browser looks again every few seconds; nothing has changed.
        if (names.refresh())
            return "read again without a change";
        return {};
    });
    EXPECT_EQ(outcome.failure, "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, SettingsFileKinds, ::testing::ValuesIn(kKinds),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// A class of twenty thousand machines

// Sections "pc0" to "pc<n-1>" with Domain and Platz; then every tenth again in capitals
// with another Domain (the first key wins) and a key of its own (found in the repeat).
QByteArray manySections(int n)
{
    QByteArray text = "[common]\r\nwww-port=6002\r\n";
    for (int i = 0; i < n; ++i) {
        const QByteArray number = QByteArray::number(i);
        text += "[pc" + number + "]\r\nDomain=name" + number + ".de\r\nPlatz=" + number + "\r\n";
    }
    for (int i = 0; i < n; i += 10) {
        const QByteArray number = QByteArray::number(i);
        text += "[PC" + number + "]\r\nDomain=other.de\r\nExtra=" + number + "\r\n";
    }
    return text;
}

constexpr int kMany = 20000;

class ManySections : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_config = QFile::encodeName(m_dir.path()) + "/config/";
        ASSERT_TRUE(
            wwwtest::writeFile(QFile::decodeName(m_config + "www.ini"), manySections(kMany)));
    }
    wwwtest::TemporaryDir m_dir;
    QByteArray m_config;
};

// The time each read took is printed for the figures in docs/reliability.md; only a hang
// fails.
TEST_F(ManySections, iniFile_findsEveryValueAndEachSectionOnce)
{
    const wwwtest::GuardedOutcome outcome = wwwtest::RunGuarded([&]() -> std::string {
        IniFile ini(m_config + "www.ini");
        const QList<QByteArray> sections = ini.sectionNames();
        if (sections.size() != kMany + 1 || sections.at(1) != "pc0"
            || sections.last() != "pc" + QByteArray::number(kMany - 1))
            return "sections: " + std::to_string(sections.size());
        for (int i = 0; i < kMany; ++i) {
            const QByteArray number = QByteArray::number(i);
            const QByteArray section = (i % 2 ? "Pc" : "pC") + number;
            if (ini.readString(section, "domain", "") != "name" + number + ".de"
                || ini.readString(section, "PLATZ", "") != number
                || ini.readString(section, "Extra", "-") != (i % 10 ? "-" : number))
                return "wrong value in section " + str(section);
        }
        return {};
    });
    EXPECT_EQ(outcome.failure, "");
    std::printf("IniFile, %d sections: all values read in %lld ms\n", kMany,
                static_cast<long long>(outcome.elapsedMs));
}

TEST_F(ManySections, browserAndServers_readTheClass)
{
    const wwwtest::GuardedOutcome names = wwwtest::RunGuarded([&]() -> std::string {
        NameService service(m_config + "www.ini");
        const www::Resolution last = service.resolve("name19999.de");
        if (service.machines().size() != kMany || last.address != "pc19999")
            return "machines: " + std::to_string(service.machines().size());
        if (service.serverNames().size() != kMany)
            return "names: " + std::to_string(service.serverNames().size());
        return {};
    });
    EXPECT_EQ(names.failure, "");

    const wwwtest::GuardedOutcome startup = wwwtest::RunGuarded([&]() -> std::string {
        www::ConfigOverrides overrides;
        overrides.configDir = m_config;
        const www::ServerStartup s = www::ReadServerConfig(m_config, "pc19990", overrides);
        if (s.config.port != 6002 || s.domain != "name19990.de" || s.platz != "19990")
            return "port " + std::to_string(s.config.port) + ", domain " + str(s.domain);
        return {};
    });
    EXPECT_EQ(startup.failure, "");
    std::printf("%d sections: name service %lld ms, server start-up %lld ms\n", kMany,
                static_cast<long long>(names.elapsedMs), static_cast<long long>(startup.elapsedMs));
}

// ---------------------------------------------------------------------------------------
// The index against the reading rules applied line by line

// The reading rules of IniFile.h, scanning the whole text for every lookup.
std::optional<QByteArray> scanForValue(const QByteArray &text, const QByteArray &section,
                                       const QByteArray &key)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    bool inSection = false;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        qsizetype first = 0;
        while (first < line.size() && blank(line[first]))
            ++first;
        if (first == line.size() || line[first] == ';')
            continue;
        if (line[first] == '[') {
            const qsizetype close = line.lastIndexOf(']');
            if (close > first)
                inSection =
                    www::EqualsIgnoringAsciiCase(line.mid(first + 1, close - first - 1), section);
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq < 0 || !inSection)
            continue;
        QByteArray name = line.left(eq);
        while (!name.isEmpty() && blank(name.front()))
            name.remove(0, 1);
        while (!name.isEmpty() && blank(name.back()))
            name.chop(1);
        if (www::EqualsIgnoringAsciiCase(name, key))
            return IniFile::cleanValue(line.mid(eq + 1));
    }
    return std::nullopt;
}

QList<QByteArray> scanForSections(const QByteArray &text)
{
    QList<QByteArray> names;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        qsizetype start = 0;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
            ++start;
        const qsizetype close = line.lastIndexOf(']');
        if (start == line.size() || line[start] != '[' || close <= start)
            continue;
        const QByteArray name = line.mid(start + 1, close - start - 1);
        if (std::none_of(names.cbegin(), names.cend(), [&](const QByteArray &seen) {
                return www::EqualsIgnoringAsciiCase(seen, name);
            }))
            names.append(name);
    }
    return names;
}

// Random texts from pieces that matter to the rules: sections in other letter case,
// repeated and unclosed, keys before any section, repeated, quoted, commented, empty
// names, and all three kinds of line end. Every lookup and the section list must agree
// with the scan, before and after a write.
TEST(IniIndex, agreesWithTheRulesOnRandomTexts)
{
    static const char *const kPieces[] = {"[s]",
                                          "[S]",
                                          "[t]",
                                          " [T] ",
                                          "[]",
                                          "[s",
                                          "[a]b]",
                                          "k=1",
                                          "K = 2",
                                          "k=\"q\"",
                                          "x=3",
                                          ";k=4",
                                          "=5",
                                          "junk",
                                          "",
                                          "\t",
                                          "x = ' y '",
                                          "k="
                                          "\xe4\xf6",
                                          "[x]",
                                          "X=6"};
    static const char *const kEnds[] = {"\n", "\r\n", "\r"};
    static const QByteArray kNames[] = {"s", "t", "", "x", "a]b", "k", "K", "S"};
    QRandomGenerator random(20);
    for (int round = 0; round < 3000; ++round) {
        QByteArray text;
        const int lines = int(random.bounded(14));
        for (int i = 0; i < lines; ++i)
            text += QByteArray(kPieces[random.bounded(int(std::size(kPieces)))])
                    + kEnds[random.bounded(3)];
        if (random.bounded(4) == 0)
            text.chop(1);
        IniFile ini("/nonexistent/www.ini");
        ini.setContents(text);
        const auto compare = [&](const QByteArray &current) {
            for (const QByteArray &section : kNames) {
                for (const QByteArray &key : kNames) {
                    ASSERT_EQ(ini.value(section, key), scanForValue(current, section, key))
                        << "[" << section.constData() << "] " << key.constData() << " in "
                        << current.toPercentEncoding().constData();
                }
            }
            ASSERT_EQ(ini.sectionNames(), scanForSections(current))
                << current.toPercentEncoding().constData();
        };
        compare(text);
        ini.writeString(kNames[random.bounded(4)], kNames[5 + random.bounded(2)], "w");
        compare(ini.contents());
    }
}

} // namespace
