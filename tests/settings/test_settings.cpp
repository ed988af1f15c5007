// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "os/File.h"
#include "settings/IniFile.h"
#include "settings/Platform.h"
#include "settings/Settings.h"

#include "TestSupport.h"
#include "Unprivileged.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace www;

namespace {

// Converts a path to the local 8-bit file-name encoding, because the settings functions take and
// return paths as QByteArray.
QByteArray bytesOf(const QString &path)
{
    return QFile::encodeName(path);
}

// The system's temporary directory with a closing '/'. LoadSettings gives this as filesDir when
// www-files is not set, and the same path plus "www/" as webRoot.
QByteArray tempDirBytes()
{
    return QFile::encodeName(QDir::tempPath()) + '/';
}

// Keeps /etc/www-server/ of the machine out of the tests.
class SystemDirGuard
{
public:
    // Reads the global system configuration directory before replacing it. The default empty value
    // leaves no system directory to search. The destructor puts the saved value back, so each test
    // leaves the platform setting as it found it, even when an ASSERT leaves the test early.
    explicit SystemDirGuard(const QByteArray &dir = QByteArray())
        : m_saved(platform::SystemConfigDir())
    {
        platform::SetSystemConfigDir(dir);
    }
    ~SystemDirGuard() { platform::SetSystemConfigDir(m_saved); }

private:
    // The directory that was set when the guard was built; it is restored on destruction.
    QByteArray m_saved;
};

// ---------------------------------------------------------------------------------------
// FindConfigDir

struct ConfigDirCase
{
    // Used both as the gtest name of the case and by PrintTo, so it must be a valid identifier and
    // differ between cases.
    const char *name;
    QString suiteFileName; // empty: no suite settings file
    // The raw bytes written to the suite file. The cases use CRLF line ends and mixed case, and
    // the file is read as it stands.
    QByteArray suiteText;
    QByteArray expected; // "<prog>" stands for the program directory
};

// gtest finds this overload by argument-dependent lookup and prints only the case name in failure
// messages, not the raw bytes of the struct.
void PrintTo(const ConfigDirCase &c, std::ostream *os)
{
    *os << c.name;
}

class FindConfigDirTest : public ::testing::TestWithParam<ConfigDirCase>
{
};

// Each case calls FindConfigDir twice, with and without a closing separator on the program
// directory, and both calls must give the same result.
TEST_P(FindConfigDirTest, readsPfadOrFallsBackToProgramDir)
{
    const ConfigDirCase &c = GetParam();
    // With no system directory only a suite file beside the program can supply Pfad, so the
    // fallback cases really reach the program directory.
    SystemDirGuard noSystemDir;
    wwwtest::TemporaryDir program;
    // Ends in '/', as "<prog>" expects. For example, noSuiteFile must get back exactly this
    // string, closing slash included.
    const QByteArray programDir = bytesOf(program.path()) + '/';
    // An empty file name writes nothing, which tests the case with no suite file at all.
    if (!c.suiteFileName.isEmpty()) {
        ASSERT_TRUE(wwwtest::writeFile(program.filePath(c.suiteFileName), c.suiteText));
    }

    QByteArray expected = c.expected;
    expected.replace("<prog>", programDir);
    EXPECT_EQ(FindConfigDir(programDir), expected);
    // Also without the closing separator on the program directory.
    EXPECT_EQ(FindConfigDir(bytesOf(program.path())), expected);
}

// The cases show how Pfad is read. A closing '/' is added when missing, and backslashes become
// slashes, so \\server\klasse becomes //server/klasse/. File name, section and key match in any
// case. An empty Pfad, one of only spaces, or a file without a [Config] section falls back to the
// program directory.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindConfigDirTest,
    ::testing::Values(ConfigDirCase {"noSuiteFile", {}, {}, "<prog>"},
                      ConfigDirCase {"pfadWithSlash", QStringLiteral("Tavrix.INI"),
                                     "[Config]\r\nPfad=/srv/klasse/\r\n", "/srv/klasse/"},
                      ConfigDirCase {"pfadWithoutSlash", QStringLiteral("Tavrix.INI"),
                                     "[Config]\r\nPfad=/srv/klasse\r\n", "/srv/klasse/"},
                      ConfigDirCase {"backslashesStandForSlashes", QStringLiteral("Tavrix.INI"),
                                     "[Config]\r\nPfad=\\\\server\\klasse\r\n", "//server/klasse/"},
                      ConfigDirCase {"fileNameInOtherCase", QStringLiteral("tavrix.ini"),
                                     "[config]\r\npfad=/srv/x\r\n", "/srv/x/"},
                      ConfigDirCase {"fileNameAllUpper", QStringLiteral("TAVRIX.INI"),
                                     "[CONFIG]\r\nPFAD=/srv/y\r\n", "/srv/y/"},
                      ConfigDirCase {"emptyPfad", QStringLiteral("Tavrix.INI"),
                                     "[Config]\r\nPfad=\r\n", "<prog>"},
                      ConfigDirCase {"blankPfadCountsAsEmpty", QStringLiteral("Tavrix.INI"),
                                     "[Config]\r\nPfad=    \r\n", "<prog>"},
                      ConfigDirCase {"noConfigSection", QStringLiteral("Tavrix.INI"),
                                     "[Other]\r\nPfad=/x\r\n", "<prog>"}),
    [](const ::testing::TestParamInfo<ConfigDirCase> &info) {
        // Uses the case's name as the test's suffix, so a failure names the case.
        return std::string(info.param.name);
    });

// The system directory is searched only when no suite file lies beside the program; a file beside
// the program takes precedence.
TEST(FindConfigDirSystem, suiteFileInSystemDirectoryIsUsedWhenNoneBesideProgram)
{
    wwwtest::TemporaryDir program;
    wwwtest::TemporaryDir etc;
    ASSERT_TRUE(wwwtest::writeFile(etc.filePath(QStringLiteral("Tavrix.INI")),
                                   "[Config]\nPfad=/srv/system\n"));
    // Points the system directory at the temporary etc, with a closing '/'. The guard restores the
    // earlier value at the end of the test.
    SystemDirGuard systemDir(bytesOf(etc.path()) + '/');
    // The program directory has no suite file yet, so Pfad comes from the system copy.
    EXPECT_EQ(FindConfigDir(bytesOf(program.path())), "/srv/system/");

    // One beside the program wins.
    ASSERT_TRUE(wwwtest::writeFile(program.filePath(QStringLiteral("Tavrix.INI")),
                                   "[Config]\nPfad=/srv/local\n"));
    // Now both files exist, and the one beside the program must win.
    EXPECT_EQ(FindConfigDir(bytesOf(program.path())), "/srv/local/");
}

// ---------------------------------------------------------------------------------------
// The system's directories of programs never serve as the configuration directory

struct ProgramDirCase
{
    const char *name;
    // The placeholders are replaced in the test body, because the temporary path is only known at
    // run time.
    QByteArray dir; // "<temp>" stands for a fresh temporary directory, "<link>" for a link
                    // to /usr/bin inside it
    bool system;
};

void PrintTo(const ProgramDirCase &c, std::ostream *os)
{
    *os << c.name;
}

class SystemProgramDirTest : public ::testing::TestWithParam<ProgramDirCase>
{
};

// Skipped unless the platform's table lists /usr/bin. The cases check that IsSystemProgramDir
// follows links and resolves "..", so a path is judged by where it really leads.
TEST_P(SystemProgramDirTest, isJudgedByItsRealPath)
{
    if (!www::os::SystemProgramDirectories().contains("/usr/bin"))
        GTEST_SKIP() << "the table names the directories of programs of Linux";
    const ProgramDirCase &c = GetParam();
    wwwtest::TemporaryDir temp;
    const QByteArray tempDir = bytesOf(temp.path());
    // The link is made before every case, although only linkToUsrBin uses it, so "<link>" always
    // resolves to /usr/bin.
    ASSERT_TRUE(wwwtest::makeSymbolicLink("/usr/bin", tempDir + "/link"));
    QByteArray dir = c.dir;
    dir.replace("<temp>", tempDir);
    dir.replace("<link>", tempDir + "/link");
    // Streams the resolved directory so a failure shows the path after the placeholders were
    // replaced.
    EXPECT_EQ(platform::IsSystemProgramDir(dir), c.system) << dir.constData();
}

// Listed directories count with or without a closing slash. So do folders below /usr/lib and
// /usr/share, and paths that reach a listed directory through ".." or a link. /usr itself, folders
// in /opt or home, a build tree and the empty string do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemProgramDirTest,
    ::testing::Values(ProgramDirCase {"usrBin", "/usr/bin/", true},
                      ProgramDirCase {"usrBinWithoutSlash", "/usr/bin", true},
                      ProgramDirCase {"bin", "/bin/", true},
                      ProgramDirCase {"usrSbin", "/usr/sbin/", true},
                      ProgramDirCase {"usrLocalBin", "/usr/local/bin/", true},
                      ProgramDirCase {"usrLocalBinByDotDot", "/usr/bin/../local/bin/", true},
                      ProgramDirCase {"belowUsrLib", "/usr/lib/www-server/", true},
                      ProgramDirCase {"belowUsrShare", "/usr/share/www-server/bin/", true},
                      ProgramDirCase {"linkToUsrBin", "<link>/", true},
                      ProgramDirCase {"ownFolderInOpt", "/opt/www-server/", false},
                      ProgramDirCase {"ownFolderAtHome", "/home/lehrer/www-server/", false},
                      ProgramDirCase {"usrItself", "/usr/", false},
                      ProgramDirCase {"buildTree", "<temp>/build/src/shell/", false},
                      ProgramDirCase {"empty", "", false}),
    [](const ::testing::TestParamInfo<ProgramDirCase> &info) {
        return std::string(info.param.name);
    });

// Whatever the system: its own directories of programs, and folders below the trees of
// programs (where an installer puts ours: C:\Program Files\WWW-Server), count; a folder
// of the user's does not.
TEST(SystemProgramDirs, theSystemsOwnCountAndAFolderOfTheUsersDoesNot)
{
    // The table must not be empty on any platform, and each directory it lists must be judged a
    // system directory itself.
    const QByteArrayList directories = www::os::SystemProgramDirectories();
    ASSERT_FALSE(directories.isEmpty());
    for (const QByteArray &dir : directories)
        EXPECT_TRUE(platform::IsSystemProgramDir(dir)) << dir.constData();
    // For each program tree, a folder below it must count as well.
    for (const QByteArray &tree : www::os::SystemProgramTrees())
        EXPECT_TRUE(platform::IsSystemProgramDir(tree + "/WWW-Server/")) << tree.constData();
    wwwtest::TemporaryDir own;
    // A fresh temporary folder of the user's must not count.
    EXPECT_FALSE(platform::IsSystemProgramDir(bytesOf(own.path())));
}

// Points XDG_CONFIG_HOME at a temporary directory so UserConfigDir lands inside it. Tests are
// skipped where the platform does not follow that variable.
class UserConfigFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before it is overwritten so TearDown can restore it. An empty saved value is taken
        // as unset and the variable is removed.
        m_saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", bytesOf(m_home.path()));
        // Checked only after the variable is set, because the user's folder is derived from it.
        if (!platform::UserConfigDir().startsWith(bytesOf(m_home.path())))
            GTEST_SKIP() << "the user's folder for settings is the system's own (Windows: "
                            "AppData), which a test cannot point elsewhere";
    }
    void TearDown() override
    {
        if (m_saved.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_saved);
    }
    // The fallback FindConfigDir is expected to give: the home directory plus "/www-server/",
    // closing slash included.
    QByteArray userDir() const { return bytesOf(m_home.path()) + "/www-server/"; }

    wwwtest::TemporaryDir m_home;
    QByteArray m_saved;
};

// Installed, the programs live in /usr/bin, which root may write: a teacher trying the
// program as root must not get www.ini and page folders among the system's programs.
TEST_F(UserConfigFixture, systemProgramDirFallsBackToUserConfigDirEvenWhenWritable)
{
    // Without a system directory, only a suite file in /usr/bin could change the result, and that
    // case is skipped just below.
    SystemDirGuard noSystemDir;
    // A real suite file there would supply Pfad and hide the fallback being tested.
    if (!platform::FindSuiteSettingsFile("/usr/bin/").isEmpty())
        GTEST_SKIP() << "this machine has a Tavrix.INI in /usr/bin";
    // Both /usr/bin/ and /usr/local/bin without a slash give the user's folder. This holds even
    // when the process could write there, for example as root.
    EXPECT_EQ(FindConfigDir("/usr/bin/"), userDir());
    EXPECT_EQ(FindConfigDir("/usr/local/bin"), userDir());
}

TEST_F(UserConfigFixture, unusableProgramDirFallsBackToUserConfigDirCreatedOnFirstSave)
{
    SystemDirGuard noSystemDir;
    wwwtest::TemporaryDir program;
    // A directory that does not exist counts as not writable, so FindConfigDir must fall back to
    // the user's folder.
    QByteArray programDir = bytesOf(program.path()) + "/gone/"; // not there, so not writable
    // Finding the directory must not create it; the next check confirms that nothing exists yet.
    const QByteArray configDir = FindConfigDir(programDir);
    EXPECT_EQ(configDir, userDir());
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(configDir))); // not created by finding

    QString error;
    ASSERT_TRUE(SaveServerSettings(configDir + "www.ini", "10.0.0.1", "www.a.de", "3", &error))
        << error.toStdString();
    // The new file holds only the machine's section: the address in brackets, then Domain and
    // Platz, each line ending in CRLF.
    EXPECT_EQ(wwwtest::readFile(QFile::decodeName(configDir + "www.ini")),
              "[10.0.0.1]\r\nDomain=www.a.de\r\nPlatz=3\r\n");
}

TEST_F(UserConfigFixture, readOnlyProgramDirFallsBackToUserConfigDir)
{
    WWWTEST_NEEDS_POSIX_RIGHTS();
    SystemDirGuard noSystemDir;
    wwwtest::TemporaryDir program;
    // Removes the owner's write right, leaving read and execute, so the directory can be listed
    // but not written.
    QFile::setPermissions(program.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    wwwtest::RunAsNobody({bytesOf(program.path()), bytesOf(m_home.path())},
                         [&] { EXPECT_EQ(FindConfigDir(bytesOf(program.path())), userDir()); });
    // Gives the write right back, so the temporary directory can be changed again afterwards.
    QFile::setPermissions(program.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// ---------------------------------------------------------------------------------------
// LoadSettings

TEST(LoadSettingsTest, missingFileGivesDefaultsAndCreatesNothing)
{
    // The defaults are checked field by field against a file that does not exist.
    wwwtest::TemporaryDir dir;
    const QByteArray iniPath = bytesOf(dir.path()) + "/www.ini";
    const LoadedSettings s = LoadSettings(iniPath, "10.0.0.7");
    EXPECT_EQ(s.port, 5080);
    EXPECT_EQ(s.filesDir, tempDirBytes());
    EXPECT_EQ(s.webRoot, tempDirBytes() + "www/");
    EXPECT_FALSE(s.largeDisplayAtStart);
    EXPECT_EQ(s.domain, "");
    EXPECT_EQ(s.platz, "");
    EXPECT_EQ(s.delay, 0);
    // Loading must never create the file it reads.
    EXPECT_FALSE(QFile::exists(QFile::decodeName(iniPath)));
}

TEST(LoadSettingsTest, missingConfigDirGivesDefaults)
{
    wwwtest::TemporaryDir dir;
    // A missing directory gives the same defaults as a missing file, here with an empty address.
    const LoadedSettings s = LoadSettings(bytesOf(dir.path()) + "/missing/www.ini", "");
    EXPECT_EQ(s.port, 5080);
    EXPECT_EQ(s.webRoot, tempDirBytes() + "www/");
}

// One file and address, and the full LoadedSettings expected from them; readsEachValue compares
// seven fields.
struct LoadCase
{
    const char *name;
    QByteArray file;
    QByteArray localAddress;
    LoadedSettings expected;
};

void PrintTo(const LoadCase &c, std::ostream *os)
{
    *os << c.name;
}

// Starts from a default LoadedSettings and sets filesDir and webRoot to the temporary directory,
// because those defaults depend on the machine. The lambda then changes only the fields the case
// alters.
LoadedSettings with(std::function<void(LoadedSettings &)> change)
{
    LoadedSettings s;
    s.filesDir = tempDirBytes();
    s.webRoot = tempDirBytes() + "www/";
    change(s);
    return s;
}

class LoadSettingsCases : public ::testing::TestWithParam<LoadCase>
{
};

// Fields are compared one by one, so a failure names the field that differs.
TEST_P(LoadSettingsCases, readsEachValue)
{
    const LoadCase &c = GetParam();
    wwwtest::TemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("www.ini"));
    ASSERT_TRUE(wwwtest::writeFile(path, c.file));
    // The address picks the section whose Domain and Platz are read. All other address sections
    // are ignored.
    const LoadedSettings s = LoadSettings(bytesOf(path), c.localAddress);
    EXPECT_EQ(s.port, c.expected.port);
    EXPECT_EQ(s.filesDir, c.expected.filesDir);
    EXPECT_EQ(s.webRoot, c.expected.webRoot);
    EXPECT_EQ(s.largeDisplayAtStart, c.expected.largeDisplayAtStart);
    EXPECT_EQ(s.domain, c.expected.domain);
    EXPECT_EQ(s.platz, c.expected.platz);
    EXPECT_EQ(s.delay, c.expected.delay);
}

// Port rules shown by the cases: 0x and $ mark hex, so 0x13D8 is 1*4096+3*256+13*16+8 = 5080 and
// $1F90 is 8080. Trailing text or an empty value gives the default, and -1 is kept with no range
// check. Any nonzero Grossanzeige number is true and a word is false. A negative delay is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadSettingsCases,
    ::testing::Values(
        LoadCase {"fullWindowsFile",
                  "[common]\r\nwww-port=6000\r\nwww-files=\\srv\\www-files\r\nGrossanzeige=1\r\n"
                  "delay=250\r\n\r\n[10.0.0.7]\r\nDomain=www.m\xfc"
                  "ller.de\r\nPlatz=12\r\n"
                  "[10.0.0.8]\r\nDomain=other\r\nPlatz=13\r\n",
                  "10.0.0.7", with([](LoadedSettings &s) {
                      s.port = 6000;
                      s.filesDir = "/srv/www-files/";
                      s.webRoot = "/srv/www-files/www/";
                      s.largeDisplayAtStart = true;
                      s.domain = "www.m\xfc"
                                 "ller.de";
                      s.platz = "12";
                      s.delay = 250;
                  })},
        LoadCase {"filesDirWithSlashSameAsWithout", "[common]\nwww-files=/data/f/\n", "x",
                  with([](LoadedSettings &s) {
                      // A closing '/' in www-files gives the same result as none.
                      s.filesDir = "/data/f/";
                      s.webRoot = "/data/f/www/";
                  })},
        LoadCase {"filesDirWithBackslashAtEnd", "[common]\nwww-files=/data/f\\\n", "x",
                  with([](LoadedSettings &s) {
                      // A closing backslash is turned into '/', like the other backslashes.
                      s.filesDir = "/data/f/";
                      s.webRoot = "/data/f/www/";
                  })},
        LoadCase {"emptyFilesDirStaysEmpty", "[common]\nwww-files=\n", "x",
                  with([](LoadedSettings &s) {
                      // An empty www-files is not replaced by the default, so webRoot becomes the
                      // relative "www/".
                      s.filesDir = "";
                      s.webRoot = "www/";
                  })},
        LoadCase {"portInHex", "[common]\nwww-port=0x13D8\n", "x",
                  with([](LoadedSettings &s) { s.port = 5080; })},
        LoadCase {"portHexOther", "[common]\nwww-port=$1F90\n", "x",
                  with([](LoadedSettings &s) { s.port = 8080; })},
        LoadCase {"portWithUnitIsDefault", "[common]\nwww-port=8080tcp\n", "x",
                  with([](LoadedSettings &) {})},
        LoadCase {"portEmptyIsDefault", "[common]\nwww-port=\n", "x",
                  with([](LoadedSettings &) {})},
        LoadCase {"portNotRangeChecked", "[common]\nwww-port=-1\n", "x",
                  with([](LoadedSettings &s) { s.port = -1; })},
        LoadCase {"grossanzeigeTwo", "[common]\nGrossanzeige=2\n", "x",
                  with([](LoadedSettings &s) { s.largeDisplayAtStart = true; })},
        LoadCase {"grossanzeigeMinusOne", "[common]\nGrossanzeige=-1\n", "x",
                  with([](LoadedSettings &s) { s.largeDisplayAtStart = true; })},
        LoadCase {"grossanzeigeWordIsOff", "[common]\nGrossanzeige=ja\n", "x",
                  with([](LoadedSettings &) {})},
        LoadCase {"negativeDelayUnchanged", "[common]\ndelay=-500\n", "x",
                  with([](LoadedSettings &s) { s.delay = -500; })},
        LoadCase {"sectionNamedByAddressAnyCase", "[HostA]\nDOMAIN=d\nplatz=p\n", "hosta",
                  with([](LoadedSettings &s) {
                      // The section name matches the address in any case, and so do the key names.
                      s.domain = "d";
                      s.platz = "p";
                  })},
        LoadCase {"emptyAddressReadsEmptySection", "[]\nDomain=leer\nPlatz=0\n", "",
                  with([](LoadedSettings &s) {
                      // An empty address reads the section named "[]".
                      s.domain = "leer";
                      s.platz = "0";
                  })},
        LoadCase {"otherMachinesSectionNotRead", "[10.0.0.8]\nDomain=other\n", "10.0.0.7",
                  with([](LoadedSettings &) {})}),
    [](const ::testing::TestParamInfo<LoadCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// SaveServerSettings

QString expectedMessage(const QByteArray &iniPath)
{
    // The exact message every failing save in these tests must put into the error string, with the
    // path decoded from the file-name encoding.
    return QStringLiteral("nach ") + QFile::decodeName(iniPath)
           + QStringLiteral(" kann nicht geschrieben werden");
}

// A shared file with a comment line, a blank line, a backslash path and a non-ASCII byte in the
// section of 10.0.0.8. Saves must keep all of these bytes.
const QByteArray sharedFile = "; Klasse 7b\r\n[common]\r\nwww-port=5080\r\nwww-files=c:\\temp\r\n"
                              "Grossanzeige=0\r\ndelay=0\r\n\r\n[10.0.0.8]\r\nDomain=caf\xe9.de\r\n"
                              "Platz=2\r\n";

class SaveFixture : public ::testing::Test
{
protected:
    // The same file as iniFile, as bytes for the settings functions; iniFile gives it as a QString
    // for the test helpers.
    QByteArray iniPath() const { return bytesOf(m_dir.path()) + "/www.ini"; }
    QString iniFile() const { return m_dir.filePath(QStringLiteral("www.ini")); }
    wwwtest::TemporaryDir m_dir;
};

TEST_F(SaveFixture, twoMachinesKeepTheirOwnSectionsAndCommonStaysByteForByte)
{
    ASSERT_TRUE(wwwtest::writeFile(iniFile(), sharedFile));
    QString error;
    ASSERT_TRUE(SaveServerSettings(iniPath(), "10.0.0.7", "www.a.de", "1", &error));
    ASSERT_TRUE(SaveServerSettings(iniPath(), "10.0.0.8", "www.b.de", "", &error));

    EXPECT_EQ(wwwtest::readFile(iniFile()),
              "; Klasse 7b\r\n[common]\r\nwww-port=5080\r\nwww-files=c:\\temp\r\n"
              "Grossanzeige=0\r\ndelay=0\r\n\r\n[10.0.0.8]\r\nDomain=www.b.de\r\n"
              "Platz=\r\n[10.0.0.7]\r\nDomain=www.a.de\r\nPlatz=1\r\n");
    const LoadedSettings a = LoadSettings(iniPath(), "10.0.0.7");
    const LoadedSettings b = LoadSettings(iniPath(), "10.0.0.8");
    EXPECT_EQ(a.domain, "www.a.de");
    EXPECT_EQ(a.platz, "1");
    EXPECT_EQ(b.domain, "www.b.de");
    EXPECT_EQ(b.platz, ""); // the key stays, with an empty value
    // No lock file may be left after the saves.
    EXPECT_FALSE(QFile::exists(QFile::decodeName(SettingsLockPath(iniPath()))));
}

// Each save reads the file again instead of reusing what an earlier save saw, so a section added
// in between by another machine is kept.
TEST_F(SaveFixture, rereadsTheFileSoAnotherMachinesSaveInBetweenSurvives)
{
    ASSERT_TRUE(wwwtest::writeFile(iniFile(), sharedFile));
    QString error;
    ASSERT_TRUE(SaveServerSettings(iniPath(), "10.0.0.7", "a", "1", &error));
    // Another machine rewrites the file after our start.
    QByteArray changed = wwwtest::readFile(iniFile());
    // Stands for another machine adding its section between our two saves.
    changed.append("[10.0.0.9]\r\nDomain=neu\r\n");
    ASSERT_TRUE(wwwtest::writeFile(iniFile(), changed));
    ASSERT_TRUE(SaveServerSettings(iniPath(), "10.0.0.7", "a2", "1", &error));
    EXPECT_EQ(LoadSettings(iniPath(), "10.0.0.9").domain, "neu");
    EXPECT_EQ(LoadSettings(iniPath(), "10.0.0.7").domain, "a2");
}

// Saving to a file that does not exist creates it. With an empty address the section is named
// "[]", and LoadSettings with "" reads it back.
TEST_F(SaveFixture, emptyAddressWritesSectionWithEmptyName)
{
    QString error;
    ASSERT_TRUE(SaveServerSettings(iniPath(), "", "leer.de", "5", &error));
    EXPECT_EQ(wwwtest::readFile(iniFile()), "[]\r\nDomain=leer.de\r\nPlatz=5\r\n");
    EXPECT_EQ(LoadSettings(iniPath(), "").domain, "leer.de");
}

TEST_F(SaveFixture, missingConfigDirFailsWithMessageAndCreatesNothing)
{
    // The directory "missing" does not exist. The test requires the save to fail rather than
    // create it.
    const QByteArray path = bytesOf(m_dir.path()) + "/missing/www.ini";
    QString error;
    EXPECT_FALSE(SaveServerSettings(path, "10.0.0.7", "a", "1", &error));
    EXPECT_EQ(error, expectedMessage(path));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("missing"))));
}

TEST_F(SaveFixture, readOnlyConfigDirFailsAndLeavesOldFileWhole)
{
    WWWTEST_NEEDS_POSIX_RIGHTS();
    ASSERT_TRUE(wwwtest::writeFile(iniFile(), sharedFile));
    // Read and execute only for the owner: the file can still be read, but nothing new can be
    // created in the directory.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    wwwtest::RunAsNobody({bytesOf(m_dir.path())}, [&] {
        QString error;
        EXPECT_FALSE(SaveServerSettings(iniPath(), "10.0.0.8", "x", "y", &error));
        EXPECT_EQ(error, expectedMessage(iniPath()));
    });
    QFile::setPermissions(m_dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Checked after the rights are restored: the old file must be unchanged, byte for byte.
    EXPECT_EQ(wwwtest::readFile(iniFile()), sharedFile);
}

TEST_F(SaveFixture, readOnlyFileFailsAndStaysUnchanged)
{
    WWWTEST_NEEDS_POSIX_RIGHTS();
    ASSERT_TRUE(wwwtest::writeFile(iniFile(), sharedFile));
    // Now the directory is writable but the file itself is read-only. The save must still fail and
    // leave the file unchanged, so replacing the file within the directory does not count as a way
    // round.
    QFile::setPermissions(iniFile(), QFileDevice::ReadOwner);
    wwwtest::RunAsNobody({bytesOf(m_dir.path())}, [&] {
        QString error;
        EXPECT_FALSE(SaveServerSettings(iniPath(), "10.0.0.8", "x", "y", &error));
        EXPECT_EQ(error, expectedMessage(iniPath()));
    });
    EXPECT_EQ(wwwtest::readFile(iniFile()), sharedFile);
}

TEST_F(SaveFixture, unreadableExistingFileIsNeverReplaced)
{
    // A directory where the file should be: it cannot be read, so writing would lose it.
    ASSERT_TRUE(QDir().mkpath(iniFile()));
    QString error;
    // The existing entry at that path cannot be read, so the save must fail rather than put a new
    // file in its place.
    EXPECT_FALSE(SaveServerSettings(iniPath(), "10.0.0.8", "x", "y", &error));
    EXPECT_EQ(error, expectedMessage(iniPath()));
    // The directory standing in the file's place is still there afterwards.
    EXPECT_TRUE(QFileInfo(iniFile()).isDir());
}

TEST_F(SaveFixture, staleLockOfACrashedMachineIsTakenOver)
{
    ASSERT_TRUE(wwwtest::writeFile(iniFile(), sharedFile));
    const QString lockPath = QFile::decodeName(SettingsLockPath(iniPath()));
    // A lock file left behind, as if another machine crashed while holding it.
    ASSERT_TRUE(wwwtest::writeFile(lockPath, "4242\nwww-server\nanother-machine\n"));
    {
        QFile lock(lockPath);
        ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
        // Moves the lock's modification time back by 3600 seconds.
        ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
    }
    // Started before the save. The save must finish in under half of SettingsLockWaitMs, which
    // shows the old lock was taken over instead of being waited out.
    QDeadlineTimer quick(SettingsLockWaitMs / 2);
    QString error;
    EXPECT_TRUE(SaveServerSettings(iniPath(), "10.0.0.7", "a", "1", &error)) << error.toStdString();
    EXPECT_FALSE(quick.hasExpired());
    EXPECT_EQ(LoadSettings(iniPath(), "10.0.0.7").domain, "a");
}

// ---------------------------------------------------------------------------------------
// 20 machines saving at the same moment. The test binary starts itself 20 times with
// the filter below; each child saves its own section as soon as the go file appears.

constexpr int machineCount = 20;

// Does nothing unless started by ConcurrentSave with the environment set. It writes ready-<index>,
// waits for the go file, then saves the section of 10.0.1.<index>.
TEST(ConcurrentSaveChild, run)
{
    const QByteArray ini = qgetenv("WWW_SAVE_CHILD_INI");
    if (ini.isEmpty())
        GTEST_SKIP() << "only run as a child of ConcurrentSave";
    const QByteArray index = qgetenv("WWW_SAVE_CHILD_INDEX");
    const QString syncDir = QFile::decodeName(qgetenv("WWW_SAVE_CHILD_SYNC"));
    ASSERT_TRUE(
        wwwtest::writeFile(syncDir + QStringLiteral("/ready-") + QFile::decodeName(index), "1"));
    // If go never appears within 60 seconds, the loop ends and the child saves anyway, so it never
    // hangs.
    QDeadlineTimer deadline(60000);
    while (!QFile::exists(syncDir + QStringLiteral("/go")) && !deadline.hasExpired())
        QThread::usleep(200);
    QString error;
    ASSERT_TRUE(
        SaveServerSettings(ini, "10.0.1." + index, "server" + index, "Platz " + index, &error))
        << error.toStdString();
}

// Starts the test program machineCount times, filtered to ConcurrentSaveChild.run. It waits until
// each child has written its ready file, then writes go so all of them save at nearly the same
// moment.
TEST(ConcurrentSave, twentyMachinesAtOnceKeepAllSectionsAndCommon)
{
    wwwtest::TemporaryDir config;
    wwwtest::TemporaryDir sync;
    const QByteArray iniPath = bytesOf(config.path()) + "/www.ini";
    ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(iniPath), sharedFile));

    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < machineCount; ++i) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WWW_SAVE_CHILD_INI"), QFile::decodeName(iniPath));
        env.insert(QStringLiteral("WWW_SAVE_CHILD_INDEX"), QString::number(i));
        env.insert(QStringLiteral("WWW_SAVE_CHILD_SYNC"), sync.path());
        child->setProcessEnvironment(env);
        // Merges stderr into stdout, so readAll after a failure shows all of the child's output.
        child->setProcessChannelMode(QProcess::MergedChannels);
        // Runs the same test program again; the filter runs only the child test.
        child->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=ConcurrentSaveChild.run")});
        children.push_back(std::move(child));
    }
    const bool allReady = wwwtest::waitFor(
        [&] {
            return QDir(sync.path()).entryList({QStringLiteral("ready-*")}, QDir::Files).size()
                   == machineCount;
        },
        60000);
    // go is written before allReady is checked, so children that are waiting are released even
    // when the wait failed, instead of each waiting out its 60 seconds.
    ASSERT_TRUE(wwwtest::writeFile(sync.filePath(QStringLiteral("go")), "1"));
    ASSERT_TRUE(allReady);

    for (auto &child : children) {
        // Each child gets up to 60 seconds to finish. Its exit code is 0 only when its save
        // succeeded.
        ASSERT_TRUE(child->waitForFinished(60000));
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 0) << child->readAll().toStdString();
    }

    const QByteArray after = wwwtest::readFile(QFile::decodeName(iniPath));
    // The new sections go after the existing content, so the file must still begin with sharedFile
    // unchanged.
    EXPECT_TRUE(after.startsWith(sharedFile)) << after.toStdString();
    // No child's section may be lost when another machine writes at the same time.
    for (int i = 0; i < machineCount; ++i) {
        const QByteArray index = QByteArray::number(i);
        const LoadedSettings s = LoadSettings(iniPath, "10.0.1." + index);
        EXPECT_EQ(s.domain, "server" + index);
        EXPECT_EQ(s.platz, "Platz " + index);
    }
    IniFile ini(iniPath);
    EXPECT_EQ(ini.readString("common", "www-files", {}), "c:\\temp");
    EXPECT_EQ(ini.readInteger("common", "www-port", 0), 5080);
    EXPECT_EQ(ini.readString("common", "Grossanzeige", {}), "0");
    EXPECT_EQ(ini.readString("common", "delay", {}), "0");
    EXPECT_EQ(ini.readString("10.0.0.8", "Domain", {}), "caf\xe9.de");
    // Neither the lock nor a temporary file may remain. QDir::Hidden includes dot files in the
    // listing.
    EXPECT_FALSE(QFile::exists(QFile::decodeName(SettingsLockPath(iniPath))));
    // No temporary file is left behind either.
    EXPECT_EQ(QDir(config.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList {QStringLiteral("www.ini")});
}

} // namespace
