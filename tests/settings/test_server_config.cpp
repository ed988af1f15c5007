// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// The start-up's reads as both servers use them: the configuration directory, www.ini,
// the command-line overrides, and a warning for each setting that could not be read.

#include "settings/Platform.h"
#include "settings/ServerConfig.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace www;

namespace {

// Builds program/, config/ and files/www/ under a temporary directory, and makes
// program/Tavrix.INI point its Pfad at config. ReadServerConfig, started from program/, reaches
// the configuration directory through that entry.
class ServerConfigTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The system configuration directory is saved and cleared here and restored in TearDown,
        // so each test starts from the same empty value whatever an earlier test set.
        m_savedSystemDir = platform::SystemConfigDir();
        platform::SetSystemConfigDir(QByteArray());
        // m_root ends in '/', so the subdirectories below are appended directly.
        m_root = QFile::encodeName(m_dir.path()) + '/';
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(m_root + "program")));
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(m_root + "config")));
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(m_root + "files/www")));
        pointPfadAt(m_root + "config");
    }
    void TearDown() override { platform::SetSystemConfigDir(m_savedSystemDir); }

    // Rewrites Tavrix.INI; the directory is given without a trailing '/', and the result still
    // comes back with one, as configDir shows.
    void pointPfadAt(const QByteArray &dir)
    {
        ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(m_root + "program/Tavrix.INI"),
                                       "[Config]\r\nPfad=" + dir + "\r\n"));
    }
    void writeIni(const QByteArray &text)
    {
        ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(m_root + "config/www.ini"), text));
    }
    ServerStartup read(const ConfigOverrides &overrides = {})
    {
        return ReadServerConfig(m_root + "program", "10.0.0.7", overrides);
    }

    wwwtest::TemporaryDir m_dir;
    QByteArray m_root;
    QByteArray m_savedSystemDir;
    // Each test compares the lines collected here with the warnings it expects.
    wwwtest::CapturedMessages m_warnings {"www.settings"};
};

// filesDir is www-files with '/' appended, and webRoot is filesDir plus "www/". With every value
// readable, no warning may appear.
TEST_F(ServerConfigTest, readableSettings_fillTheConfigurationWithoutAWord)
{
    writeIni("[common]\r\nwww-port=6000\r\nwww-files=" + m_root
             + "files\r\nGrossanzeige=1\r\n"
               "delay=250\r\n[10.0.0.7]\r\nDomain=server1\r\nPlatz=P3\r\n");
    const ServerStartup s = read();
    EXPECT_EQ(s.config.localAddress, "10.0.0.7");
    EXPECT_EQ(s.config.configDir, m_root + "config/");
    EXPECT_EQ(s.config.iniPath, m_root + "config/www.ini");
    EXPECT_EQ(s.config.filesDir, m_root + "files/");
    EXPECT_EQ(s.config.webRoot, m_root + "files/www/");
    EXPECT_EQ(s.config.port, 6000);
    EXPECT_TRUE(s.config.largeDisplayAtStart);
    EXPECT_EQ(s.domain, "server1");
    EXPECT_EQ(s.platz, "P3");
    EXPECT_EQ(s.delay, 250);
    EXPECT_EQ(m_warnings.lines, QStringList());
}

TEST_F(ServerConfigTest, overrides_replaceWhatTheFilesSay)
{
    writeIni("[common]\r\nwww-port=6000\r\nwww-files=/nowhere\r\n[10.0.0.7]\r\nDomain=ini\r\n");
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(m_root + "other/sub")));
    ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(m_root + "other/www.ini"),
                                   "[10.0.0.7]\r\nPlatz=from-other\r\n"));
    ConfigOverrides overrides;
    overrides.configDir = m_root + "other";
    overrides.port = 5081;
    // Backslashes stand for '/', as in "www-files".
    overrides.filesDir = QByteArray(m_root + "other\\sub\\").replace('/', '\\');
    overrides.serverName = "cli";
    const ServerStartup s = read(overrides);
    EXPECT_EQ(s.config.configDir, m_root + "other/");
    EXPECT_EQ(s.config.iniPath, m_root + "other/www.ini");
    EXPECT_EQ(s.platz, "from-other");
    EXPECT_EQ(s.config.port, 5081);
    EXPECT_EQ(s.config.filesDir, m_root + "other/sub/");
    EXPECT_EQ(s.config.webRoot, m_root + "other/sub/www/");
    EXPECT_EQ(s.domain, "cli");
    EXPECT_EQ(m_warnings.lines, QStringList());
}

// Arranges one faulty setup, the port that must result and the exact warnings, in their order.
struct WarningCase
{
    const char *name;
    std::function<void(ServerConfigTest &)> arrange; // may call writeIni, pointPfadAt
    QByteArray ini;                                  // written when not empty
    // The port the configuration must end with; 5080 is the default.
    qint32 port;
    QStringList warnings; // "<root>" stands for the temporary directory
    bool fromFile = true; // the status line may say the settings came from www.ini
};

void PrintTo(const WarningCase &c, std::ostream *os)
{
    *os << c.name;
}

class ServerConfigWarnings : public ServerConfigTest,
                             public ::testing::WithParamInterface<WarningCase>
{
};

TEST_P(ServerConfigWarnings, eachUnreadableSettingIsNamedAndTheDefaultStays)
{
    const WarningCase &c = GetParam();
    if (!c.ini.isEmpty())
        writeIni(c.ini);
    if (c.arrange)
        c.arrange(*this);
    const ServerStartup s = read();
    EXPECT_EQ(s.config.port, c.port);
    QStringList expected = c.warnings;
    // The temporary root is only known at run time, so it is put into the expected texts here.
    expected.replaceInStrings(QStringLiteral("<root>"), QFile::decodeName(m_root));
    EXPECT_EQ(m_warnings.lines, expected);
    EXPECT_EQ(s.settingsFromFile, c.fromFile);
}

// www-files points at the system temp directory, which exists, so rows built on this text get no
// files-directory warning.
const QByteArray kFiles = "[common]\r\nwww-files=" + QFile::encodeName(QDir::tempPath()) + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerConfigWarnings,
    ::testing::Values(
        WarningCase {"missingConfigDirectory",
                     [](ServerConfigTest &t) { t.pointPfadAt(t.m_root + "gone"); },
                     {},
                     5080,
                     {QStringLiteral("configuration directory <root>gone/ does not exist; "
                                     "using the default settings")},
                     false},
        // A directory in the file's place cannot be read, not even by root.
        WarningCase {"unreadableIni",
                     [](ServerConfigTest &t) {
                         ASSERT_TRUE(QDir().mkpath(QFile::decodeName(t.m_root + "config/www.ini")));
                     },
                     {},
                     5080,
                     {QStringLiteral("cannot read <root>config/www.ini (file to open is a "
                                     "directory); using the default settings")},
                     false},
        WarningCase {"valuesThatAreNoNumbers",
                     nullptr,
                     kFiles + "www-port=8080tcp\r\nGrossanzeige=ja\r\ndelay=\r\n",
                     5080,
                     {QStringLiteral("<root>config/www.ini: [common] www-port=8080tcp is not a "
                                     "number; using 5080"),
                      QStringLiteral("<root>config/www.ini: [common] Grossanzeige=ja is not a "
                                     "number; using 0"),
                      QStringLiteral("<root>config/www.ini: [common] delay= is not a number; "
                                     "using 0")}},
        WarningCase {"hexPortIsANumber", nullptr, kFiles + "www-port=0x13D9\r\n", 5081, {}},
        WarningCase {"missingFilesDirectory",
                     nullptr,
                     "[common]\r\nwww-files=/no/such/dir\r\n",
                     5080,
                     {QStringLiteral("files directory /no/such/dir/ does not exist; no page is "
                                     "found until it is created")}},
        WarningCase {"missingIniFileIsNoFault", nullptr, {}, 5080, {}, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
