// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "classroom/LessonArchive.h"

#include "settings/Settings.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    EXPECT_EQ(entries(archive), QStringList({QStringLiteral("10.0.0.7"), QStringLiteral("10.0.0.8"),
                                             QStringLiteral("www.ini")}));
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
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(),
                        (m_config + "Archiv").constData()),
              0);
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

// Runs check in a child process as "nobody" (root could move any folder); empty when it
// passed, else what went wrong.
std::string runAsNobody(const std::function<std::string()> &check)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child < 0)
        return "no fork";
    if (child == 0) {
        ::close(pipe[0]);
        const bool nobody =
            !wwwtest::runningAsRoot() || (::setgid(65534) == 0 && ::setuid(65534) == 0);
        const std::string failure = nobody ? check() : std::string("cannot become nobody");
        [[maybe_unused]] const auto n = ::write(pipe[1], failure.data(), failure.size());
        ::_exit(failure.empty() ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string failure;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        failure.append(buffer, size_t(n));
    ::close(pipe[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return "child did not end: " + failure;
    return WEXITSTATUS(status) == 0 ? std::string() : failure;
}

bool chownTree(const QByteArray &path)
{
    if (::lchown(path.constData(), 65534, 65534) != 0)
        return false;
    const QFileInfo info(QFile::decodeName(path));
    if (!info.isDir() || info.isSymLink())
        return true;
    for (const QString &name :
         QDir(info.filePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!chownTree(path + '/' + QFile::encodeName(name)))
            return false;
    }
    return true;
}

// The second machine's folder cannot be moved (no write permission on it, which moving a
// directory to another parent needs). The archive keeps the first machine's folder and
// every section; www.ini and the second folder are as they were; nothing is lost.
TEST_F(LessonArchiveTest, failureHalfWayLosesNothing)
{
    const QByteArray original = read("www.ini");
    if (wwwtest::runningAsRoot()) {
        ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        ASSERT_TRUE(chownTree(m_config.chopped(1)));
    }
    ASSERT_EQ(::chmod((m_config + "10.0.0.8").constData(), 0555), 0);

    const std::string failure = runAsNobody([&]() -> std::string {
        LessonArchiveResult result;
        QString error;
        if (ArchiveLesson(m_config, kLessonEnd, &result, &error))
            return "archiving succeeded";
        const QString expected = QStringLiteral("Ordner %1 kann nicht nach %2 verschoben werden: ")
                                     .arg(QFile::decodeName(m_config + "10.0.0.8"),
                                          QFile::decodeName(m_config + "Archiv/2026-12-14_09-30/"));
        if (!error.startsWith(expected))
            return "error: " + error.toStdString();
        if (result.folders != QByteArrayList({"10.0.0.7"}) || result.iniShortened
            || result.sections.size() != 3)
            return "result does not say what was done";
        return {};
    });
    EXPECT_EQ(failure, "");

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
    const QByteArray original = read("www.ini");
    if (wwwtest::runningAsRoot()) {
        ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        ASSERT_TRUE(chownTree(m_config.chopped(1)));
    }
    ASSERT_EQ(::chmod((m_config + "www.ini").constData(), 0444), 0);
    const std::string failure = runAsNobody([&]() -> std::string {
        QString error;
        if (ArchiveLesson(m_config, kLessonEnd, nullptr, &error))
            return "archiving succeeded";
        if (error
            != QStringLiteral("nach %1 kann nicht geschrieben werden")
                   .arg(QFile::decodeName(m_config + "www.ini")))
            return "error: " + error.toStdString();
        return {};
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(read("www.ini"), original);
    EXPECT_FALSE(exists("Archiv"));
    EXPECT_TRUE(exists("10.0.0.7/www/index.txt"));
}

TEST(LessonArchiveName, minuteOfTheLesson)
{
    EXPECT_EQ(LessonArchiveName(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 59))), "2026-01-02_03-04");
}

} // namespace
