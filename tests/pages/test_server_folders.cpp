// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "pages/ServerFolders.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using www::ContentOfFolder;
using www::FolderContent;

namespace {

// m_root is the temporary directory's "www/", as bytes with a trailing slash. make() creates a
// folder when the relative name ends in '/', otherwise a one-byte file, with its parent folders as
// needed.
class Folders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Root kept as bytes with a trailing slash.
        m_root = QFile::encodeName(m_dir.path()) + "/www/";
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(m_root)));
    }
    void make(const QByteArray &relative)
    {
        // A trailing '/' means a folder, anything else a file.
        if (relative.endsWith('/'))
            ASSERT_TRUE(QDir().mkpath(QFile::decodeName(m_root + relative)));
        else
            ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(m_root + relative), "x"));
    }
    wwwtest::TemporaryDir m_dir;
    QByteArray m_root;
};

// What a server's folder holds, looked at below the web root's descriptor.
TEST_F(Folders, contentIsFoundWithoutFollowingLinks)
{
    make("leer/");
    make("bilder/bild.png");
    make("seiten/index.TXT");
    make("tief/a/b/c/d/seite.txt");
    make("nur-ordner/unten/");
    make("datei.txt");
    make("draussen/seite.txt");
    // "link" points to a real folder outside, so it is a folder only if links were followed.
    ASSERT_EQ(::symlink("draussen", (m_root + "link").constData()), 0);
    // A link at the root that points to a page outside.
    ASSERT_EQ(::symlink("../draussen/seite.txt", (m_root + "leer2").constData()), 0);
    make("mit-link/");
    // "mit-link" holds nothing but a link to a page, which must not count as a page of that
    // folder.
    ASSERT_EQ(::symlink("../draussen/seite.txt", (m_root + "mit-link/seite.txt").constData()), 0);

    const struct
    {
        // Folder name to look up.
        QByteArray name;
        // Content the lookup must report for that name.
        FolderContent content;
    } cases[] = {
        {"fehlt", FolderContent::Missing},       {"leer", FolderContent::Empty},
        {"bilder", FolderContent::NoPages},      {"nur-ordner", FolderContent::NoPages},
        {"seiten", FolderContent::Pages},        {"tief", FolderContent::Pages},
        {"datei.txt", FolderContent::NotFolder}, {"link", FolderContent::NotFolder},
        {"mit-link", FolderContent::NoPages}, // a linked page is no page of the folder
        {"..", FolderContent::NotFolder},        {"a/b", FolderContent::NotFolder},
        {"", FolderContent::NotFolder},
    };
    // "..", "a/b" and the empty name each give NotFolder, like a file or a link.
    for (const auto &c : cases)
        EXPECT_EQ(ContentOfFolder(m_root, c.name), c.content) << c.name.constData();
    // When the web root itself is missing, the folder counts as Missing.
    EXPECT_EQ(ContentOfFolder(m_root + "gibt-es-nicht/", "seiten"), FolderContent::Missing);
}

// Deeper than the look goes, a page is not seen.
TEST_F(Folders, depthIsBounded)
{
    // kFolderMaxDepth nested "x" folders lie between "tief" and the page, one level more than the
    // lookup reaches. With only four levels, as earlier, the page is found.
    QByteArray path = "tief/";
    for (int i = 0; i < www::kFolderMaxDepth; ++i)
        path += "x/";
    // Creates the page and every folder above it.
    make(path + "seite.txt");
    // The page lies beyond the lookup, so the folder reports NoPages.
    EXPECT_EQ(ContentOfFolder(m_root, "tief"), FolderContent::NoPages);
}

} // namespace
