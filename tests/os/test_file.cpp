// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// The file calls of src/os, the same tests on every system: bytes pass unchanged (the
// Windows text mode would turn "\n" into "\r\n" and stop at a Ctrl+Z), a name that is
// taken is never replaced, and what a name is comes from the open file.

#include "TestSupport.h"

#include "os/File.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using www::os::File;
using www::os::FileInfo;
using www::os::FileKind;
using www::os::SystemError;

namespace {

// Bytes that a text mode changes: CR LF, a lone LF and CR, Ctrl+Z, Windows-1252 umlauts,
// a NUL, and a last line without its end.
const QByteArray kTricky = QByteArray("Zeile 1\r\nZeile 2\nZeile 3\rEnde\x1a"
                                      "danach \xe4\xf6\xfc\xdf \x80\xff")
                           + QByteArray(1, '\0') + QByteArray("nach NUL\r\nletzte");

class OsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = QFile::encodeName(m_dir.path()) + '/';
        ASSERT_TRUE(www::os::OpenDirectory(m_root, &m_folder, nullptr));
    }

    QByteArray path(const QByteArray &name) const { return m_root + name; }

    QByteArray readWhole(const QByteArray &name)
    {
        File file;
        SystemError error;
        EXPECT_TRUE(www::os::OpenForReading(path(name), &file, &error)) << name.constData();
        QByteArray bytes;
        char buffer[7]; // small: many reads, each continuing where the last one ended
        for (;;) {
            qint64 got = 0;
            EXPECT_TRUE(www::os::Read(file, buffer, sizeof buffer, &got, &error));
            if (got <= 0)
                break;
            bytes.append(buffer, got);
        }
        return bytes;
    }

    bool create(const QByteArray &name, const QByteArray &bytes, SystemError *error = nullptr)
    {
        File file;
        return www::os::CreateFileIn(m_folder, name, &file, error)
               && www::os::WriteAll(file, bytes.constData(), bytes.size(), error)
               && www::os::Flush(file, error);
    }

    wwwtest::TemporaryDir m_dir;
    QByteArray m_root;
    File m_folder;
};

TEST_F(OsFile, bytesPassUnchangedBothWays)
{
    ASSERT_TRUE(create("page.txt", kTricky));
    EXPECT_EQ(readWhole("page.txt"), kTricky);
    // What another reader sees: the same bytes, the same length.
    EXPECT_EQ(wwwtest::readFile(QFile::decodeName(path("page.txt"))), kTricky);
    FileInfo info;
    ASSERT_TRUE(www::os::InfoOfPath(path("page.txt"), &info, nullptr));
    EXPECT_EQ(info.kind, FileKind::Regular);
    EXPECT_EQ(info.size, kTricky.size());

    // And a file another writer made reads back as it was written.
    ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(path("other.txt")), kTricky));
    EXPECT_EQ(readWhole("other.txt"), kTricky);
}

TEST_F(OsFile, whatCannotBeOpenedSaysWhy)
{
    File file;
    SystemError error;
    EXPECT_FALSE(www::os::OpenForReading(path("missing.txt"), &file, &error));
    EXPECT_EQ(error.kind, SystemError::Kind::NotFound);
    EXPECT_FALSE(error.text().isEmpty());
    // A missing folder on the way, and a file where a folder should be, are missing too.
    EXPECT_FALSE(www::os::OpenForReading(path("nofolder/a.txt"), &file, &error));
    EXPECT_EQ(error.kind, SystemError::Kind::NotFound);
    ASSERT_TRUE(create("plain.txt", "x"));
    EXPECT_FALSE(www::os::OpenForReading(path("plain.txt/a.txt"), &file, &error));
    EXPECT_EQ(error.kind, SystemError::Kind::NotFound);
    EXPECT_FALSE(file.isOpen());
}

TEST_F(OsFile, aDirectoryOpensAndSaysWhatItIs)
{
    ASSERT_TRUE(QDir().mkdir(QFile::decodeName(path("folder"))));
    File file;
    ASSERT_TRUE(www::os::OpenForReading(path("folder"), &file, nullptr));
    FileInfo info;
    ASSERT_TRUE(www::os::Info(file, &info, nullptr));
    EXPECT_EQ(info.kind, FileKind::Directory);
    EXPECT_TRUE(www::os::InfoIn(m_folder, "folder", &info, nullptr));
    EXPECT_EQ(info.kind, FileKind::Directory);

    File notAFolder;
    SystemError error;
    ASSERT_TRUE(create("plain.txt", "x"));
    EXPECT_FALSE(www::os::OpenDirectory(path("plain.txt"), &notAFolder, &error));
    EXPECT_FALSE(www::os::OpenDirectoryIn(m_folder, "plain.txt", &notAFolder, &error));
}

TEST_F(OsFile, aTakenNameIsNeverReplaced)
{
    ASSERT_TRUE(create("page.txt", "old\r\n"));
    ASSERT_TRUE(QDir().mkdir(QFile::decodeName(path("folder"))));
    SystemError error;

    EXPECT_FALSE(create("page.txt", "new\r\n", &error));
    EXPECT_EQ(error.kind, SystemError::Kind::Exists);
    EXPECT_FALSE(www::os::MakeDirectoryIn(m_folder, "folder", &error));
    EXPECT_EQ(error.kind, SystemError::Kind::Exists);
    EXPECT_FALSE(www::os::MakeDirectoryIn(m_folder, "page.txt", &error));
    EXPECT_EQ(error.kind, SystemError::Kind::Exists);

    ASSERT_TRUE(create("second.txt", "second\r\n"));
    EXPECT_FALSE(www::os::RenameIn(m_folder, "second.txt", m_folder, "page.txt", &error));
    EXPECT_EQ(error.kind, SystemError::Kind::Exists);
    EXPECT_EQ(readWhole("page.txt"), "old\r\n");
    EXPECT_EQ(readWhole("second.txt"), "second\r\n");
}

TEST_F(OsFile, renameMovesFilesAndFoldersBetweenFolders)
{
    ASSERT_TRUE(www::os::MakeDirectoryIn(m_folder, "from", nullptr));
    ASSERT_TRUE(www::os::MakeDirectoryIn(m_folder, "to", nullptr));
    File from;
    File to;
    ASSERT_TRUE(www::os::OpenDirectoryIn(m_folder, "from", &from, nullptr));
    ASSERT_TRUE(www::os::OpenDirectoryIn(m_folder, "to", &to, nullptr));
    ASSERT_TRUE(www::os::MakeDirectoryIn(from, "server1", nullptr));
    ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(path("from/server1/index.txt")), kTricky));

    SystemError error;
    ASSERT_TRUE(www::os::RenameIn(from, "server1", to, "server1", &error)) << error.code;
    EXPECT_EQ(readWhole("to/server1/index.txt"), kTricky);
    FileInfo info;
    EXPECT_FALSE(www::os::InfoIn(from, "server1", &info, &error));
    EXPECT_EQ(error.kind, SystemError::Kind::NotFound);
}

TEST_F(OsFile, theIdentityTellsARewriteFromAReplace)
{
    ASSERT_TRUE(create("www.ini", "[common]\r\n"));
    FileInfo before;
    ASSERT_TRUE(www::os::InfoOfPath(path("www.ini"), &before, nullptr));

    FileInfo same;
    ASSERT_TRUE(www::os::InfoOfPath(path("www.ini"), &same, nullptr));
    EXPECT_EQ(same, before);

    // Replaced by a rename, as every writer of www.ini saves: another file.
    ASSERT_TRUE(create("www.ini.new", "[common]\r\n"));
    ASSERT_TRUE(QFile::remove(QFile::decodeName(path("www.ini"))));
    ASSERT_TRUE(www::os::RenameIn(m_folder, "www.ini.new", m_folder, "www.ini", nullptr));
    FileInfo replaced;
    ASSERT_TRUE(www::os::InfoOfPath(path("www.ini"), &replaced, nullptr));
    EXPECT_NE(replaced.id, before.id);
    EXPECT_EQ(replaced.size, before.size);
}

TEST_F(OsFile, aSymbolicLinkIsNotFollowedWithinAFolder)
{
    ASSERT_TRUE(www::os::MakeDirectoryIn(m_folder, "real", nullptr));
    if (!wwwtest::makeSymbolicLink("real", path("link")))
        GTEST_SKIP() << "this system does not let the test make a symbolic link";
    SystemError error;
    File opened;
    EXPECT_FALSE(www::os::OpenDirectoryIn(m_folder, "link", &opened, &error));
    EXPECT_EQ(error.kind, SystemError::Kind::Unsupported);
    FileInfo info;
    ASSERT_TRUE(www::os::InfoIn(m_folder, "link", &info, nullptr));
    EXPECT_EQ(info.kind, FileKind::Link);
    // A new file never goes through a link that stands at its name.
    EXPECT_FALSE(create("link", "x", &error));
    EXPECT_EQ(error.kind, SystemError::Kind::Exists);
}

TEST_F(OsFile, aNameIsOneNameInItsFolder)
{
    SystemError error;
    File opened;
    EXPECT_FALSE(www::os::MakeDirectoryIn(m_folder, "..", &error));
    ASSERT_TRUE(www::os::MakeDirectoryIn(m_folder, "sub", nullptr));
    EXPECT_FALSE(www::os::OpenDirectoryIn(m_folder, "sub/..", &opened, &error));
    EXPECT_FALSE(opened.isOpen());
}

} // namespace
