// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "pages/DirUtils.h"

#include "TestSupport.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace www;

namespace {

// Runs each case inside a fresh temporary directory that is also the working directory,
// so relative paths can be tried. "@" in a path stands for that directory.
class DirFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = QFile::encodeName(m_dir.path());
        m_oldCwd = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("exists/inner")));
        ASSERT_TRUE(wwwtest::writeFile(m_dir.filePath(QStringLiteral("plain")), "x"));
    }
    void TearDown() override { QDir::setCurrent(m_oldCwd); }

    QByteArray expand(const char *pattern) const
    {
        return QByteArray(pattern).replace('@', m_root);
    }
    bool isDir(const char *relative) const
    {
        return QFileInfo(m_dir.filePath(QString::fromLatin1(relative))).isDir();
    }

    wwwtest::TemporaryDir m_dir;
    QByteArray m_root;
    QString m_oldCwd;
};

} // namespace

TEST_F(DirFixture, dirExists_onlyForDirectories)
{
    EXPECT_TRUE(DirExists(expand("@")));
    EXPECT_TRUE(DirExists(expand("@/")));
    EXPECT_TRUE(DirExists(expand("@/exists/inner/")));
    EXPECT_TRUE(DirExists("exists"));
    EXPECT_TRUE(DirExists("/"));
    EXPECT_FALSE(DirExists(expand("@/plain")));
    EXPECT_FALSE(DirExists(expand("@/plain/")));
    EXPECT_FALSE(DirExists(expand("@/missing")));
    EXPECT_FALSE(DirExists(QByteArray()));
    EXPECT_FALSE(DirExists(expand("@/exists").append('\0').append("/inner")));

    ASSERT_EQ(::symlink("exists", "dirlink"), 0);
    ASSERT_EQ(::symlink("plain", "filelink"), 0);
    EXPECT_TRUE(DirExists("dirlink/"));
    EXPECT_FALSE(DirExists("filelink"));
}

struct ForceCase
{
    const char *name;
    const char *path; // '@' = the temporary directory (also the working directory)
    ForceResult result;
    const char *created;    // directory that must exist afterwards, relative; "" = none
    const char *notCreated; // directory that must not exist afterwards; "" = none
};

class ForceTest : public DirFixture, public ::testing::WithParamInterface<ForceCase>
{
};

TEST_P(ForceTest, followsTheStepRules)
{
    const ForceCase &c = GetParam();
    QString error = QStringLiteral("untouched");
    EXPECT_EQ(ForceDirectories(expand(c.path), &error), c.result);
    if (c.result == ForceResult::Raised) {
        EXPECT_EQ(error, QStringLiteral("Das Verzeichnis kann nicht erstellt werden"));
    } else {
        EXPECT_EQ(error, QStringLiteral("untouched"));
    }
    if (*c.created) {
        EXPECT_TRUE(isDir(c.created)) << c.created;
    }
    if (*c.notCreated) {
        EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QString::fromLatin1(c.notCreated))))
            << c.notCreated;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ForceTest,
    ::testing::Values(
        ForceCase {"emptyRaises", "", ForceResult::Raised, "", ""},
        ForceCase {"absoluteChain", "@/a/b/c", ForceResult::Success, "a/b/c", ""},
        ForceCase {"oneTrailingSlashDropped", "@/d/e/", ForceResult::Success, "d/e", ""},
        // With two, what is left still ends in '/': true, nothing created.
        ForceCase {"twoTrailingSlashesCreateNothing", "@/f//", ForceResult::Success, "", "f"},
        ForceCase {"existingDirectory", "@/exists/inner", ForceResult::Success, "exists/inner", ""},
        ForceCase {"slashAlone", "/", ForceResult::Success, "", ""},
        ForceCase {"shortRelativeNotCreated", "ab", ForceResult::Success, "", "ab"},
        // The parent chain of a relative path reaches "" when its first folder is
        // missing and long enough not to count as short.
        ForceCase {"relativeMissingFirstFolderRaises", "abc/def", ForceResult::Raised, "", "abc"},
        ForceCase {"relativeSingleMissingRaises", "abc", ForceResult::Raised, "", "abc"},
        ForceCase {"relativeBelowExisting", "exists/new/deeper", ForceResult::Success,
                   "exists/new/deeper", ""},
        ForceCase {"dotRelative", "./xyz", ForceResult::Success, "xyz", ""},
        // A short missing first folder counts as present, so the next level fails.
        ForceCase {"shortMissingFirstFolderFails", "ab/cd", ForceResult::Failed, "", "ab"},
        ForceCase {"fileInTheWayFails", "@/plain/sub", ForceResult::Failed, "", "plain/sub"},
        ForceCase {"colonIsOrdinary", "@/c:/x", ForceResult::Success, "c:/x", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DirFixture, forceInReadOnlyParent_failsWithoutRaising)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("ro")));
    ASSERT_TRUE(QFile::setPermissions(m_dir.filePath(QStringLiteral("ro")),
                                      QFile::ReadOwner | QFile::ExeOwner));
    wwwtest::RunAsNobody({m_root}, [&] {
        QString error;
        EXPECT_EQ(ForceDirectories(expand("@/ro/a/b"), &error), ForceResult::Failed);
        EXPECT_TRUE(error.isEmpty());
    });
    QFile::setPermissions(m_dir.filePath(QStringLiteral("ro")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
