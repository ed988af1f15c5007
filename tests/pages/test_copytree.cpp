// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "pages/CopyTree.h"
#include "pages/PageSync.h"
#include "pages/SyncTexts.h"

#include "TestSupport.h"
#include "Unprivileged.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace www;

namespace {

using Tree = QMap<QString, QByteArray>; // relative path -> content; "dir/" for a folder

// Builds the tree under root; a key that ends in a slash is made as a folder, parents included,
// and any other key is written as a file with its value. ASSERT_TRUE here returns from this helper
// only, not from the calling test, so a failed step shows as a failure while the test goes on and
// meets the missing entry later.
void makeTree(const QString &root, const Tree &tree)
{
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        if (it.key().endsWith(QLatin1Char('/')))
            ASSERT_TRUE(QDir(root).mkpath(it.key()));
        else
            ASSERT_TRUE(wwwtest::writeFile(root + QLatin1Char('/') + it.key(), it.value()));
    }
}

// Everything below root, folders as "name/", hidden files included.
Tree readTree(const QString &root)
{
    // Keys are relative to root, and each folder gets a trailing slash with an empty value, so the
    // result compares equal to a Tree written with "dir/" entries; QMap keeps the keys sorted, so
    // two trees with the same entries compare equal whatever order the iterator walks in.
    Tree tree;
    // Hidden and System are needed so dot files and entries such as links with no target are
    // listed too; without them a copy that left such entries behind, or made too many, would go
    // unseen.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        if (it.fileInfo().isDir())
            tree.insert(rel + QLatin1Char('/'), QByteArray());
        else
            tree.insert(rel, wwwtest::readFile(path));
    }
    return tree;
}

// Turns the tree into one "path=content" line per entry, so a failed comparison prints both the
// paths and the bytes.
std::string show(const Tree &tree)
{
    std::string out;
    for (auto it = tree.begin(); it != tree.end(); ++it)
        out += it.key().toStdString() + "=" + it.value().toStdString() + "\n";
    return out;
}

// Watches the progress calls a copy makes: each call must not go back, must not pass its total,
// and must keep the total of the first call. It can also cancel the copy after a set number of
// calls, and it keeps each reported failure in the order it came.
class Recorder : public CopyProgress
{
public:
    bool step(qint64 done, qint64 total) override
    {
        // lastTotal starts at -1, so the first call sets the total and only later calls are
        // checked against it; a single bad call leaves consistent false for the rest of the run.
        if (done < lastDone || done > total || (lastTotal >= 0 && total != lastTotal))
            consistent = false;
        lastDone = done;
        lastTotal = total;
        ++steps;
        // With cancelAfter 4, calls 1 to 4 return true and call 5 returns false; with 0 the first
        // call already cancels; a negative value never cancels.
        return cancelAfter < 0 || steps <= cancelAfter;
    }
    // The path and the message go into two parallel lists, so entry i of one belongs to entry i of
    // the other.
    void itemFailed(const QByteArray &path, const QString &message) override
    {
        failures.append(path);
        messages.append(message);
    }

    // Negative means never cancel; the tests set it before the copy starts.
    int cancelAfter = -1; // number of steps that return true before the cancel
    int steps = 0;
    qint64 lastDone = 0;
    qint64 lastTotal = -1;
    // Only the step checks clear this flag; the tests read it after the copy.
    bool consistent = true;
    QList<QByteArray> failures;
    QStringList messages;
};

class CopyTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        ASSERT_TRUE(QDir(m_tmp.path()).mkpath(QStringLiteral("local/www")));
        ASSERT_TRUE(QDir(m_tmp.path()).mkpath(QStringLiteral("config/10.0.0.7/www")));
    }
    // dir gives the path as a QString for the Qt file calls; bdir gives the same path in the file
    // system's encoding, which CopyTree and the POSIX calls take.
    QString dir(const char *rel) const { return m_tmp.filePath(QString::fromLatin1(rel)); }
    QByteArray bdir(const char *rel) const { return QFile::encodeName(dir(rel)); }

    wwwtest::TemporaryDir m_tmp;
};

// Only server1 and empty are listed as folders; server2 and its deep/er folders exist only because
// a file lies below them, so the expected trees add them by hand. "empty/" checks that a folder
// with nothing in it is copied as well.
const Tree sharedPages {
    {QStringLiteral("server1/"), {}},
    {QStringLiteral("server1/index.txt"), "shared index\r\n"},
    {QStringLiteral("server1/news.txt"), "shared news"},
    {QStringLiteral("server2/deep/er/page.txt"), "deep"},
    {QStringLiteral("empty/"), {}},
};

// server1/index.txt is in both trees with other bytes, to show which side wins; the other two
// pages exist only here and must survive an import.
const Tree localPages {
    {QStringLiteral("server1/index.txt"), "local index, newer\r\n"},
    {QStringLiteral("server1/local-only.txt"), "only here"},
    {QStringLiteral("mine/index.txt"), "mine"},
};

} // namespace

// Import: the shared tree copied into the files folder merges into the web root.
TEST_F(CopyTreeTest, import_replacesSameNamesKeepsEverythingElseAndTouchesNoSource)
{
    makeTree(dir("config/10.0.0.7/www"), sharedPages);
    makeTree(dir("local/www"), localPages);
    Recorder progress;

    const CopyTreeResult result = CopyTree(bdir("config/10.0.0.7/www"), bdir("local/"), &progress);

    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.failedItems, 0);
    // Three regular files are in sharedPages, one of them in server2/deep/er; folders do not count
    // as copied files.
    EXPECT_EQ(result.filesCopied, 3);
    EXPECT_TRUE(progress.messages.isEmpty()) << progress.messages.join(u'\n').toStdString();
    // QMap::insert of a whole map replaces values under equal keys, so server1/index.txt takes the
    // shared bytes here, as the copy must; the folder keys are added because readTree lists every
    // folder.
    Tree expected = localPages;
    expected.insert(sharedPages);
    expected.insert(QStringLiteral("mine/"), {});
    expected.insert(QStringLiteral("server1/"), {});
    expected.insert(QStringLiteral("server2/"), {});
    expected.insert(QStringLiteral("server2/deep/"), {});
    expected.insert(QStringLiteral("server2/deep/er/"), {});
    EXPECT_EQ(readTree(dir("local/www")), expected) << show(readTree(dir("local/www")));
    // The source must come out unchanged; its implicit server2 folders are added only because
    // readTree lists them.
    Tree sourceAfter = sharedPages;
    sourceAfter.insert(QStringLiteral("server2/"), {});
    sourceAfter.insert(QStringLiteral("server2/deep/"), {});
    sourceAfter.insert(QStringLiteral("server2/deep/er/"), {});
    EXPECT_EQ(readTree(dir("config/10.0.0.7/www")), sourceAfter);
    EXPECT_TRUE(progress.consistent);
    // The last progress call must report the whole total as done.
    EXPECT_EQ(progress.lastDone, progress.lastTotal);
}

// Export the other way: a page deleted locally stays in the configuration directory,
// the local one replaces the shared one of the same name.
TEST_F(CopyTreeTest, export_mergesIntoSharedTreeAndDeletesNothing)
{
    makeTree(dir("config/10.0.0.7/www"), sharedPages);
    makeTree(dir("local/www"), localPages);

    const CopyTreeResult result = CopyTree(bdir("local/www"), bdir("config/10.0.0.7/"), nullptr);

    EXPECT_EQ(result.failedItems, 0);
    const Tree shared = readTree(dir("config/10.0.0.7/www"));
    EXPECT_EQ(shared.value(QStringLiteral("server1/index.txt")), "local index, newer\r\n");
    EXPECT_EQ(shared.value(QStringLiteral("server1/news.txt")), "shared news");
    EXPECT_EQ(shared.value(QStringLiteral("server1/local-only.txt")), "only here");
    EXPECT_EQ(shared.value(QStringLiteral("server2/deep/er/page.txt")), "deep");
    EXPECT_EQ(shared.value(QStringLiteral("mine/index.txt")), "mine");
    EXPECT_TRUE(shared.contains(QStringLiteral("empty/")));
    // The local side counts 3 files (server1/index.txt, server1/local-only.txt, mine/index.txt)
    // and 2 folders (server1, mine); an export must not add or remove anything there.
    EXPECT_EQ(readTree(dir("local/www")).size(), 5); // 3 files, 2 folders
}

TEST_F(CopyTreeTest, intoMissingDestination_createsItAndCopiesModeAndTime)
{
    makeTree(dir("local/www"), {{QStringLiteral("s/index.txt"), "x"}});
    const QByteArray page = bdir("local/www/s/index.txt");
    // 0604 is chosen so it differs from what a newly created file would usually get, so a copy
    // that did not carry the mode over would fail the check below.
    ASSERT_EQ(::chmod(page.constData(), 0604), 0);
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    // Both the access and the change time are set to 1,000,000,000 seconds; the copy must carry
    // the change time across.
    ASSERT_EQ(::utimensat(AT_FDCWD, page.constData(), times, 0), 0);

    const CopyTreeResult result = CopyTree(bdir("local/www"), bdir("config/new/machine/"), nullptr);

    EXPECT_EQ(result.failedItems, 0);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(bdir("config/new/machine/www/s/index.txt").constData(), &st), 0);
    // Only the permission bits are compared; the file type bits in st_mode are masked away.
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

TEST_F(CopyTreeTest, typeConflicts_areReportedAndLeftAlone)
{
    // The source has "a" as a folder and "b/x.txt" as a file; the destination below has them the
    // other way round, so each name meets an entry of the other kind.
    makeTree(dir("local/www"), {{QStringLiteral("a/index.txt"), "a"},
                                {QStringLiteral("b/"), {}},
                                {QStringLiteral("b/x.txt"), "x"},
                                {QStringLiteral("ok.txt"), "ok"}});
    // At the destination, "a" is a file and "b/x.txt" a folder.
    makeTree(dir("config/10.0.0.7/www"),
             {{QStringLiteral("a"), "file a"}, {QStringLiteral("b/x.txt/"), {}}});
    Recorder progress;

    const CopyTreeResult result = CopyTree(bdir("local/www"), bdir("config/10.0.0.7"), &progress);

    // Two conflicts, each reported once under its destination path and in walk order; neither the
    // file "a" nor the folder "b/x.txt" is replaced, while ok.txt next to them is still copied.
    EXPECT_EQ(result.failedItems, 2);
    ASSERT_EQ(progress.failures.size(), 2);
    EXPECT_EQ(progress.failures.at(0), bdir("config/10.0.0.7/www/a"));
    EXPECT_EQ(progress.failures.at(1), bdir("config/10.0.0.7/www/b/x.txt"));
    EXPECT_TRUE(progress.messages.at(0).contains(dir("config/10.0.0.7/www/a")));
    const Tree shared = readTree(dir("config/10.0.0.7/www"));
    EXPECT_EQ(shared.value(QStringLiteral("a")), "file a");
    EXPECT_TRUE(shared.contains(QStringLiteral("b/x.txt/")));
    EXPECT_EQ(shared.value(QStringLiteral("ok.txt")), "ok");
    // The conflicts still count as handled, so progress reaches its total.
    EXPECT_EQ(progress.lastDone, progress.lastTotal);
}

// Four links: one to a file inside the tree, one to a file outside it, one to the folder above s,
// and one to no target. Only the first is copied, as a plain file with the target's bytes; the
// other three are the three failures below.
TEST_F(CopyTreeTest, symlinks_fileInsideCopiedAsContentOthersReportedAndSkipped)
{
    makeTree(dir("local/www"), {{QStringLiteral("s/index.txt"), "index"}});
    wwwtest::writeFile(dir("outside.txt"), "secret");
    ASSERT_EQ(::symlink("s/index.txt", bdir("local/www/alias.txt").constData()), 0);
    ASSERT_EQ(::symlink(bdir("outside.txt").constData(), bdir("local/www/out.txt").constData()), 0);
    ASSERT_EQ(::symlink("..", bdir("local/www/s/loop").constData()), 0);
    ASSERT_EQ(::symlink("nowhere", bdir("local/www/dangling").constData()), 0);
    Recorder progress;

    const CopyTreeResult result = CopyTree(bdir("local/www"), bdir("config"), &progress);

    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.failedItems, 3);
    const Tree copy = readTree(dir("config/www"));
    EXPECT_EQ(copy.value(QStringLiteral("alias.txt")), "index");
    EXPECT_FALSE(QFileInfo(dir("config/www/alias.txt")).isSymLink());
    EXPECT_FALSE(copy.contains(QStringLiteral("out.txt")));
    EXPECT_FALSE(copy.contains(QStringLiteral("s/loop/")));
    EXPECT_FALSE(copy.contains(QStringLiteral("dangling")));
    EXPECT_EQ(copy.value(QStringLiteral("s/index.txt")), "index");
}

// Twenty small pages plus one of 1 MiB, each with a copy already at the destination for the big
// one only; the big name sorts before p00.txt.
TEST_F(CopyTreeTest, cancel_stopsTheCopyAndLeavesNoHalfFile)
{
    Tree many;
    // Zero padding to two digits gives p00.txt to p19.txt, so the names sort in numeric order.
    for (int i = 0; i < 20; ++i)
        many.insert(QStringLiteral("p%1.txt").arg(i, 2, 10, QLatin1Char('0')), "new");
    makeTree(dir("local/www"), many);
    // A big file whose copy is cancelled halfway through: its old copy must stay whole.
    wwwtest::writeFile(dir("local/www/a-big.txt"), QByteArray(1024 * 1024, 'b'));
    makeTree(dir("config/www"), {{QStringLiteral("a-big.txt"), "old big"}});
    Recorder progress;
    // Call 5 is the first to return false, so the cancel falls inside the copy of a-big.txt while
    // part of it has been read.
    progress.cancelAfter = 4; // the start, the root folder, two blocks of a-big.txt

    const CopyTreeResult result = CopyTree(bdir("local/www"), bdir("config"), &progress);

    EXPECT_TRUE(result.cancelled);
    // Exactly five calls: after the false answer the copy makes no further progress call.
    EXPECT_EQ(progress.steps, 5);
    // Neither a cut short a-big.txt nor any p file may appear, and the old a-big.txt keeps all its
    // bytes.
    EXPECT_EQ(readTree(dir("config/www")), (Tree {{QStringLiteral("a-big.txt"), "old big"}}));
}

// The very first progress call cancels, before any folder is made at the destination.
TEST_F(CopyTreeTest, cancelAtStart_writesNothing)
{
    makeTree(dir("local/www"), {{QStringLiteral("s/index.txt"), "x"}});
    Recorder progress;
    progress.cancelAfter = 0;
    EXPECT_TRUE(CopyTree(bdir("local/www"), bdir("config"), &progress).cancelled);
    // Not even the www folder may appear under config.
    EXPECT_FALSE(QFileInfo::exists(dir("config/www")));
}

// When the source is missing, it alone is reported under its own path, and no destination folder
// is made for it.
TEST_F(CopyTreeTest, missingSource_reportedNothingCreated)
{
    Recorder progress;
    const CopyTreeResult result = CopyTree(bdir("nothing/www"), bdir("config"), &progress);
    EXPECT_EQ(result.failedItems, 1);
    EXPECT_EQ(progress.failures, QList<QByteArray> {bdir("nothing/www")});
    EXPECT_FALSE(QFileInfo::exists(dir("config/www")));
}

// a.txt gets mode 0, so only a process that the mode bits bind fails to read it; the copy
// therefore runs inside RunAsNobody.
TEST_F(CopyTreeTest, unreadableFile_reportedRestCopied)
{
    makeTree(dir("local/www"), {{QStringLiteral("a.txt"), "a"}, {QStringLiteral("b.txt"), "b"}});
    ASSERT_EQ(::chmod(bdir("local/www/a.txt").constData(), 0), 0);
    wwwtest::RunAsNobody({QFile::encodeName(m_tmp.path())}, [&] {
        Recorder progress;
        const CopyTreeResult result = CopyTree(bdir("local/www"), bdir("config"), &progress);
        EXPECT_EQ(result.failedItems, 1);
        EXPECT_EQ(progress.failures, QList<QByteArray> {bdir("local/www/a.txt")});
    });
    // The destination is read after RunAsNobody returns: only b.txt arrived, and nothing of a.txt
    // was left behind.
    EXPECT_EQ(readTree(dir("config/www")), (Tree {{QStringLiteral("b.txt"), "b"}}));
}

// ---- the sync steps and their texts ------------------------------------------------------

TEST_F(CopyTreeTest, importAndExportSteps_usePlainStringPaths)
{
    // configDir and filesDir end in a slash; MachineDir appends the address to configDir and gives
    // the result without a trailing slash, as the two checks below show.
    ServerConfig state;
    PageStore pages;
    state.localAddress = "10.0.0.7";
    state.configDir = bdir("config") + '/';
    state.filesDir = bdir("files") + '/';
    state.webRoot = state.filesDir + "www/";
    EXPECT_EQ(MachineDir(state), bdir("config/10.0.0.7"));
    EXPECT_EQ(SharedPageTree(state), bdir("config/10.0.0.7/www"));

    makeTree(dir("config/10.0.0.7/www"), {{QStringLiteral("s/index.txt"), "shared"}});
    EXPECT_TRUE(ShouldOfferImport(state));
    // Counts how often ImportSharedPages runs the pending-events callback; the checks inside it
    // fix the order of the steps around it.
    int pendingRuns = 0;
    QString error;
    ASSERT_TRUE(ImportSharedPages(
        state, nullptr,
        [&] {
            ++pendingRuns;
            // The web root is forced before pending events run, and nothing copied yet.
            EXPECT_TRUE(QFileInfo(dir("files/www")).isDir());
            EXPECT_FALSE(QFileInfo::exists(dir("files/www/s")));
        },
        &error));
    // The callback runs exactly once per import.
    EXPECT_EQ(pendingRuns, 1);
    EXPECT_EQ(wwwtest::readFile(dir("files/www/s/index.txt")), "shared");

    wwwtest::writeFile(dir("files/www/s/new.txt"), "new");
    // Set by hand to show that a successful export clears it.
    pages.pagesSaved = true;
    ASSERT_TRUE(ExportLocalPages(state, pages, nullptr, &error));
    EXPECT_FALSE(pages.pagesSaved);
    EXPECT_EQ(wwwtest::readFile(dir("config/10.0.0.7/www/s/new.txt")), "new");
    EXPECT_FALSE(QFileInfo::exists(dir("config/10.0.0.7/www/www")));
}

// No files folder exists, so the web root is missing and the copy reports it as one failure; the
// export still returns true, makes the machine folder and clears the flag.
TEST_F(CopyTreeTest, exportIntoMissingMachineDir_createsItAndClearsFlagEvenWithoutSource)
{
    ServerConfig state;
    PageStore pages;
    state.localAddress = "10.0.0.9";
    state.configDir = bdir("config") + '/';
    state.webRoot = bdir("files/www") + '/';
    pages.pagesSaved = true;
    EXPECT_FALSE(ShouldOfferImport(state));
    Recorder progress;
    QString error;
    ASSERT_TRUE(ExportLocalPages(state, pages, &progress, &error));
    EXPECT_TRUE(QFileInfo(dir("config/10.0.0.9")).isDir());
    EXPECT_FALSE(pages.pagesSaved);
    EXPECT_EQ(progress.failures.size(), 1); // the missing web root, reported by the copy
}

// The relative paths resolve against the temporary folder made the current one, where neither
// missing-config nor missing-files exists.
TEST(PageSyncRaise, relativeConfigDirWithMissingFirstFolder_raisesAndKeepsFlag)
{
    wwwtest::TemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    ServerConfig state;
    PageStore pages;
    state.localAddress = "10.0.0.7";
    state.configDir = "missing-config/";
    state.filesDir = "missing-files/";
    state.webRoot = "missing-files/www/";
    pages.pagesSaved = true;
    QString error;
    // The export fails with the German message and leaves pagesSaved set, so the pages still count
    // as not exported.
    EXPECT_FALSE(ExportLocalPages(state, pages, nullptr, &error));
    EXPECT_EQ(error, QStringLiteral("Das Verzeichnis kann nicht erstellt werden"));
    EXPECT_TRUE(pages.pagesSaved);
    error.clear();
    bool ran = false;
    // The import fails with the same message before it runs the callback.
    EXPECT_FALSE(ImportSharedPages(
        state, nullptr, [&] { ran = true; }, &error));
    EXPECT_EQ(error, QStringLiteral("Das Verzeichnis kann nicht erstellt werden"));
    EXPECT_FALSE(ran);
    // Puts the working folder back so later tests resolve relative paths as before.
    QDir::setCurrent(oldCwd);
}

TEST(SyncTexts, questionsByteForByte)
{
    const QByteArray head = ImportQuestionHead();
    // 97 bytes are the 36-byte first line, its carriage return, the 36-byte second line, its
    // carriage return, and the 23 bytes of the third line up to the address.
    EXPECT_EQ(head.size(), 97);
    EXPECT_EQ(head, QByteArray("    Sollen die Webseiten aus dem    \r    Konfigurationsverzeichnis"
                               "       \r    f\xfcr den WWW-Server "));
    EXPECT_EQ(ImportQuestionAfterAddress(), QByteArray(12, ' ') + '\r');
    // The tail is 5 bytes up to the first letter of its word, 18 more, and 13 blanks, 36 in all.
    EXPECT_EQ(ImportQuestionTail().size(), 36);
    EXPECT_EQ(ImportQuestionTail(),
              QByteArray("    \xfc") + "bernommen werden ?" + QByteArray(13, ' '));

    const QByteArray question = ImportQuestion("10.0.0.7");
    // The three carriage returns, two in the head and the one after the address, split the
    // question into 4 lines; lines end in a lone carriage return, never in a line feed.
    const QList<QByteArray> lines = question.split('\r');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(0).size(), 36);
    EXPECT_EQ(lines.at(1).size(), 36);
    // With an address of 8 bytes, the third line is 23 + 8 + 12 = 43 bytes, the 12 blanks coming
    // from ImportQuestionAfterAddress.
    EXPECT_EQ(lines.at(2), QByteArray("    f\xfcr den WWW-Server 10.0.0.7            "));
    EXPECT_EQ(lines.at(3).size(), 36);
    EXPECT_FALSE(question.contains('\n'));
    // An empty address leaves 97 + 13 + 36 = 146 bytes: head, 12 blanks and a carriage return, and
    // the tail.
    EXPECT_EQ(ImportQuestion(QByteArray()).size(), 97 + 13 + 36);

    const QByteArray close = CloseQuestion();
    // 69 bytes are 25 + 1 + 26 + 1 + 16: three lines joined by carriage returns, the last one
    // ending with no break.
    EXPECT_EQ(close.size(), 69);
    EXPECT_EQ(
        close,
        QByteArray("Sollen die \xc4nderungen ins\rKonfigurationsverzeichnis \rkopiert werden ?"));
}

// ---- keeping pages that are newer at the destination ---------------------------------------

// The rule alone: only a regular file that was changed later and holds other bytes stays.
TEST(ChooseReplace, keepsOnlyANewerFileWithOtherBytes)
{
    // destination and source describe the two files; sameBytes is what the byte comparison will
    // answer, and bytesCompared is whether ChooseReplace must call it at all.
    struct Case
    {
        const char *name;
        FileVersion destination;
        FileVersion source;
        bool sameBytes;
        ReplaceChoice choice;
        bool bytesCompared;
    };
    // t is a time in nanoseconds, about 1.7e18, so t + 1 is one nanosecond later.
    constexpr qint64 t = 1'700'000'000'000'000'000;
    // With the first field false the rule replaces without looking at the time; with equal times
    // it replaces; only a newer destination makes it compare bytes, and then it keeps the
    // destination unless the bytes are the same.
    const Case cases[] = {
        {"nothing there yet", {false, 0}, {true, t}, false, ReplaceChoice::Replace, false},
        {"older there", {true, t - 1}, {true, t}, false, ReplaceChoice::Replace, false},
        {"as old there", {true, t}, {true, t}, false, ReplaceChoice::Replace, false},
        {"newer there, other bytes",
         {true, t + 1},
         {true, t},
         false,
         ReplaceChoice::KeepNewer,
         true},
        {"newer there, the same bytes",
         {true, t + 1},
         {true, t},
         true,
         ReplaceChoice::Replace,
         true},
        {"newer there by an hour",
         {true, t + 3'600'000'000'000},
         {true, t},
         false,
         ReplaceChoice::KeepNewer,
         true},
        {"no regular file there (a link, a folder)",
         {false, t + 1},
         {true, t},
         false,
         ReplaceChoice::Replace,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool compared = false;
        // The lambda records that the bytes were asked for, so a rule that compared when it had no
        // need to fails the second check.
        const ReplaceChoice choice = ChooseReplace(c.destination, c.source, [&] {
            compared = true;
            return c.sameBytes;
        });
        EXPECT_EQ(choice, c.choice);
        EXPECT_EQ(compared, c.bytesCompared);
    }
}

namespace {

// Sets both the access and the change time to whole seconds; AT_SYMLINK_NOFOLLOW sets the times of
// a link itself, not of the file it points to.
void setModified(const QByteArray &path, qint64 seconds)
{
    const timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

} // namespace

// The rule on disk, for an import: the shared tree into the files folder. Each page of the
// table has a shared copy saved at 1,000,000,000 s and a local one as the row says; a dry
// run decides the same as the copy and writes nothing.
TEST_F(CopyTreeTest, unlessNewer_keepsPagesNewerHereAndCopiesTheRest)
{
    // What stands at the local name: no file, a file older by 60 s, one as old, one newer by 60 s,
    // a newer one holding the same bytes, or a link newer by 60 s.
    enum class Here { Missing, Older, AsOld, Newer, NewerSameBytes, NewerLink };
    struct Page
    {
        const char *name;
        Here here;
        bool kept;
    };
    const Page pages[] = {
        {"a/missing.txt", Here::Missing, false},     {"a/older.txt", Here::Older, false},
        {"a/as-old.txt", Here::AsOld, false},        {"a/newer.txt", Here::Newer, true},
        {"b/same.txt", Here::NewerSameBytes, false}, {"b/link.txt", Here::NewerLink, false},
    };
    // Seconds; the kept-file times below come back in nanoseconds, so they are these values times
    // 1,000,000,000.
    constexpr qint64 shared = 1'000'000'000;
    for (const Page &p : pages) {
        const QString name = QString::fromLatin1(p.name);
        const QByteArray sharedPath = bdir("config/10.0.0.7/www/") + p.name;
        const QByteArray localPath = bdir("local/www/") + p.name;
        ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(sharedPath),
                                       p.here == Here::NewerSameBytes ? "same"
                                                                      : "shared " + name.toUtf8()));
        setModified(sharedPath, shared);
        switch (p.here) {
        case Here::Missing:
            break;
        case Here::NewerLink:
            ASSERT_TRUE(wwwtest::writeFile(dir("elsewhere.txt"), "elsewhere"));
            // The link's folder is made by hand, since ::symlink does not make folders on the way.
            ASSERT_TRUE(QDir().mkpath(dir("local/www/b")));
            ASSERT_EQ(::symlink(bdir("elsewhere.txt").constData(), localPath.constData()), 0);
            // The link itself gets the later time; the rule must still replace it, because a link
            // is not a regular file.
            setModified(localPath, shared + 60);
            break;
        default:
            ASSERT_TRUE(wwwtest::writeFile(
                QFile::decodeName(localPath),
                p.here == Here::NewerSameBytes ? "same" : "local " + name.toUtf8()));
            // Older, as old, or 60 s newer than the shared copy; the same-bytes page also gets the
            // newer time.
            setModified(localPath, p.here == Here::Older   ? shared - 60
                                   : p.here == Here::AsOld ? shared
                                                           : shared + 60);
        }
    }
    const Tree before = readTree(dir("local/www"));
    CopyTreeOptions options;
    options.replace = ReplaceRule::UnlessNewer;
    options.dryRun = true;
    Recorder progress;

    // The dry run plans with the same rule but must change nothing and make no progress calls.
    const CopyTreeResult planned =
        CopyTree(bdir("config/10.0.0.7/www"), bdir("local/"), &progress, options);
    EXPECT_EQ(readTree(dir("local/www")), before);
    EXPECT_EQ(progress.steps, 0);

    options.dryRun = false;
    // The same Recorder is used again; its step count was still 0 after the dry run.
    const CopyTreeResult result =
        CopyTree(bdir("config/10.0.0.7/www"), bdir("local/"), &progress, options);

    EXPECT_EQ(result.failedItems, 0);
    // Five of the six pages are copied: only a/newer.txt stays, while the same-bytes page and the
    // link are replaced.
    EXPECT_EQ(result.filesCopied, 5);
    EXPECT_EQ(planned.filesCopied, result.filesCopied);
    ASSERT_EQ(result.keptNewer.size(), 1);
    EXPECT_EQ(result.keptNewer.at(0).relative, "a/newer.txt");
    // (1,000,000,000 + 60) s is 1,000,000,060,000,000,000 ns, the kept local time; the source time
    // is 1,000,000,000,000,000,000 ns.
    EXPECT_EQ(result.keptNewer.at(0).keptModifiedNs, (shared + 60) * 1'000'000'000);
    EXPECT_EQ(result.keptNewer.at(0).sourceModifiedNs, shared * 1'000'000'000);
    ASSERT_EQ(planned.keptNewer.size(), 1);
    EXPECT_EQ(planned.keptNewer.at(0).relative, "a/newer.txt");
    for (const Page &p : pages) {
        SCOPED_TRACE(p.name);
        const QByteArray here = wwwtest::readFile(dir("local/www/") + QString::fromLatin1(p.name));
        const QByteArray expected = p.here == Here::NewerSameBytes ? QByteArray("same")
                                    : p.kept                       ? "local " + QByteArray(p.name)
                                                                   : "shared " + QByteArray(p.name);
        EXPECT_EQ(here, expected);
    }
    // The link was replaced by the file, not written through.
    EXPECT_FALSE(QFileInfo(dir("local/www/b/link.txt")).isSymLink());
    // The file the link pointed to keeps its bytes, so nothing was written through the link.
    EXPECT_EQ(wwwtest::readFile(dir("elsewhere.txt")), "elsewhere");
}

// The import keeps the newer local page and the export that nobody is asked about keeps a
// newer shared one; the export the pupil asks for replaces as before.
TEST_F(CopyTreeTest, importAndUnattendedExport_neverReplaceANewerPage)
{
    ServerConfig state;
    PageStore store;
    state.localAddress = "10.0.0.7";
    state.configDir = bdir("config") + '/';
    state.filesDir = bdir("local") + '/';
    state.webRoot = state.filesDir + "www/";
    makeTree(dir("config/10.0.0.7/www"), {{QStringLiteral("s/index.txt"), "shared index"},
                                          {QStringLiteral("s/news.txt"), "shared news"}});
    makeTree(dir("local/www"), {{QStringLiteral("s/index.txt"), "local index"}});
    // The shared pages are saved at 1,000,000,000 s and the local index 60 s later, so an import
    // fetches only news.txt and keeps the local index.
    setModified(bdir("config/10.0.0.7/www/s/index.txt"), 1'000'000'000);
    setModified(bdir("config/10.0.0.7/www/s/news.txt"), 1'000'000'000);
    setModified(bdir("local/www/s/index.txt"), 1'000'000'060);

    // PlanImport only counts what an import would do: 1 page fetched and 1 kept.
    const CopyTreeResult plan = PlanImport(state);
    EXPECT_EQ(plan.filesCopied, 1);
    ASSERT_EQ(plan.keptNewer.size(), 1);
    EXPECT_EQ(ImportPlanText(plan),
              QStringLiteral("1 Seite wird geholt.\n1 Seite ist hier neuer und bleibt:\n"
                             "s/index.txt"));
    CopyTreeResult copied;
    QString error;
    // No progress and no callback; the last argument receives the result of the copy.
    ASSERT_TRUE(ImportSharedPages(state, nullptr, {}, &error, &copied));
    EXPECT_EQ(wwwtest::readFile(dir("local/www/s/index.txt")), "local index");
    EXPECT_EQ(wwwtest::readFile(dir("local/www/s/news.txt")), "shared news");
    EXPECT_EQ(copied.keptNewer.size(), 1);

    // Now the shared news is changed later than the local copy, and a local page is new.
    wwwtest::writeFile(dir("config/10.0.0.7/www/s/news.txt"), "newer shared news");
    // Now the shared news is 120 s later than the copy fetched above, which kept the earlier time
    // of the shared file.
    setModified(bdir("config/10.0.0.7/www/s/news.txt"), 1'000'000'120);
    wwwtest::writeFile(dir("local/www/s/new.txt"), "new");
    store.pagesSaved = true;
    // With UnlessNewer, the export keeps the newer shared news, replaces the older shared index
    // with the local one, and adds new.txt.
    ASSERT_TRUE(ExportLocalPages(state, store, nullptr, &error, &copied, ReplaceRule::UnlessNewer));
    EXPECT_FALSE(store.pagesSaved);
    EXPECT_EQ(wwwtest::readFile(dir("config/10.0.0.7/www/s/news.txt")), "newer shared news");
    EXPECT_EQ(wwwtest::readFile(dir("config/10.0.0.7/www/s/index.txt")), "local index");
    EXPECT_EQ(wwwtest::readFile(dir("config/10.0.0.7/www/s/new.txt")), "new");
    ASSERT_EQ(copied.keptNewer.size(), 1);
    EXPECT_EQ(copied.keptNewer.at(0).relative, "s/news.txt");

    store.pagesSaved = true;
    // The default rule replaces whatever the times say, so the local news overwrites the newer
    // shared one.
    ASSERT_TRUE(ExportLocalPages(state, store, nullptr, &error, &copied));
    EXPECT_EQ(wwwtest::readFile(dir("config/10.0.0.7/www/s/news.txt")), "shared news");
}

TEST(SyncTexts, whatTheImportSaysItDoesAndDid)
{
    // Makes count kept pages named seite1.txt upward, each saved here 60 s after its copy in the
    // configuration folder.
    const auto kept = [](int count) {
        QList<KeptFile> files;
        for (int i = 0; i < count; ++i)
            files.append({"zoo.de/seite" + QByteArray::number(i + 1) + ".txt",
                          1'700'000'060'000'000'000, 1'700'000'000'000'000'000});
        return files;
    };
    struct Case
    {
        int fetched;
        int keptCount;
        const char *plan;
        const char *done;
    };
    // Each row gives the fetched and kept counts and both expected texts; the plan names at most
    // five kept pages and sums up the rest, so 7 kept give five names and "und 2 weitere". The
    // singular and plural forms and "keine" for zero are chosen from the counts.
    const Case cases[] = {
        {0, 0, "Im Konfigurationsverzeichnis liegen keine Seiten.",
         "Aus dem Konfigurationsverzeichnis geholt: keine Seite."},
        {1, 0, "1 Seite wird geholt.", "Aus dem Konfigurationsverzeichnis geholt: 1 Seite."},
        {3, 1, "3 Seiten werden geholt.\n1 Seite ist hier neuer und bleibt:\nzoo.de/seite1.txt",
         "Aus dem Konfigurationsverzeichnis geholt: 3 Seiten, 1 Seite hier neuer und behalten."},
        {0, 2,
         "Keine Seite wird geholt.\n2 Seiten sind hier neuer und bleiben:\nzoo.de/seite1.txt\n"
         "zoo.de/seite2.txt",
         "Aus dem Konfigurationsverzeichnis geholt: keine Seite, 2 Seiten hier neuer und "
         "behalten."},
        {2, 7,
         "2 Seiten werden geholt.\n7 Seiten sind hier neuer und bleiben:\nzoo.de/seite1.txt\n"
         "zoo.de/seite2.txt\nzoo.de/seite3.txt\nzoo.de/seite4.txt\nzoo.de/seite5.txt\nund 2 "
         "weitere",
         "Aus dem Konfigurationsverzeichnis geholt: 2 Seiten, 7 Seiten hier neuer und "
         "behalten."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.plan);
        CopyTreeResult result;
        result.filesCopied = c.fetched;
        result.keptNewer = kept(c.keptCount);
        EXPECT_EQ(ImportPlanText(result), QString::fromUtf8(c.plan));
        EXPECT_EQ(ImportDoneText(result), QString::fromUtf8(c.done));
        // The kept-pages text is empty exactly when nothing was kept.
        EXPECT_EQ(KeptPagesText(result).isEmpty(), c.keptCount == 0);
    }

    CopyTreeResult one;
    one.keptNewer = kept(1);
    // Nanoseconds are cut to milliseconds and shown in local time, as KeptPagesText must show
    // them, so the test holds in any time zone.
    const QString when = [](qint64 ns) {
        return QDateTime::fromMSecsSinceEpoch(ns / 1'000'000)
            .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }(1'700'000'060'000'000'000);
    EXPECT_EQ(KeptPagesText(one),
              QStringLiteral("Diese Seite ist nicht ersetzt worden, weil sie hier später "
                             "gespeichert wurde als ihre Kopie im Konfigurationsverzeichnis:\n"
                             "\nzoo.de/seite1.txt\n    hier gespeichert: ")
                  + when + QStringLiteral("\n    im Konfigurationsverzeichnis: ")
                  + QDateTime::fromMSecsSinceEpoch(1'700'000'000'000)
                        .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                  + QStringLiteral("\n\nMit „Konfiguration speichern“, oder mit „Ja“ beim "
                                   "Beenden, kommt sie ins Konfigurationsverzeichnis."));
}
