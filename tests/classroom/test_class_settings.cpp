// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "classroom/ClassSettings.h"

#include "settings/IniFile.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

using namespace www;

namespace {

// ---------------------------------------------------------------------------------------
// Reading

struct ReadCase
{
    const char *name;
    QByteArray common; // the lines of [common]
    bool announce;
    quint16 port;
    int warnings;
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadTest : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ReadTest, readsWithTheIntegerRule)
{
    const ReadCase &c = GetParam();
    IniFile ini("/klasse/www.ini");
    // CRLF line ends throughout, as the class file uses.
    ini.setContents("[common]\r\nwww-port=5080\r\n" + c.common
                    + "[10.0.0.7]\r\nKlassenansicht=1\r\nklassen-port=6000\r\n");
    wwwtest::CapturedMessages warnings("www.classroom");
    const ClassSettings settings = ReadClassSettings(ini);
    EXPECT_EQ(settings.announce, c.announce);
    EXPECT_EQ(settings.port, c.port);
    EXPECT_EQ(warnings.lines.size(), c.warnings) << warnings.lines.join(u'\n').toStdString();
    for (const QString &line : std::as_const(warnings.lines))
        EXPECT_TRUE(line.startsWith(QStringLiteral("/klasse/www.ini: [common] ")))
            << line.toStdString();
}

// Integer rule: any nonzero integer is on, including -1 and 0x1. The key's case and spaces around
// '=' do not matter. A word or an empty value is off, with one warning. Port 0x1771 is 4096 + 1792
// + 112 + 1 = 6001. Ports 0 and 65536 and trailing text are rejected with a warning and give 5081,
// while 65535 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTest,
    ::testing::Values(ReadCase {"missingKeysOff", "", false, 5081, 0},
                      ReadCase {"on", "Klassenansicht=1\r\n", true, 5081, 0},
                      ReadCase {"off", "Klassenansicht=0\r\n", false, 5081, 0},
                      ReadCase {"twoIsOn", "Klassenansicht=2\r\n", true, 5081, 0},
                      ReadCase {"minusOneIsOn", "Klassenansicht=-1\r\n", true, 5081, 0},
                      ReadCase {"hexIsOn", "Klassenansicht=0x1\r\n", true, 5081, 0},
                      ReadCase {"keyInOtherCase", "KLASSENANSICHT = 1\r\n", true, 5081, 0},
                      ReadCase {"wordIsOffWithWarning", "Klassenansicht=ja\r\n", false, 5081, 1},
                      ReadCase {"emptyIsOffWithWarning", "Klassenansicht=\r\n", false, 5081, 1},
                      ReadCase {"port", "klassen-port=6001\r\n", false, 6001, 0},
                      ReadCase {"portInHex", "klassen-port=0x1771\r\n", false, 6001, 0},
                      ReadCase {"portZero", "klassen-port=0\r\n", false, 5081, 1},
                      ReadCase {"portTooLarge", "klassen-port=65536\r\n", false, 5081, 1},
                      ReadCase {"portWithUnit", "klassen-port=6001udp\r\n", false, 5081, 1},
                      ReadCase {"both", "Klassenansicht=1\r\nklassen-port=65535\r\n", true, 65535,
                                0}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Switching on for the class

const QByteArray kClassIni = "; Klasse 8b\r\n[common]\r\nwww-port=5080\r\nKlassenansicht=0\r\n\r\n"
                             "[10.0.0.7]\r\nDomain=zoo.de\r\nPlatz=1\r\n";

// Only "Klassenansicht=0" becomes "=1". The comment line, CRLF ends and the other section stay
// byte for byte, and no ".lock" file is left beside the file. Switching back restores the original
// exactly.
TEST(WriteClassViewSwitch, changesTheOneKeyAndNothingElse)
{
    wwwtest::TemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("www.ini"));
    ASSERT_TRUE(wwwtest::writeFile(path, kClassIni));
    QString error;
    ASSERT_TRUE(WriteClassViewSwitch(QFile::encodeName(path), true, &error)) << error.toStdString();
    EXPECT_EQ(wwwtest::readFile(path),
              QByteArray(kClassIni).replace("Klassenansicht=0", "Klassenansicht=1"));
    EXPECT_TRUE(ReadClassSettings(QFile::encodeName(path)).announce);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".lock")));

    ASSERT_TRUE(WriteClassViewSwitch(QFile::encodeName(path), false, &error));
    EXPECT_EQ(wwwtest::readFile(path), kClassIni);
}

// An existing section named in another case, "[Common]", gets the key at its end, keeping the
// file's LF ends. A file without such a section gets a [common] section appended in its own CRLF
// ends. A missing file is created with CRLF.
TEST(WriteClassViewSwitch, addsTheKeyToCommonOrTheSectionOrTheFile)
{
    wwwtest::TemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("www.ini"));
    QString error;
    ASSERT_TRUE(wwwtest::writeFile(path, "[10.0.0.7]\nDomain=zoo.de\n[Common]\nwww-port=5080\n"));
    ASSERT_TRUE(WriteClassViewSwitch(QFile::encodeName(path), true, &error));
    EXPECT_EQ(wwwtest::readFile(path),
              "[10.0.0.7]\nDomain=zoo.de\n[Common]\nwww-port=5080\nKlassenansicht=1\n");

    ASSERT_TRUE(wwwtest::writeFile(path, "[10.0.0.7]\r\nDomain=zoo.de\r\n"));
    ASSERT_TRUE(WriteClassViewSwitch(QFile::encodeName(path), true, &error));
    EXPECT_EQ(wwwtest::readFile(path),
              "[10.0.0.7]\r\nDomain=zoo.de\r\n[common]\r\nKlassenansicht=1\r\n");

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(WriteClassViewSwitch(QFile::encodeName(path), true, &error));
    EXPECT_EQ(wwwtest::readFile(path), "[common]\r\nKlassenansicht=1\r\n");
}

// Fails without creating the directory. The error names the path as given.
TEST(WriteClassViewSwitch, missingDirectoryFailsWithTheMessage)
{
    wwwtest::TemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.path()) + "/fehlt/www.ini";
    QString error;
    EXPECT_FALSE(WriteClassViewSwitch(path, true, &error));
    EXPECT_EQ(error,
              QStringLiteral("nach %1 kann nicht geschrieben werden").arg(QFile::decodeName(path)));
}

// ---------------------------------------------------------------------------------------
// Noticing a change

class WatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = QFile::encodeName(m_dir.filePath(QStringLiteral("www.ini")));
        ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(m_path), kClassIni));
    }

    // Rewrites the file in place (same inode), as an editor on the file server might.
    void rewriteInPlace(const QByteArray &text)
    {
        // Truncating and writing keeps the same inode, unlike WriteClassViewSwitch, which replaces
        // the file. The file is closed when QFile goes out of scope.
        QFile file(QFile::decodeName(m_path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
    }

    wwwtest::TemporaryDir m_dir;
    QByteArray m_path;
};

// The long interval leaves only the explicit poll() calls to look. poll() returns true whenever
// the file changed, and settingsChanged fires only when the switch or the port differ.
TEST_F(WatcherTest, reportsChangesOfTheTwoKeysAndOfTheFile)
{
    ClassSettingsWatcher watcher(m_path);
    QList<ClassSettings> reported;
    int fileChanges = 0;
    QObject::connect(&watcher, &ClassSettingsWatcher::settingsChanged,
                     [&](const ClassSettings &s) { reported.append(s); });
    QObject::connect(&watcher, &ClassSettingsWatcher::fileChanged, [&] { ++fileChanges; });
    watcher.start(3600000); // the test looks itself
    EXPECT_FALSE(watcher.settings().announce);
    EXPECT_EQ(watcher.contents(), kClassIni);
    EXPECT_EQ(watcher.fileState(), ClassSettingsWatcher::FileState::Read);
    EXPECT_EQ(fileChanges, 0) << "start reads without signals";

    EXPECT_FALSE(watcher.poll()) << "unchanged";

    // Same size, same inode, within the same second: the nanoseconds and the change
    // time tell.
    rewriteInPlace(QByteArray(kClassIni).replace("Klassenansicht=0", "Klassenansicht=1"));
    EXPECT_TRUE(watcher.poll());
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].announce);

    // A save by another machine (locked, replaced by rename).
    QString error;
    ASSERT_TRUE(WriteClassViewSwitch(m_path, false, &error));
    EXPECT_TRUE(watcher.poll());
    ASSERT_EQ(reported.size(), 2);
    EXPECT_FALSE(reported[1].announce);

    // Another machine's server name changes the file but not the settings.
    rewriteInPlace(QByteArray(kClassIni).replace("zoo.de", "tier.de"));
    EXPECT_TRUE(watcher.poll());
    EXPECT_EQ(reported.size(), 2);
    // One for each of the three file changes so far, including the name change that left the
    // settings alone.
    EXPECT_EQ(fileChanges, 3);
    EXPECT_TRUE(watcher.contents().contains("tier.de"));

    rewriteInPlace("[common]\r\nKlassenansicht=1\r\nklassen-port=6000\r\n");
    EXPECT_TRUE(watcher.poll());
    ASSERT_EQ(reported.size(), 3);
    // Here klassen-port=6000 stands in [common], so it is taken.
    EXPECT_EQ(reported[2], (ClassSettings {true, 6000}));

    // A missing file gives the defaults, once.
    ASSERT_TRUE(QFile::remove(QFile::decodeName(m_path)));
    // The first poll after removal reports the change and the defaults. The second finds nothing
    // new.
    EXPECT_TRUE(watcher.poll());
    EXPECT_FALSE(watcher.poll());
    ASSERT_EQ(reported.size(), 4);
    EXPECT_EQ(reported[3], ClassSettings());
    EXPECT_TRUE(watcher.contents().isEmpty());
    EXPECT_EQ(watcher.fileState(), ClassSettingsWatcher::FileState::Missing);
}

// Something that is no regular file keeps the settings of before, with one warning.
TEST_F(WatcherTest, unreadableFileKeepsTheSettingsWithOneWarning)
{
    // Starts on, so the test can show that the setting is kept when the file becomes unreadable.
    rewriteInPlace("[common]\r\nKlassenansicht=1\r\n");
    ClassSettingsWatcher watcher(m_path);
    watcher.start(3600000);
    ASSERT_TRUE(watcher.settings().announce);
    int reported = 0;
    QObject::connect(&watcher, &ClassSettingsWatcher::settingsChanged, [&] { ++reported; });

    wwwtest::CapturedMessages warnings("www.classroom");
    ASSERT_TRUE(QFile::remove(QFile::decodeName(m_path)));
    // A named pipe, which must not hold the watcher up; where the file system has none
    // (Windows), a folder.
    if (!wwwtest::makeNamedPipe(m_path)) {
        ASSERT_TRUE(QDir().mkdir(QFile::decodeName(m_path)));
    }
    // Two polls and still one warning. Neither returns true nor emits settingsChanged, and the
    // settings stay on.
    EXPECT_FALSE(watcher.poll());
    EXPECT_FALSE(watcher.poll());
    EXPECT_TRUE(watcher.settings().announce);
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(watcher.fileState(), ClassSettingsWatcher::FileState::Unreadable);
    EXPECT_EQ(watcher.fileError(), QStringLiteral("no regular file of at most 16 MiB"));
    ASSERT_EQ(warnings.lines.size(), 1);
    EXPECT_TRUE(warnings.lines[0].contains(QStringLiteral("keeping the class settings")));

    ASSERT_TRUE(wwwtest::removeTree(m_path));
    ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(m_path), "[common]\r\nKlassenansicht=1\r\n"));
    // A regular file again counts as a change, but with the same settings no settingsChanged
    // follows.
    EXPECT_TRUE(watcher.poll());
    EXPECT_EQ(reported, 0) << "the same settings again";
    EXPECT_EQ(watcher.fileState(), ClassSettingsWatcher::FileState::Read);
    EXPECT_TRUE(watcher.fileError().isEmpty());
}

// Running on the event loop, the watcher notices a switch within its interval.
TEST_F(WatcherTest, noticesOnItsOwnTimer)
{
    // Driven only by its timer, with no explicit poll. The switch written after start() must be
    // reported within the wait limit.
    ClassSettingsWatcher watcher(m_path);
    bool on = false;
    QObject::connect(&watcher, &ClassSettingsWatcher::settingsChanged,
                     [&](const ClassSettings &s) { on = s.announce; });
    watcher.start(20);
    QString error;
    ASSERT_TRUE(WriteClassViewSwitch(m_path, true, &error));
    EXPECT_TRUE(wwwtest::waitFor([&] { return on; }, 10000));
}

} // namespace
