// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/PageLookup.h"

#include "TestSupport.h"
#include "Unprivileged.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// QByteArray from a literal that may hold NUL bytes.
template <qsizetype N>
QByteArray b(const char (&literal)[N])
{
    // N counts the terminating NUL the compiler adds, so N - 1 keeps every byte written in the
    // literal, embedded NULs included: b("a\0b") has N = 4 and gives the 3 bytes a, NUL, b, where
    // a C-string constructor would stop after "a".
    return QByteArray(literal, N - 1);
}

// The file helpers take byte paths: names with bytes 0x80..0xFF are no valid UTF-8
// and would not survive a trip through QString.
bool makeDirs(const QByteArray &path)
{
    // Works like mkdir -p, creating each prefix that ends just before a slash and then the whole
    // path. For "/t/a/b" it tries "/t", "/t/a" and "/t/a/b". Starting at 1 skips the empty prefix
    // before a leading slash. A trailing slash only causes a second attempt on the same directory,
    // which fails with EEXIST.
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const QByteArray part = path.left(i);
            // EEXIST is tolerated so that several files under the same directories can be put one
            // after another.
            if (::mkdir(part.constData(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    // Reached only when every prefix either was made or already existed.
    return true;
}

// Writes content to path as raw bytes and creates any missing parent directories first. O_TRUNC
// means a second put to the same path replaces the old content.
bool put(const QByteArray &path, const QByteArray &content)
{
    const qsizetype slash = path.lastIndexOf('/');
    // slash > 0 also skips a path whose only slash is the leading one, because there is no parent
    // to create.
    if (slash > 0 && !makeDirs(path.left(slash)))
        return false;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A single write must take all the bytes. A short write counts as failure and is not retried.
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    // close runs first in this expression, so the descriptor is closed even when the write failed.
    // The result is true only if both succeeded.
    return ::close(fd) == 0 && ok;
}

// The target is stored exactly as given. A relative target is resolved later from the directory
// that holds the link, not from the current directory.
bool link(const QByteArray &target, const QByteArray &path)
{
    return ::symlink(target.constData(), path.constData()) == 0;
}

// Canonical absolute path with every link, "." and ".." resolved, or an empty array when the path
// does not exist. The expected lookup results are built from this spelling.
QByteArray realPathOf(const QByteArray &path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.constData(), buffer) ? QByteArray(buffer) : QByteArray();
}

// One tree for all lookup cases:
//   <tmp>/files/secret.txt           next to the web root, outside it
//   <tmp>/outside/secret.txt         elsewhere
//   <tmp>/files/www/                 the web root, pages and links below
class PageTree
{
public:
    // Builds the whole fixture tree. The && chain stops at the first helper that fails and leaves
    // m_ok false.
    PageTree()
    {
        // With no temporary directory, both m_ok and m_realRoot stay at their empty defaults, so
        // ok() reports false.
        if (!m_dir.isValid())
            return;
        const QByteArray tmp = QFile::encodeName(m_dir.path());
        // The trailing slash lets w + "name" form a path below the root without a separator in
        // each call.
        m_webRoot = tmp + "/files/www/";
        const QByteArray w = m_webRoot;
        // The absolute link targets below are built from this canonical spelling. That way they
        // name the web root exactly as the lookup sees it, even when the temporary path itself
        // passes through a link.
        const QByteArray real = realPathOf(tmp) + "/files/www";   // before the links
        // The cases cover several kinds of link. Some lead out of the root, whether relative,
        // absolute, to "/" or by ".." after the root's real path. One absolute target shares the
        // root's text as a prefix but lies in the sibling wwwx, so a plain string-prefix check
        // would wrongly accept it. Others lead back inside, either relatively, absolutely or
        // through a doubled slash and ".". The rest are a link that leaves and re-enters the root,
        // a mutual loop, a dangling link, and targets ending in a slash, both to a directory and
        // to a file.
        m_ok = put(tmp + "/files/secret.txt", "secret")           //
               && put(tmp + "/outside/secret.txt", "secret")      //
               && put(tmp + "/files/wwwx/secret.txt", "secret")   // named like the root
               && put(w + "index.txt", "root page")               //
               && put(w + "server1/index.txt", "server1")         //
               && put(w + "server1/docs/a.txt", "a")              //
               && put(w + "server1/docs/index.txt", "docs")       //
               && put(w + "server1/dir.txt/index.txt", "dir.txt") // directory named like a page
               && makeDirs(w + "server1/emptydir")                //
               && makeDirs(w + "mixed/page.txt")                  // exact name is a directory ...
               && put(w + "mixed/Page.txt", "file")               // ... a case variant a file
               && put(w + "case/readme.txt", "lower")             //
               && put(w + "case/Readme.txt", "capital")           //
               && put(w + "case/README.txt", "upper")             //
               && put(w + "dirs/SUB/z.txt", "z")                  //
               && put(w + "dirs/Sub/x.txt", "x")                  //
               && put(w + "dirs/sub/y.txt", "y")                  //
               && put(w + b("m\xFCller/\xE4\x80\xFF.txt"), "8bit")
               && link(b("../../secret.txt"), w + "server1/leak.txt")
               && link(tmp + "/outside", w + "server1/leakdir")
               && link(b("/"), w + "server1/fsroot")
               && link(b("docs/a.txt"), w + "server1/alias.txt")
               && link(b("server1/docs"), w + "aliasdir") && link(b(".."), w + "server1/up")
               && link(b("nothing.txt"), w + "dangling.txt")
               && link(real + "/server1/docs/a.txt", w + "server1/absalias.txt")
               && link(real + "//./server1/docs", w + "absdir")
               && link(real + "x/secret.txt", w + "absprefix.txt")
               && link(real + "/../secret.txt", w + "absdotdot.txt")
               && link(real, w + "server1/absroot")
               && link(b("../../files/www/index.txt"), w + "server1/outandback.txt")
               && link(b("loop1"), w + "loop2") && link(b("loop2"), w + "loop1")
               && link(b("docs/"), w + "server1/slashdir")
               && link(b("a.txt/"), w + "server1/docs/slash.txt");
        // Taken after all links exist. Every expected result in the tests is this path plus '/'
        // plus a name below it.
        m_realRoot = realPathOf(w);
    }

    // Both conditions are needed: a built tree whose root could not be canonicalised would make
    // every expected path wrong.
    bool ok() const { return m_ok && !m_realRoot.isEmpty(); }
    QByteArray webRoot() const { return m_webRoot; }
    QByteArray realRoot() const { return m_realRoot; }

private:
    wwwtest::TemporaryDir m_dir;
    QByteArray m_webRoot;
    QByteArray m_realRoot;
    bool m_ok = false;
};

struct LookupCase
{
    const char *name;
    QByteArray mappedPath;
    // The name is written with forward slashes, because it is appended to realRoot() as a file
    // system path.
    const char *found; // below the real web root; nullptr: missing
};

// GoogleTest prints parameters through this function. Printing only the name keeps failure output
// readable when mappedPath holds NULs or high bytes.
void PrintTo(const LookupCase &c, std::ostream *os)
{
    *os << c.name;
}

// Each entry runs through both parameterised tests below, the pure path resolution and the read
// through openat2 and through the descriptor walk.
const LookupCase kLookupCases[] = {
    {"page", b("server1\\index.txt"), "server1/index.txt"},
    {"nested", b("server1\\docs\\a.txt"), "server1/docs/a.txt"},
    {"leadingSeparator", b("\\index.txt"), "index.txt"},
    {"runsOfSeparators", b("\\\\server1\\\\\\docs\\a.txt"), "server1/docs/a.txt"},
    {"trailingSeparatorOnFile", b("server1\\index.txt\\"), "server1/index.txt"},
    {"forwardSlashes", b("server1/docs/a.txt"), "server1/docs/a.txt"},
    {"dotComponents", b(".\\server1\\.\\docs\\.\\a.txt"), "server1/docs/a.txt"},

    // ".." is resolved on the text, and never above the web root.
    {"dotDotInside", b("server1\\docs\\..\\index.txt"), "server1/index.txt"},
    {"dotDotAndBack", b("server1\\..\\server1\\docs\\a.txt"), "server1/docs/a.txt"},
    {"dotDotOverMissingDir", b("nothere\\..\\index.txt"), "index.txt"},
    {"dotDotFirst", b("..\\secret.txt"), nullptr},
    {"dotDotAboveIsNotClamped", b("..\\index.txt"), nullptr},
    {"dotDotAboveLaterIsNotClamped", b("server1\\..\\..\\index.txt"), nullptr},
    {"dotDotAfterName", b("server1\\..\\..\\secret.txt"), nullptr},
    {"dotDotDeep", b("server1\\docs\\..\\..\\..\\..\\outside\\secret.txt"), nullptr},
    {"dotDotOutAndBackIn", b("..\\www\\index.txt"), nullptr},
    {"dotDotLeavesFile", b("server1\\docs\\a.txt\\.."), nullptr},
    {"dotDotForwardSlash", b("server1/../../secret.txt"), nullptr},
    {"dotDotAfterRunOfSeparators", b("\\\\..\\\\secret.txt"), nullptr},
    {"threeDotsIsAName", b("...\\secret.txt"), nullptr},

    // Only a regular file is a page.
    {"directory", b("server1\\docs"), nullptr},
    {"directoryNamedLikePage", b("server1\\dir.txt"), nullptr},
    {"pageInsideThatDirectory", b("server1\\dir.txt\\index.txt"), "server1/dir.txt/index.txt"},
    {"directoryWithoutIndex", b("server1\\emptydir\\index.txt"), nullptr},
    {"webRootItself", b("\\"), nullptr},
    {"dotOnly", b("."), nullptr},
    {"emptyPath", b(""), nullptr},
    {"fileUsedAsDirectory", b("server1\\index.txt\\x.txt"), nullptr},

    // Symbolic links are judged by where they lead.
    {"linkToFileOutside", b("server1\\leak.txt"), nullptr},
    {"linkToDirOutside", b("server1\\leakdir\\secret.txt"), nullptr},
    {"linkToFilesystemRoot", b("server1\\fsroot\\etc\\passwd"), nullptr},
    {"caseMatchOfLinkOutside", b("SERVER1\\LEAK.TXT"), nullptr},
    {"caseMatchOfDirLinkOutside", b("server1\\LeakDir\\secret.txt"), nullptr},
    {"linkToFileInside", b("server1\\alias.txt"), "server1/docs/a.txt"},
    {"linkToDirInside", b("aliasdir\\a.txt"), "server1/docs/a.txt"},
    {"linkToParentInside", b("server1\\up\\index.txt"), "index.txt"},
    {"linkToParentThenOut", b("server1\\up\\up\\secret.txt"), nullptr},
    {"danglingLink", b("dangling.txt"), nullptr},
    {"absoluteLinkToFileInside", b("server1\\absalias.txt"), "server1/docs/a.txt"},
    {"absoluteLinkToDirInside", b("absdir\\a.txt"), "server1/docs/a.txt"},
    {"absoluteLinkToRootInside", b("server1\\absroot\\server1\\index.txt"), "server1/index.txt"},
    {"absoluteLinkNamedLikeRoot", b("absprefix.txt"), nullptr},
    {"absoluteLinkDotDotOut", b("absdotdot.txt"), nullptr},
    // Out of the web root and back in: refused on the way out.
    {"linkOutAndBackIn", b("server1\\outandback.txt"), nullptr},
    {"linkLoop", b("loop1\\x.txt"), nullptr},
    {"caseMatchThroughLinkInside", b("ALIASDIR\\A.TXT"), "server1/docs/a.txt"},
    {"linkWithSlashToDir", b("server1\\slashdir\\a.txt"), "server1/docs/a.txt"},
    {"linkWithSlashToFile", b("server1\\docs\\slash.txt"), nullptr},

    // Letter case: exact name first, else the first case variant in byte order.
    {"upperCaseRequest", b("SERVER1\\INDEX.TXT"), "server1/index.txt"},
    {"mixedCaseRequest", b("Server1\\Docs\\A.txt"), "server1/docs/a.txt"},
    {"exactLower", b("case\\readme.txt"), "case/readme.txt"},
    {"exactCapital", b("case\\Readme.txt"), "case/Readme.txt"},
    {"exactUpper", b("case\\README.txt"), "case/README.txt"},
    {"variantTakesFirstInByteOrder", b("case\\rEaDmE.TXT"), "case/README.txt"},
    {"directoryVariantFirstInByteOrder", b("dirs\\sUb\\z.txt"), "dirs/SUB/z.txt"},
    {"chosenDirectoryIsNotLeftAgain", b("dirs\\sUb\\y.txt"), nullptr},
    {"exactDirectory", b("dirs\\sub\\y.txt"), "dirs/sub/y.txt"},
    // The same rules on the slow path, where a later name needs the letter-case walk.
    {"exactDirectoryKeptInWalk", b("dirs\\sub\\Y.TXT"), "dirs/sub/y.txt"},
    {"exactFileKeptInWalk", b("CASE\\readme.txt"), "case/readme.txt"},
    {"exactDirectoryBeatsFileVariant", b("mixed\\page.txt"), nullptr},
    {"fileVariant", b("mixed\\PAGE.txt"), "mixed/Page.txt"},

    // Bytes that C would stop at, wildcards and 8-bit names.
    {"nulAtEnd", b("server1\\index.txt\0"), nullptr},
    {"nulThenMore", b("server1\\index.txt\0\\..\\x"), nullptr},
    {"nulInDirectory", b("server1\0\\index.txt"), nullptr},
    {"crLf", b("server1\\index.txt\r\n"), nullptr},
    {"star", b("server1\\*.txt"), nullptr},
    {"questionMark", b("server1\\index.tx?"), nullptr},
    {"eightBitExact", b("m\xFCller\\\xE4\x80\xFF.txt"), "m\xFCller/\xE4\x80\xFF.txt"},
    {"eightBitAsciiCaseVariant", b("M\xFCLLER\\\xE4\x80\xFF.TXT"), "m\xFCller/\xE4\x80\xFF.txt"},
    {"umlautCaseNotFolded", b("m\xDCller\\\xE4\x80\xFF.txt"), nullptr},
    {"allHighBytes", b("\x80\x81\x8D\x9F\xA0\xC0\xFF.txt"), nullptr},
};

// Serves both the parameterised cases and the TEST_F tests further down, which share the static
// tree.
class PageLookup : public testing::TestWithParam<LookupCase>
{
protected:
    // The tree is built once per suite instead of once per case, because every case only reads it.
    static void SetUpTestSuite() { s_tree = std::make_unique<PageTree>(); }
    static void TearDownTestSuite() { s_tree.reset(); }
    // An ASSERT in SetUp stops the test body, so a tree that could not be built shows as a failure
    // rather than as wrong lookup results.
    void SetUp() override { ASSERT_TRUE(s_tree->ok()) << "test tree could not be built"; }

    static std::unique_ptr<PageTree> s_tree;
};

std::unique_ptr<PageTree> PageLookup::s_tree;

} // namespace

TEST_P(PageLookup, resolvesInsideWebRootOnly)
{
    const LookupCase &c = GetParam();
    // The web root is passed with its temporary spelling, while the expectation uses the real
    // path. The lookup therefore has to canonicalise the root itself.
    const QByteArray result = www::ResolvePagePath(s_tree->webRoot(), c.mappedPath);
    // A found page must come back as the exact canonical path. Any other case must give an empty
    // array, never a path outside the root.
    if (c.found)
        EXPECT_EQ(result, s_tree->realRoot() + '/' + c.found);
    else
        EXPECT_TRUE(result.isEmpty()) << "resolved to " << result.constData();
}

// Finding and reading in one must agree with the walk on every case, with the kernel's
// openat2() and without it, and read the very file the lookup names; opening without
// reading decides the same.
TEST_P(PageLookup, readPage_readsWhatTheLookupFinds)
{
    const LookupCase &c = GetParam();
    // The same case runs once with the openat2() path and once with the descriptor walk, so the
    // two implementations have to agree.
    for (const bool openat2 : {true, false}) {
        SCOPED_TRACE(openat2 ? "openat2" : "descriptor walk");
        // This switch is global state shared with later tests. It is set back to true after the
        // loop.
        www::SetOpenat2Enabled(openat2);
        // "stale" marks the buffer, so that a Missing result which still wrote into content would
        // be noticed.
        QByteArray content = "stale";
        QString error;
        const www::PageRead read = www::ReadPage(s_tree->webRoot(), c.mappedPath, &content, &error);
        // CheckPage opens without reading, and it must reach the same verdict as ReadPage for the
        // same request.
        EXPECT_EQ(www::CheckPage(s_tree->webRoot(), c.mappedPath, &error), read);
        if (c.found) {
            ASSERT_EQ(read, www::PageRead::Read) << error.toStdString();
            QByteArray expected;
            // The reference bytes are read straight from the real path. This confirms that
            // ReadPage opened the very file the lookup names and not, for example, a case variant.
            ASSERT_TRUE(www::ReadPageFile(s_tree->realRoot() + '/' + c.found, &expected, nullptr));
            EXPECT_EQ(content, expected);
        } else {
            EXPECT_EQ(read, www::PageRead::Missing);
            // On Missing, ReadPage must leave the caller's buffer as it was.
            EXPECT_EQ(content, "stale");
        }
    }
    // Restores the default, so that tests run later are not left on the descriptor walk.
    www::SetOpenat2Enabled(true);
}

INSTANTIATE_TEST_SUITE_P(Cases, PageLookup, testing::ValuesIn(kLookupCases),
                         [](const testing::TestParamInfo<LookupCase> &info) {
                             // The case name becomes the test name. It must therefore be unique
                             // and use only letters, digits and underscores, as GoogleTest
                             // requires.
                             return std::string(info.param.name);
                         });

TEST_F(PageLookup, longNames_areMissingWithoutHarm)
{
    const QByteArray root = s_tree->webRoot();
    // 10000 bytes is far beyond Linux's NAME_MAX of 255 and PATH_MAX of 4096. The lookup must
    // report such a name as missing rather than fail some other way.
    const QByteArray longName(10000, 'x');
    const QByteArray longHigh(10000, '\xFF');
    // There are 5000 levels of "a\", about 10000 bytes, and none of those directories exists.
    const QByteArray manyDirs = QByteArray("a\\").repeated(5000) + "index.txt";
    // There are 3400 levels of "..\", about 10200 bytes. Each one would climb above the root, so
    // the result must be empty, just as with a single "..".
    const QByteArray manyUps = QByteArray("..\\").repeated(3400);

    EXPECT_TRUE(www::ResolvePagePath(root, longName + ".txt").isEmpty());
    EXPECT_TRUE(www::ResolvePagePath(root, longHigh).isEmpty());
    EXPECT_TRUE(www::ResolvePagePath(root, "server1\\" + longName + "\\index.txt").isEmpty());
    // Upper-case letters force the letter-case walk, which meets the long name too.
    EXPECT_TRUE(www::ResolvePagePath(root, "SERVER1\\" + longName).isEmpty());
    // The result is empty because "a" does not exist at the first level. The remaining depth must
    // not cause any other kind of failure.
    EXPECT_TRUE(www::ResolvePagePath(root, manyDirs).isEmpty());
    EXPECT_TRUE(www::ResolvePagePath(root, manyUps + "secret.txt").isEmpty());
    // A long name that ".." takes back away never reaches the file system.
    EXPECT_EQ(www::ResolvePagePath(root, longName + "\\..\\index.txt"),
              s_tree->realRoot() + "/index.txt");
}

// However the root is spelled, the result is always the canonical path, never the spelling that
// was passed in.
TEST_F(PageLookup, webRootSpelling_doesNotMatter)
{
    const QByteArray root = s_tree->webRoot();
    const QByteArray expected = s_tree->realRoot() + "/server1/index.txt";
    // chopped(1) drops the trailing slash, so the root arrives without one.
    EXPECT_EQ(www::ResolvePagePath(root.chopped(1), "server1\\index.txt"), expected);
    EXPECT_EQ(www::ResolvePagePath(root + "/./", "server1\\index.txt"), expected);
    // Here the root goes down into server1 and back up with "..", followed by a doubled slash, and
    // must still resolve to the same directory.
    EXPECT_EQ(www::ResolvePagePath(root + "server1/..//", "server1\\index.txt"), expected);
}

// Each call uses a fresh temporary directory of its own, not the shared tree.
TEST(PageLookupRoot, missingOrBrokenWebRoot_findsNothing)
{
    wwwtest::TemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray tmp = QFile::encodeName(dir.path());
    ASSERT_TRUE(put(tmp + "/www/index.txt", "page"));
    ASSERT_TRUE(put(tmp + "/plainfile", "not a directory"));

    // This root does not exist at all.
    EXPECT_TRUE(www::ResolvePagePath(tmp + "/nowhere/", "index.txt").isEmpty());
    // This root is a regular file, not a directory.
    EXPECT_TRUE(www::ResolvePagePath(tmp + "/plainfile/", "index.txt").isEmpty());
    // An empty root must find nothing. It must not be read as the current directory.
    EXPECT_TRUE(www::ResolvePagePath(QByteArray(), "index.txt").isEmpty());
    // A NUL in the root would cut it to a prefix that exists.
    EXPECT_TRUE(www::ResolvePagePath(tmp + "/www/" + b("\0") + "x/", "index.txt").isEmpty());
    // As a control, the same page under the valid root is found. This shows that the empty results
    // above come from the roots, not from the page.
    EXPECT_FALSE(www::ResolvePagePath(tmp + "/www/", "index.txt").isEmpty());
}

TEST(PageLookupRoot, webRootBehindLink_checksAgainstItsTarget)
{
    wwwtest::TemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray tmp = QFile::encodeName(dir.path());
    ASSERT_TRUE(put(tmp + "/real/www/index.txt", "page"));
    ASSERT_TRUE(put(tmp + "/real/secret.txt", "secret"));
    ASSERT_TRUE(link(tmp + "/real/www", tmp + "/www"));

    // The result follows the link to the canonical target.
    EXPECT_EQ(www::ResolvePagePath(tmp + "/www/", "index.txt"),
              realPathOf(tmp + "/real/www/index.txt"));
    // secret.txt lies directly above the link's target. It stays refused, because ".." is judged
    // against the web root and never lets a request rise above it.
    EXPECT_TRUE(www::ResolvePagePath(tmp + "/www/", "..\\secret.txt").isEmpty());
}

// With "/" as the root, every path is inside the root. The lookup must then not build a doubled
// slash or reject the root itself.
TEST(PageLookupRoot, fileSystemRootAsWebRoot_stillResolves)
{
    wwwtest::TemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray real = realPathOf(QFile::encodeName(dir.path()));
    ASSERT_TRUE(put(real + "/p.txt", "page"));
    // The request repeats the temporary directory's path without its leading slash. For a real
    // path "/tmp/abc", the request becomes "tmp\abc\p.txt".
    QByteArray mapped = real.mid(1) + "/p.txt";
    mapped.replace('/', '\\');
    EXPECT_EQ(www::ResolvePagePath("/", mapped), real + "/p.txt");
}

class ReadPage : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Each test gets a fresh temporary directory, so files from one test cannot affect
        // another.
        m_tmp = QFile::encodeName(m_dir.path());
    }

    wwwtest::TemporaryDir m_dir;
    QByteArray m_tmp;
};

TEST_F(ReadPage, wholeFile_byteForByte)
{
    // The bytes include CR LF, a NUL, a lone CR and no final line end. ReadPageFile must return
    // them unconverted.
    const QByteArray bytes = b("line\r\n\0\xE4\x80\rlast");
    ASSERT_TRUE(put(m_tmp + "/p.txt", bytes));
    // The buffer is pre-filled, so a success that left the old content in place would fail the
    // comparison.
    QByteArray content = "stale";
    QString error;
    ASSERT_TRUE(www::ReadPageFile(m_tmp + "/p.txt", &content, &error)) << error.toStdString();
    EXPECT_EQ(content, bytes);
}

TEST_F(ReadPage, emptyFile_isEmptyContent)
{
    ASSERT_TRUE(put(m_tmp + "/empty.txt", QByteArray()));
    QByteArray content = "stale";
    // A null error pointer is accepted. The empty file still counts as read, and it replaces the
    // old content.
    EXPECT_TRUE(www::ReadPageFile(m_tmp + "/empty.txt", &content, nullptr));
    EXPECT_TRUE(content.isEmpty());
}

TEST_F(ReadPage, tenMebibytes_readCompletely)
{
    QByteArray bytes(10 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + i / 4096) & 0xFF);
    ASSERT_TRUE(put(m_tmp + "/big.txt", bytes));
    QByteArray content;
    ASSERT_TRUE(www::ReadPageFile(m_tmp + "/big.txt", &content, nullptr));
    // The sizes are compared first, and EXPECT_TRUE(==) is used so that a failure does not print
    // 10 MiB twice.
    EXPECT_EQ(content.size(), bytes.size());
    EXPECT_TRUE(content == bytes);
}

TEST_F(ReadPage, missingFile_givesGermanMessageWithPath)
{
    // The name is never created. The path contains a byte above 0x7F, so the message also shows
    // how the path is decoded into a QString.
    const QByteArray path = m_tmp + b("/gel\xF6scht.txt");
    QByteArray content = "stale";
    QString error;
    EXPECT_FALSE(www::ReadPageFile(path, &content, &error));
    EXPECT_EQ(error, QStringLiteral("Datei ") + QFile::decodeName(m_tmp)
                         + QStringLiteral("/gelöscht.txt kann nicht geöffnet werden"));
    // A failed open leaves the caller's buffer unchanged.
    EXPECT_EQ(content, "stale");
}

TEST_F(ReadPage, directory_failsWithMessage)
{
    ASSERT_TRUE(makeDirs(m_tmp + "/dir.txt"));
    QString error;
    // A null content pointer is accepted. A directory must fail to open as a page and still
    // produce a message.
    EXPECT_FALSE(www::ReadPageFile(m_tmp + "/dir.txt", nullptr, &error));
    // Only the end of the message is checked, because the front contains the temporary path.
    EXPECT_TRUE(error.endsWith(QStringLiteral("/dir.txt kann nicht geöffnet werden")))
        << error.toStdString();
}

TEST_F(ReadPage, unreadableFile_failsWithMessage)
{
    ASSERT_TRUE(put(m_tmp + "/locked.txt", "secret"));
    // Mode 0 stops a read only for a process whose privileges do not override file modes. The
    // check therefore runs inside wwwtest::RunAsNobody, with m_tmp handed to it.
    ASSERT_EQ(::chmod((m_tmp + "/locked.txt").constData(), 0), 0);
    wwwtest::RunAsNobody({m_tmp}, [&] {
        QString error;
        EXPECT_FALSE(www::ReadPageFile(m_tmp + "/locked.txt", nullptr, &error));
        EXPECT_EQ(error, QStringLiteral("Datei ") + QFile::decodeName(m_tmp)
                             + QStringLiteral("/locked.txt kann nicht geöffnet werden"));
    });
}

TEST_F(ReadPage, fifoInWebRoot_isMissingWithoutWaiting)
{
    ASSERT_TRUE(makeDirs(m_tmp + "/www"));
    // Here a FIFO stands where a page would be. Only a regular file counts as a page.
    ASSERT_EQ(::mkfifo((m_tmp + "/www/pipe.txt").constData(), 0644), 0);
    QByteArray content = "stale";
    // A blocking open would wait here for a writer that never comes.
    EXPECT_EQ(www::ReadPage(m_tmp + "/www/", "pipe.txt", &content, nullptr),
              www::PageRead::Missing);
    // The buffer is untouched, because a FIFO is refused before anything is read.
    EXPECT_EQ(content, "stale");
}

// A page that exists but cannot be read fails with the report naming it by the web root's
// real path and its name as found, with openat2() and with the walk.
TEST_F(ReadPage, unreadablePage_failsNamingItsRealPath)
{
    // The request below asks for "sub\locked.txt", so the file is found through the letter-case
    // walk. The report must name "Sub/Locked.txt", the spelling that was found, not the spelling
    // that was asked for.
    ASSERT_TRUE(put(m_tmp + "/www/Sub/Locked.txt", "secret"));
    ASSERT_EQ(::chmod((m_tmp + "/www/Sub/Locked.txt").constData(), 0), 0);
    // The report uses the canonical path of the temporary directory, because the lookup names
    // pages by the web root's real path.
    const QString expected = QStringLiteral("Datei ") + QFile::decodeName(realPathOf(m_tmp))
                             + QStringLiteral("/www/Sub/Locked.txt kann nicht geöffnet werden");
    wwwtest::RunAsNobody({m_tmp}, [&] {
        for (const bool openat2 : {true, false}) {
            SCOPED_TRACE(openat2 ? "openat2" : "descriptor walk");
            www::SetOpenat2Enabled(openat2);
            QByteArray content = "stale";
            QString error;
            EXPECT_EQ(www::ReadPage(m_tmp + "/www/", "sub\\locked.txt", &content, &error),
                      www::PageRead::Failed);
            EXPECT_EQ(error, expected);
            EXPECT_EQ(content, "stale");
        }
        // This resets the global switch inside the body of RunAsNobody, after both modes have run.
        www::SetOpenat2Enabled(true);
    });
}

// The web root may be replaced while the server runs (pages copied in anew): a removed
// and recreated root is read at once, one moved away and replaced by another within a
// tenth of a second; with openat2() and with the descriptor walk.
TEST_F(ReadPage, replacedWebRoot_isSeen)
{
    for (const bool openat2 : {true, false}) {
        SCOPED_TRACE(openat2 ? "openat2" : "descriptor walk");
        www::SetOpenat2Enabled(openat2);
        // Each mode gets its own base directory. The directory left as "old" by the first pass
        // then cannot block the rename in the second.
        const QByteArray base = m_tmp + (openat2 ? "/kernel" : "/walk");
        const QByteArray root = base + "/www/";
        ASSERT_TRUE(put(root + "index.txt", "first"));
        QByteArray content;
        ASSERT_EQ(www::ReadPage(root, "index.txt", &content, nullptr), www::PageRead::Read);
        EXPECT_EQ(content, "first");

        // The root is removed and built again. A lookup that kept a descriptor to the old root
        // would find nothing, yet "second" must be read at once.
        ASSERT_TRUE(QDir(QFile::decodeName(root)).removeRecursively());
        ASSERT_TRUE(put(root + "index.txt", "second"));
        ASSERT_EQ(www::ReadPage(root, "index.txt", &content, nullptr), www::PageRead::Read);
        EXPECT_EQ(content, "second");
        ASSERT_TRUE(QDir(QFile::decodeName(root)).removeRecursively());
        // With no root at all, the page is Missing. It is not reported as Failed.
        EXPECT_EQ(www::ReadPage(root, "index.txt", &content, nullptr), www::PageRead::Missing);

        ASSERT_TRUE(put(root + "index.txt", "third"));
        ASSERT_EQ(www::ReadPage(root, "index.txt", &content, nullptr), www::PageRead::Read);
        // The old root, which still holds "third", stays alive under another name. A cached
        // descriptor would keep reading it after the new root appears.
        ASSERT_EQ(::rename(root.chopped(1).constData(), (base + "/old").constData()), 0);
        ASSERT_TRUE(put(root + "index.txt", "fourth"));
        QElapsedTimer clock;
        clock.start();
        // Polling stops at 1000 ms so that a failure cannot hang. The EXPECT_LT below holds the
        // real bound, at half that time.
        do {
            ASSERT_EQ(www::ReadPage(root, "index.txt", &content, nullptr), www::PageRead::Read);
        } while (content != "fourth" && clock.elapsed() < 1000);
        EXPECT_EQ(content, "fourth");
        EXPECT_LT(clock.elapsed(), 500);
    }
    www::SetOpenat2Enabled(true);
}
