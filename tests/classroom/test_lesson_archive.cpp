// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "classroom/LessonArchive.h"

#include "settings/Settings.h"

#include "TestSupport.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ostream>

using namespace www;

namespace {

const QDateTime kLessonEnd(QDate(2026, 12, 14), QTime(9, 30, 41));

// Before the first section, [common] twice in two spellings, a blank line and comments
// inside sections, Windows-1252 bytes, a last line without a line end.
const QByteArray kHead = "; Klasse 8b, Herr M\xfcller\r\n\r\n";
const QByteArray kCommon = "[common]\r\nwww-port=5080\r\nKlassenansicht=1\r\n\r\n";
const QByteArray kFirst = "[10.0.0.7]\r\nDomain=zoo.de\r\n; am Fenster\r\nPlatz=1\r\n\r\n";
const QByteArray kSecond = "  [10.0.0.8]  \r\nDomain=t\xe4tig.de\r\nPlatz=2\r\n";
const QByteArray kCommonAgain = "[Common]\r\ndelay=0\r\n";
const QByteArray kThird = "[10.0.0.9]\r\nDomain=leer";

class LessonArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_config = QFile::encodeName(m_dir.path()) + '/';
        ASSERT_TRUE(put("www.ini", kHead + kCommon + kFirst + kSecond + kCommonAgain + kThird));
        ASSERT_TRUE(put("10.0.0.7/www/index.txt", "Willkommen im Zoo"));
        ASSERT_TRUE(put("10.0.0.7/www/zoo.de/tiere.txt", "Tiere"));
        ASSERT_TRUE(put("10.0.0.8/www/index.txt", "T\xe4tig"));
        // No folder of 10.0.0.9; a folder and files of nobody's section.
        ASSERT_TRUE(put("10.0.0.50/www/index.txt", "Gast"));
        ASSERT_TRUE(put("Vorlagen/start.txt", "Vorlage"));
        ASSERT_TRUE(put("notiz.txt", "Notiz"));
    }

    bool put(const QByteArray &relative, const QByteArray &bytes)
    {
        return wwwtest::writeFile(QFile::decodeName(m_config + relative), bytes);
    }
    QByteArray read(const QByteArray &relative) const
    {
        return wwwtest::readFile(QFile::decodeName(m_config + relative));
    }
    bool exists(const QByteArray &relative) const
    {
        return QFileInfo::exists(QFile::decodeName(m_config + relative));
    }
    QStringList entries(const QByteArray &relative) const
    {
        return QDir(QFile::decodeName(m_config + relative))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    wwwtest::TemporaryDir m_dir;
    QByteArray m_config;
};

TEST_F(LessonArchiveTest, machinesMoveCommonAndForeignFilesStay)
{
    LessonArchiveResult result;
    QString error;
    ASSERT_TRUE(ArchiveLesson(m_config, kLessonEnd, &result, &error)) << error.toStdString();

    const QByteArray archive = "Archiv/2026-12-14_09-30/";
    EXPECT_EQ(result.archiveDir, m_config + archive);
    EXPECT_EQ(result.sections, QByteArrayList({"10.0.0.7", "10.0.0.8", "10.0.0.9"}));
    EXPECT_EQ(result.folders, QByteArrayList({"10.0.0.7", "10.0.0.8"}));
    EXPECT_TRUE(result.iniShortened);

    EXPECT_EQ(read("www.ini"), kHead + kCommon + kCommonAgain);
    EXPECT_EQ(read(archive + "www.ini"), kFirst + kSecond + kThird);
    EXPECT_EQ(read(archive + "10.0.0.7/www/index.txt"), "Willkommen im Zoo");
    EXPECT_EQ(read(archive + "10.0.0.7/www/zoo.de/tiere.txt"), "Tiere");
    EXPECT_EQ(read(archive + "10.0.0.8/www/index.txt"), "T\xe4tig");
    EXPECT_EQ(entries(archive),
              QStringList({QStringLiteral("10.0.0.7"), QStringLiteral("10.0.0.8"),
                           QStringLiteral("Inhalt.txt"), QStringLiteral("www.ini")}));
    EXPECT_EQ(entries(""), QStringList({QStringLiteral("10.0.0.50"), QStringLiteral("Archiv"),
                                        QStringLiteral("Vorlagen"), QStringLiteral("notiz.txt"),
                                        QStringLiteral("www.ini")}))
        << "no lock file or temporary file left behind either";
    EXPECT_EQ(read("10.0.0.50/www/index.txt"), "Gast");
    EXPECT_EQ(read("Vorlagen/start.txt"), "Vorlage");
}

TEST_F(LessonArchiveTest, secondArchiveInTheSameMinuteGetsANameOfItsOwn)
{
    QString error;
    ASSERT_TRUE(ArchiveLesson(m_config, kLessonEnd, nullptr, &error)) << error.toStdString();
    // The next lesson starts at once: a machine saves and has pages again.
    ASSERT_TRUE(SaveServerSettings(m_config + "www.ini", "10.0.0.7", "neu.de", "4", &error));
    ASSERT_TRUE(put("10.0.0.7/www/index.txt", "Neu"));
    LessonArchiveResult second;
    ASSERT_TRUE(ArchiveLesson(m_config, kLessonEnd.addSecs(10), &second, &error))
        << error.toStdString();

    EXPECT_EQ(second.archiveDir, m_config + "Archiv/2026-12-14_09-30_2/");
    EXPECT_EQ(read("Archiv/2026-12-14_09-30/10.0.0.7/www/index.txt"), "Willkommen im Zoo");
    EXPECT_EQ(read("Archiv/2026-12-14_09-30_2/10.0.0.7/www/index.txt"), "Neu");
    EXPECT_EQ(read("Archiv/2026-12-14_09-30_2/www.ini"),
              "[10.0.0.7]\r\nDomain=neu.de\r\nPlatz=4\r\n");
    EXPECT_EQ(read("www.ini"), kHead + kCommon + kCommonAgain);

    // Nothing left to archive: no folder is made.
    LessonArchiveResult none;
    ASSERT_TRUE(ArchiveLesson(m_config, kLessonEnd, &none, &error));
    EXPECT_TRUE(none.archiveDir.isEmpty());
    EXPECT_EQ(entries("Archiv").size(), 2);
    EXPECT_EQ(read("www.ini"), kHead + kCommon + kCommonAgain);
}

// Section names that are no single folder name in the configuration directory: their
// sections are archived, but nothing outside the machines' folders is moved.
TEST_F(LessonArchiveTest, oddSectionNamesMoveNoOtherFolder)
{
    const QByteArray odd =
        "[]\r\nDomain=ohne\r\n[..]\r\n[.]\r\n[Vorlagen/start.txt]\r\n[Archiv]\r\n"
        "[www.ini]\r\n[notiz.txt]\r\n";
    ASSERT_TRUE(put("www.ini", kCommon + odd));
    ASSERT_TRUE(put("Archiv/alt/x.txt", "alt"));
    LessonArchiveResult result;
    QString error;
    ASSERT_TRUE(ArchiveLesson(m_config, kLessonEnd, &result, &error)) << error.toStdString();
    EXPECT_EQ(read("www.ini"), kCommon);
    EXPECT_EQ(read("Archiv/2026-12-14_09-30/www.ini"), odd);
    EXPECT_TRUE(result.folders.isEmpty());
    EXPECT_EQ(read("Archiv/alt/x.txt"), "alt");
    EXPECT_EQ(read("Vorlagen/start.txt"), "Vorlage");
    EXPECT_EQ(read("notiz.txt"), "Notiz");
    EXPECT_TRUE(exists("10.0.0.7/www/index.txt"));
}

// An "Archiv" that is a symbolic link is not followed: nothing is archived or moved.
TEST_F(LessonArchiveTest, archiveLinkIsNotFollowed)
{
    wwwtest::TemporaryDir elsewhere;
    const QByteArray original = read("www.ini");
    if (!wwwtest::makeSymbolicLink(QFile::encodeName(elsewhere.path()), m_config + "Archiv"))
        GTEST_SKIP() << "this system does not let the test make a symbolic link";
    LessonArchiveResult result;
    QString error;
    EXPECT_FALSE(ArchiveLesson(m_config, kLessonEnd, &result, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Ordner ") + QFile::decodeName(m_config)
                                 + QStringLiteral("Archiv kann nicht geöffnet werden")))
        << error.toStdString();
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_EQ(read("www.ini"), original);
    EXPECT_TRUE(exists("10.0.0.7/www/index.txt"));
    EXPECT_TRUE(result.archiveDir.isEmpty());
}

// The second machine's folder cannot be moved (no write permission on it, which moving a
// directory to another parent needs). The archive keeps the first machine's folder and
// every section; www.ini and the second folder are as they were; nothing is lost.
TEST_F(LessonArchiveTest, failureHalfWayLosesNothing)
{
    WWWTEST_NEEDS_POSIX_RIGHTS();
    const QByteArray original = read("www.ini");
    ASSERT_TRUE(QFile::setPermissions(QFile::decodeName(m_config + "10.0.0.8"),
                                      QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));

    // Root could move any folder.
    wwwtest::RunAsNobody({m_config.chopped(1)}, [&] {
        LessonArchiveResult result;
        QString error;
        EXPECT_FALSE(ArchiveLesson(m_config, kLessonEnd, &result, &error));
        const QString expected = QStringLiteral("Ordner %1 kann nicht nach %2 verschoben werden: ")
                                     .arg(QFile::decodeName(m_config + "10.0.0.8"),
                                          QFile::decodeName(m_config + "Archiv/2026-12-14_09-30/"));
        EXPECT_TRUE(error.startsWith(expected)) << error.toStdString();
        EXPECT_EQ(result.folders, QByteArrayList({"10.0.0.7"}));
        EXPECT_FALSE(result.iniShortened);
        EXPECT_EQ(result.sections.size(), 3);
    });

    const QByteArray archive = "Archiv/2026-12-14_09-30/";
    EXPECT_EQ(read("www.ini"), original);
    EXPECT_EQ(read(archive + "www.ini"), kFirst + kSecond + kThird);
    EXPECT_EQ(read(archive + "10.0.0.7/www/index.txt"), "Willkommen im Zoo");
    EXPECT_EQ(read(archive + "10.0.0.7/www/zoo.de/tiere.txt"), "Tiere");
    EXPECT_FALSE(exists("10.0.0.7"));
    EXPECT_EQ(read("10.0.0.8/www/index.txt"), "T\xe4tig");
    EXPECT_FALSE(exists("www.ini.lock"));
}

// A www.ini that may not be written stops everything before the first step.
TEST_F(LessonArchiveTest, readOnlyIniArchivesNothing)
{
    WWWTEST_NEEDS_POSIX_RIGHTS();
    const QByteArray original = read("www.ini");
    ASSERT_TRUE(QFile::setPermissions(QFile::decodeName(m_config + "www.ini"),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    wwwtest::RunAsNobody({m_config.chopped(1)}, [&] {
        QString error;
        EXPECT_FALSE(ArchiveLesson(m_config, kLessonEnd, nullptr, &error));
        EXPECT_EQ(error, QStringLiteral("nach %1 kann nicht geschrieben werden")
                             .arg(QFile::decodeName(m_config + "www.ini")));
    });
    EXPECT_EQ(read("www.ini"), original);
    EXPECT_FALSE(exists("Archiv"));
    EXPECT_TRUE(exists("10.0.0.7/www/index.txt"));
}

// The archive says in words what it holds: each machine with its name and seat and the
// pages its folder brought along, and that pages never copied are still on the machines.
TEST_F(LessonArchiveTest, archiveSaysWhichPagesItHolds)
{
    LessonArchiveResult result;
    QString error;
    ASSERT_TRUE(ArchiveLesson(m_config, kLessonEnd, &result, &error)) << error.toStdString();
    EXPECT_EQ(result.pages, 3);
    const QByteArray contents = read("Archiv/2026-12-14_09-30/Inhalt.txt");
    EXPECT_TRUE(contents.startsWith("Archiv der Stunde bis 14.12.2026 09:30\r\n"))
        << contents.toStdString();
    EXPECT_TRUE(contents.contains("10.0.0.7 (zoo.de; Platz: 1): 2 Seiten\r\n"
                                  "    10.0.0.7/www/index.txt\r\n"
                                  "    10.0.0.7/www/zoo.de/tiere.txt\r\n"
                                  "10.0.0.8 (t\xe4tig.de; Platz: 2): 1 Seite\r\n"
                                  "    10.0.0.8/www/index.txt\r\n"
                                  "10.0.0.9 (leer): keine Seite kopiert\r\n"))
        << contents.toStdString();
    EXPECT_TRUE(contents.contains("Seiten, die nie mit \x84Konfiguration speichern\x93 kopiert "
                                  "wurden, sind nicht hier: Sie liegen noch auf den Rechnern der "
                                  "Sch\xfcler"))
        << contents.toStdString();
    EXPECT_FALSE(contents.contains("10.0.0.50")) << "no machine of www.ini";
}

TEST(LessonArchiveContents, longListsAreCut)
{
    QByteArrayList pages;
    for (int i = 0; i < MaxListedPages + 5; ++i)
        pages.append("www/s" + QByteArray::number(1000 + i) + ".txt");
    const QByteArray text =
        LessonArchiveContents(kLessonEnd, "[10.0.0.7]\r\n", {{"10.0.0.7", pages}});
    EXPECT_TRUE(text.contains("10.0.0.7: 205 Seiten\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("10.0.0.7/www/s1199.txt\r\n"));
    EXPECT_FALSE(text.contains("s1200.txt"));
    EXPECT_TRUE(text.contains("    \x85 und 5 weitere\r\n"));
}

// What "Neue Stunde" keeps by default, by what the machine announced: the seat always,
// the name of a headless server and of a machine not heard, never a pupil's name.
TEST(DefaultLessonKeep, byTheProgramTheMachineAnnounced)
{
    const struct
    {
        QByteArray program;
        MachineKind kind;
        bool keepName;
        bool keepSeat;
    } cases[] = {
        {"www-serverd", MachineKind::Headless, true, true},
        {"www-server", MachineKind::Desktop, false, true},
        {"", MachineKind::NotHeard, true, true},
        {"WWW-SERVER", MachineKind::NotHeard, true, true},
        {"www-serverd-test", MachineKind::NotHeard, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        EXPECT_EQ(KindOfProgram(c.program), c.kind);
        EXPECT_EQ(DefaultLessonKeep("10.0.0.7", c.kind),
                  (LessonKeep {"10.0.0.7", c.keepName, c.keepSeat}));
    }
}

// What the new www.ini holds after "Neue Stunde", for what the teacher chose to keep: of
// each machine its header line and the kept lines as they stood, in file order, after
// [common]; a machine of which nothing is kept (or nothing is there to keep) is gone. The
// archive always gets the whole sections.
struct KeepCase
{
    const char *name;
    QList<LessonKeep> keep;
    QByteArray newIni; // after kHead + kCommon + kCommonAgain
    QByteArrayList keptNames;
    QByteArrayList keptSeats;
};

void PrintTo(const KeepCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeepTest : public LessonArchiveTest, public ::testing::WithParamInterface<KeepCase>
{
};

TEST_P(KeepTest, newWwwIniHoldsWhatIsKept)
{
    const KeepCase &c = GetParam();
    LessonArchiveResult result;
    QString error;
    ASSERT_TRUE(ArchiveLesson(m_config, kLessonEnd, c.keep, &result, &error))
        << error.toStdString();
    EXPECT_EQ(read("www.ini"), kHead + kCommon + kCommonAgain + c.newIni);
    EXPECT_EQ(read("Archiv/2026-12-14_09-30/www.ini"), kFirst + kSecond + kThird);
    EXPECT_EQ(result.keptNames, c.keptNames);
    EXPECT_EQ(result.keptSeats, c.keptSeats);
    EXPECT_EQ(result.folders, QByteArrayList({"10.0.0.7", "10.0.0.8"})) << "pages go all the same";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeepTest,
    ::testing::Values(
        KeepCase {"nothing", {}, "", {}, {}},
        KeepCase {"theDefaults_serverdPupilNotHeard",
                  {DefaultLessonKeep("10.0.0.7", MachineKind::Headless),
                   DefaultLessonKeep("10.0.0.8", MachineKind::Desktop),
                   DefaultLessonKeep("10.0.0.9", MachineKind::NotHeard)},
                  // The comment goes; the last line, which had no line end, gets one.
                  "[10.0.0.7]\r\nDomain=zoo.de\r\nPlatz=1\r\n"
                  "  [10.0.0.8]  \r\nPlatz=2\r\n"
                  "[10.0.0.9]\r\nDomain=leer\r\n",
                  {"10.0.0.7", "10.0.0.9"},
                  {"10.0.0.7", "10.0.0.8"}},
        KeepCase {"seatsOnly",
                  {{"10.0.0.7", false, true}, {"10.0.0.8", false, true}, {"10.0.0.9", false, true}},
                  "[10.0.0.7]\r\nPlatz=1\r\n  [10.0.0.8]  \r\nPlatz=2\r\n",
                  {},
                  {"10.0.0.7", "10.0.0.8"}},
        KeepCase {"namesOnlyAndAStranger",
                  {{"10.0.0.8", true, false}, {"10.0.0.99", true, true}},
                  "  [10.0.0.8]  \r\nDomain=t\xe4tig.de\r\n",
                  {"10.0.0.8"},
                  {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LessonArchiveName, minuteOfTheLesson)
{
    EXPECT_EQ(LessonArchiveName(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 59))), "2026-01-02_03-04");
}

} // namespace
