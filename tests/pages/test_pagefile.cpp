// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "pages/PageFile.h"

#include "TestSupport.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace www;

namespace {

// Turns a QString path into the local 8-bit file name bytes that LoadPageFile and SavePageFile
// take.
QByteArray bytesOf(const QString &path)
{
    return QFile::encodeName(path);
}

// Lists every entry, hidden ones included, but not "." and "..". A temporary file left behind by a
// save therefore shows up even when its name starts with a dot.
QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Each test gets its own temporary directory. path() gives a name inside it as a QString for Qt
// checks, and bpath() gives the same name as the bytes passed to the functions under test.
class PageFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QByteArray bpath(const QString &name) const { return bytesOf(path(name)); }

    wwwtest::TemporaryDir m_dir;
};

} // namespace

// ---- line breaks on load -------------------------------------------------------------

struct NormalizeCase
{
    // Case label that also names the generated test.
    const char *name;
    // Bytes as they come from disk.
    QByteArray file;
    // Bytes the editor should receive once every break is CR LF.
    QByteArray editor;
};

class NormalizeTest : public ::testing::TestWithParam<NormalizeCase>
{
};

TEST_P(NormalizeTest, everyBreakBecomesCrLf)
{
    // Each CR LF pair is kept, and each lone CR or lone LF becomes CR LF, so the output grows by
    // one byte per lone break.
    EXPECT_EQ(NormalizeLineBreaks(GetParam().file), GetParam().editor);
}

// Traces: in "a\n\rb" the LF comes before the CR, so they are two lone breaks and give two CR LFs.
// "a\r\r\nb" is a lone CR followed by a pair. "\n\r\n\r" is LF, CR LF, CR, which gives three
// pairs. Other bytes, NUL and 8-bit ones included, pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, NormalizeTest,
    ::testing::Values(NormalizeCase {"empty", QByteArray(), QByteArray()},
                      NormalizeCase {"crlfKept", "a\r\nb\r\n", "a\r\nb\r\n"},
                      NormalizeCase {"noFinalBreakNoneAdded", "a\r\nb", "a\r\nb"},
                      NormalizeCase {"loneLf", "a\nb\n", "a\r\nb\r\n"},
                      NormalizeCase {"loneCr", "a\rb\r", "a\r\nb\r\n"},
                      NormalizeCase {"lfCrIsTwoBreaks", "a\n\rb", "a\r\n\r\nb"},
                      NormalizeCase {"crCrLf", "a\r\r\nb", "a\r\n\r\nb"},
                      NormalizeCase {"onlyBreaks", "\n\r\n\r", "\r\n\r\n\r\n"},
                      NormalizeCase {"eightBitAndNulUntouched",
                                     QByteArray("\xe4\xf6\x00\xfc\x80\n", 6),
                                     QByteArray("\xe4\xf6\x00\xfc\x80\r\n", 7)}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- load and save round trips --------------------------------------------------------

struct RoundTripCase
{
    // Case label that also names the generated test.
    const char *name;
    QByteArray file;  // bytes on disk before loading
    QByteArray saved; // bytes on disk after load and save
};

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase>
{
};

// Load, through the editor widget's text and back, save: what a user does with
// "Öffnen" and "Speichern" without typing.
TEST_P(RoundTripTest, loadThenSave_givesCrLfBytes)
{
    // A TestWithParam has no fixture directory, so the case makes its own.
    wwwtest::TemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray file = bytesOf(dir.filePath(QStringLiteral("page.txt")));
    ASSERT_TRUE(wwwtest::writeFile(dir.filePath(QStringLiteral("page.txt")), GetParam().file));

    QByteArray text;
    QString error;
    ASSERT_TRUE(LoadPageFile(file, &text, &error)) << error.toStdString();
    // The widget text must hold no CR. Each CR LF in the loaded bytes has to reach the widget as a
    // plain line break.
    const QString shown = BytesToEditorText(text);
    EXPECT_FALSE(shown.contains(QLatin1Char('\r')));
    // EditorTextToBytes turns each widget line break back into CR LF. That is why the loneLf case
    // saves "a\r\nb\r\n" and not the LF-only bytes it read.
    ASSERT_TRUE(SavePageFile(file, EditorTextToBytes(shown), &error)) << error.toStdString();
    EXPECT_EQ(wwwtest::readFile(dir.filePath(QStringLiteral("page.txt"))), GetParam().saved);
}

// loneCr shows that no final break is added: "a\rb" comes back as "a\r\nb". The two byte cases
// expect every 8-bit byte to survive the trip unchanged, and zeroBytes expects an empty file to
// stay empty.
INSTANTIATE_TEST_SUITE_P(
    Table, RoundTripTest,
    ::testing::Values(
        RoundTripCase {"crlfWithFinalBreak", "Zeile 1\r\nZeile 2\r\n", "Zeile 1\r\nZeile 2\r\n"},
        RoundTripCase {"crlfWithoutFinalBreak", "Zeile 1\r\nZeile 2", "Zeile 1\r\nZeile 2"},
        RoundTripCase {"loneLf", "a\nb\n", "a\r\nb\r\n"},
        RoundTripCase {"loneCr", "a\rb", "a\r\nb"},
        RoundTripCase {"emptyLines", "\r\n\r\nx\r\n\r\n", "\r\n\r\nx\r\n\r\n"},
        // Umlauts and typographic characters as a Windows machine writes them, and the
        // five bytes Windows-1252 leaves undefined.
        RoundTripCase {"windows1252Bytes",
                       "Gr\xfc\xdf"
                       "e \xe4\xf6\xfc\xc4\xd6\xdc \x80 \x84\x93 \x85\r\n",
                       "Gr\xfc\xdf"
                       "e \xe4\xf6\xfc\xc4\xd6\xdc \x80 \x84\x93 \x85\r\n"},
        RoundTripCase {"undefinedBytes", "\x81\x8d\x8f\x90\x9d\xa0\xff",
                       "\x81\x8d\x8f\x90\x9d\xa0\xff"},
        RoundTripCase {"zeroBytes", QByteArray(), QByteArray()}),
    [](const auto &info) { return std::string(info.param.name); });

// The single byte 0xC4 shows as "Ä", and saving turns the same text back into that one byte. The
// widget's "\n" becomes CR LF again.
TEST(EditorText, umlautsShowAsUnicodeAndWidgetBreaksBecomeCrLf)
{
    EXPECT_EQ(BytesToEditorText("\xc4rger\r\nS\xfc\xdf"), QStringLiteral("Ärger\nSüß"));
    EXPECT_EQ(EditorTextToBytes(QStringLiteral("Ärger\nSüß")), QByteArray("\xc4rger\r\nS\xfc\xdf"));
    // QTextDocument::toRawText separates blocks with U+2029 and soft breaks with U+2028.
    EXPECT_EQ(EditorTextToBytes(QStringLiteral("a\u2029b\u2028c\r\nd")),
              QByteArray("a\r\nb\r\nc\r\nd"));
    // A character that has a byte in the save encoding gets that byte ("€" gives 0x80). A
    // character with no such byte becomes '?'.
    EXPECT_EQ(EditorTextToBytes(QStringLiteral("€ and 中")), QByteArray("\x80 and ?"));
    // An empty text gives zero bytes, with no line break added.
    EXPECT_EQ(EditorTextToBytes(QString()), QByteArray());
}

// ---- loading errors --------------------------------------------------------------------

TEST_F(PageFileTest, loadMissingFileOrDirectory_cannotBeOpenedAndTextUntouched)
{
    // Preset so the test can prove that a failed load leaves the caller's buffer as it was.
    QByteArray text = "before";
    QString error;
    // The message carries the path as the user sees it, decoded from the bytes.
    EXPECT_FALSE(LoadPageFile(bpath(QStringLiteral("missing.txt")), &text, &error));
    EXPECT_EQ(error, QStringLiteral("Datei %1 kann nicht geöffnet werden")
                         .arg(path(QStringLiteral("missing.txt"))));
    EXPECT_EQ(text, "before");

    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    // A directory can be found but not read as a page, so it gets the same message as a missing
    // file.
    EXPECT_FALSE(LoadPageFile(bpath(QStringLiteral("folder")), &text, &error));
    EXPECT_EQ(
        error,
        QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(path(QStringLiteral("folder"))));
    EXPECT_EQ(text, "before");
}

TEST_F(PageFileTest, loadFifo_refusedWithoutHanging)
{
    // Opening a FIFO for reading blocks until some writer opens it. The load must refuse the FIFO
    // instead of waiting, or this test would hang.
    ASSERT_EQ(::mkfifo(bpath(QStringLiteral("pipe")).constData(), 0600), 0);
    QByteArray text;
    QString error;
    EXPECT_FALSE(LoadPageFile(bpath(QStringLiteral("pipe")), &text, &error));
    // Only the end of the message is checked.
    EXPECT_TRUE(error.endsWith(QStringLiteral("kann nicht geöffnet werden")));
}

TEST_F(PageFileTest, loadUnreadableFile_cannotBeOpened)
{
    ASSERT_TRUE(wwwtest::writeFile(path(QStringLiteral("secret.txt")), "x"));
    // With mode 0 only the owner's privilege stands in the way, so the load must run as an
    // unprivileged user to fail.
    ASSERT_EQ(::chmod(bpath(QStringLiteral("secret.txt")).constData(), 0), 0);
    // Runs the load as an unprivileged user, since mode 0 alone would not stop a privileged
    // process from reading.
    wwwtest::RunAsNobody({bytesOf(m_dir.path())}, [&] {
        QByteArray text;
        QString error;
        EXPECT_FALSE(LoadPageFile(bpath(QStringLiteral("secret.txt")), &text, &error));
        EXPECT_TRUE(error.endsWith(QStringLiteral("kann nicht geöffnet werden")));
    });
}

TEST_F(PageFileTest, capacity_sizeAndGrowthByNormalisationAreChecked)
{
    // A single message covers both the size refusal and the growth refusal.
    const QString capacityText = QStringLiteral("Text überschreitet Memo-Kapazität");
    QByteArray text = "before";
    QString error;

    // A sparse file one byte over the capacity: refused by its size, never read.
    {
        // File created one byte over the capacity to check the size refusal.
        const QByteArray big = bpath(QStringLiteral("big.txt"));
        // ftruncate makes the file PageMemoCapacity + 1 bytes long without writing any data. The
        // test relies on the loader refusing it by its size before it reads.
        const int fd = ::open(big.constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, PageMemoCapacity + 1), 0);
        ::close(fd);
        EXPECT_FALSE(LoadPageFile(big, &text, &error));
        EXPECT_EQ(error, capacityText);
        // The refused load must leave the buffer untouched.
        EXPECT_EQ(text, "before");
    }
    // Exactly the capacity loads.
    {
        // The limit is inclusive: a file of exactly PageMemoCapacity bytes loads.
        const QByteArray full(PageMemoCapacity, 'x');
        ASSERT_TRUE(wwwtest::writeFile(path(QStringLiteral("full.txt")), full));
        ASSERT_TRUE(LoadPageFile(bpath(QStringLiteral("full.txt")), &text, &error));
        // The whole file arrives, with nothing cut off at the limit.
        EXPECT_EQ(text.size(), PageMemoCapacity);
    }
    // Lone LFs that fit on disk but not once they are CR LF in the editor.
    {
        // Reset so the next refusal can again be seen to leave the buffer alone.
        text = "before";
        // Half the capacity plus one LFs fits on disk. Each LF becomes two bytes, so the editor
        // text reaches at least PageMemoCapacity + 1 bytes. With a capacity of 100, for example,
        // 51 LFs become 102 bytes.
        const QByteArray lines(PageMemoCapacity / 2 + 1, '\n');
        ASSERT_TRUE(wwwtest::writeFile(path(QStringLiteral("lines.txt")), lines));
        // The file is small enough on disk but too large once each LF is CR LF.
        EXPECT_FALSE(LoadPageFile(bpath(QStringLiteral("lines.txt")), &text, &error));
        EXPECT_EQ(error, capacityText);
        // The growth refusal, like the size refusal, leaves the buffer untouched.
        EXPECT_EQ(text, "before");
    }
}

// ---- saving ----------------------------------------------------------------------------

TEST_F(PageFileTest, saveOntoExistingFile_replacesBytesKeepsModeAndLeavesNoTemporary)
{
    // The old content is longer than the new one, so stale bytes would remain if the save did not
    // replace the whole file.
    const QByteArray page = bpath(QStringLiteral("index.txt"));
    ASSERT_TRUE(
        wwwtest::writeFile(path(QStringLiteral("index.txt")), "old long content\r\nmore\r\n"));
    // A mode other than the default, so the check below can tell whether the save kept it.
    ASSERT_EQ(::chmod(page.constData(), 0640), 0);

    QString error;
    // The save replaces the existing page in place of appending to it.
    ASSERT_TRUE(SavePageFile(page, "new", &error)) << error.toStdString();
    EXPECT_EQ(wwwtest::readFile(path(QStringLiteral("index.txt"))), "new");
    struct stat st
    {
    };
    ASSERT_EQ(::stat(page.constData(), &st), 0);
    // Only the permission bits are compared. The file type bits are masked off.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The directory must hold only the page afterwards: a save may not leave any temporary or
    // backup entry beside it.
    EXPECT_EQ(entriesOf(m_dir.path()), QStringList {QStringLiteral("index.txt")});

    // Saving empty content truncates the page to zero bytes; the save does not refuse it.
    ASSERT_TRUE(SavePageFile(page, QByteArray(), &error));
    EXPECT_EQ(QFileInfo(path(QStringLiteral("index.txt"))).size(), 0);
}

TEST_F(PageFileTest, saveThroughSymlink_writesTargetAndKeepsLink)
{
    ASSERT_TRUE(wwwtest::writeFile(path(QStringLiteral("real.txt")), "old"));
    // The link target is relative, so it resolves next to the link inside the test directory.
    ASSERT_EQ(::symlink("real.txt", bpath(QStringLiteral("link.txt")).constData()), 0);
    QString error;
    ASSERT_TRUE(SavePageFile(bpath(QStringLiteral("link.txt")), "new", &error));
    // The link itself must stay a link and not be replaced by a regular file.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("link.txt"))).isSymLink());
    // The new bytes reach the file the link points to.
    EXPECT_EQ(wwwtest::readFile(path(QStringLiteral("real.txt"))), "new");
}

TEST_F(PageFileTest, saveIntoMissingFolderOrOntoDirectory_cannotBeCreated)
{
    QString error;
    const QByteArray missing = bpath(QStringLiteral("nofolder/index.txt"));
    // Saving does not create missing folders.
    EXPECT_FALSE(SavePageFile(missing, "x", &error));
    EXPECT_EQ(error, QStringLiteral("Datei %1 kann nicht erstellt werden")
                         .arg(path(QStringLiteral("nofolder/index.txt"))));
    // The failed save leaves no folder behind.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nofolder"))));

    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("server1")));
    // A path that names a directory cannot take a page.
    EXPECT_FALSE(SavePageFile(bpath(QStringLiteral("server1")), "x", &error));
    EXPECT_EQ(
        error,
        QStringLiteral("Datei %1 kann nicht erstellt werden").arg(path(QStringLiteral("server1"))));
    // The directory is left in place, still a directory.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("server1"))).isDir());
}

TEST_F(PageFileTest, saveInReadOnlyFolderOrOntoReadOnlyPage_cannotBeCreatedOldPageWhole)
{
    // The page lives in a subfolder, ro, which is then made read-only.
    ASSERT_TRUE(wwwtest::writeFile(path(QStringLiteral("ro/index.txt")), "old page"));
    ASSERT_TRUE(wwwtest::writeFile(path(QStringLiteral("protected.txt")), "protected"));
    // With the folder at 0555 no new entry can be made in it. The page file inside is still
    // writable by its owner but not by the unprivileged user.
    ASSERT_EQ(::chmod(bpath(QStringLiteral("ro")).constData(), 0555), 0);
    // A file the unprivileged user can read but not write.
    ASSERT_EQ(::chmod(bpath(QStringLiteral("protected.txt")).constData(), 0444), 0);

    // Both saves run as an unprivileged user, so the permission bits decide and not the process's
    // privilege.
    wwwtest::RunAsNobody({bytesOf(m_dir.path())}, [&] {
        QString error;
        EXPECT_FALSE(SavePageFile(bpath(QStringLiteral("ro/index.txt")), "new", &error));
        // Only the end of the message is checked.
        EXPECT_TRUE(error.endsWith(QStringLiteral("kann nicht erstellt werden")));
        EXPECT_FALSE(SavePageFile(bpath(QStringLiteral("protected.txt")), "new", &error));
        // Only the end of the message is checked.
        EXPECT_TRUE(error.endsWith(QStringLiteral("kann nicht erstellt werden")));
    });
    // A refused save must leave the old page whole, with no partial write.
    EXPECT_EQ(wwwtest::readFile(path(QStringLiteral("ro/index.txt"))), "old page");
    // The read-only page keeps its old content too.
    EXPECT_EQ(wwwtest::readFile(path(QStringLiteral("protected.txt"))), "protected");
    ::chmod(bpath(QStringLiteral("ro")).constData(), 0755);
}

// A write that stops short, as on a full disk. The file size limit makes write() fail
// with EFBIG on any file system, also for root, which a full disk needs a separate
// mount for.
TEST_F(PageFileTest, writeStopsShort_streamWriteErrorOldPageWholeNoTemporary)
{
    // The page that the short write must leave intact.
    const QByteArray page = bpath(QStringLiteral("index.txt"));
    // The content that must still be on disk after the failed save.
    const QByteArray old = "old page\r\nsecond line\r\n";
    ASSERT_TRUE(wwwtest::writeFile(path(QStringLiteral("index.txt")), old));

    struct rlimit saved
    {
    };
    // The current limits are kept so they can be put back right after the save.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring it makes
    // write() fail with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 4096 bytes is below the 10000-byte page saved next, so the write must stop part way.
    small.rlim_cur = 4096;
    // Lowers the file size limit for this process.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    QString error;
    // 10000 bytes cannot fit under the 4096-byte limit.
    const bool ok = SavePageFile(page, QByteArray(10000, 'n'), &error);

    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit and the signal handler are put back before any check, so no failed expectation
    // leaves the process with them changed.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    // A short write gives this message and not the "cannot be created" one.
    EXPECT_EQ(error, QStringLiteral("Stream-Write-Fehler"));
    // The old page must still be whole after the failed save.
    EXPECT_EQ(wwwtest::readFile(path(QStringLiteral("index.txt"))), old);
    // No temporary file is left behind.
    EXPECT_EQ(entriesOf(m_dir.path()), QStringList {QStringLiteral("index.txt")});
}

// A device cannot be replaced by a rename; it is written in place, and must stay a device.
TEST(PageFileDevice, devFull_streamWriteErrorAndDeviceUntouched)
{
    // Device state recorded before the save, to compare with afterwards.
    struct stat before
    {
    };
    // Runs only where /dev/full is a character device.
    if (::stat("/dev/full", &before) != 0 || !S_ISCHR(before.st_mode))
        GTEST_SKIP() << "no /dev/full here";
    QString error;
    // On Linux every write to /dev/full fails with ENOSPC, so the save must report the write
    // error.
    EXPECT_FALSE(SavePageFile("/dev/full", "page", &error));
    // A failed write to the device gives the stream write message.
    EXPECT_EQ(error, QStringLiteral("Stream-Write-Fehler"));
    struct stat after
    {
    };
    // The device must still exist after the save.
    ASSERT_EQ(::stat("/dev/full", &after), 0);
    // The device must still be a character device.
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    // The same device number shows the save wrote through the device and did not replace it with a
    // regular file of the same name.
    EXPECT_EQ(after.st_rdev, before.st_rdev);
}
