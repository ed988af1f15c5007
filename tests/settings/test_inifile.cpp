// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "settings/IniFile.h"

#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>

using www::IniFile;

namespace {

// ---------------------------------------------------------------------------------------
// Reading

struct ReadCase
{
    // Used as the test's name by PrintTo and by the suite's name generator, so it must be a valid
    // gtest name: letters, digits and underscores only.
    const char *name;
    QByteArray file;
    QByteArray section;
    QByteArray key;
    QByteArray expected; // default is "<def>"
};

// gtest finds this overload through argument-dependent lookup and prints only the row's name, not
// the byte arrays, in failure messages.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class IniRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(IniRead, givesValueOrDefault)
{
    const ReadCase &c = GetParam();
    // The path lies in a directory that does not exist, so nothing can come from disk; the text
    // under test arrives only through setContents.
    IniFile ini("/nonexistent/never-read.ini");
    ini.setContents(c.file);
    EXPECT_EQ(ini.readString(c.section, c.key, "<def>"), c.expected);
}

// At 3000 bytes this is longer than the 2047 bytes a read is cut to, so cutTo2047 shows the cut.
const QByteArray longValue = QByteArray(3000, 'a');

// A value loses its quotes only when both ends carry the same quote character, and only one pair
// is removed. An empty value is returned as empty, not as the default. The first of a repeated key
// wins, and a section met again later ([s] and then [S]) counts as the same section. A section
// name runs to the last ']', so "[a]b]" names "a]b".
INSTANTIATE_TEST_SUITE_P(
    Rules, IniRead,
    ::testing::Values(
        ReadCase {"plain", "[common]\nwww-port=5081\n", "common", "www-port", "5081"},
        ReadCase {"sectionCaseIgnored", "[Common]\nkey=v\n", "COMMON", "key", "v"},
        ReadCase {"keyCaseIgnored", "[s]\nDomain=v\n", "s", "dOMAIN", "v"},
        ReadCase {"blanksAroundKeyAndValue", "[s]\n  key \t=  a b \t\n", "s", "key", "a b"},
        ReadCase {"firstEqualsSplits", "[s]\nkey=a=b\n", "s", "key", "a=b"},
        ReadCase {"doubleQuotesRemoved", "[s]\nkey= \" a \" \n", "s", "key", " a "},
        ReadCase {"singleQuotesRemoved", "[s]\nkey='x'\n", "s", "key", "x"},
        ReadCase {"onlyOnePairRemoved", "[s]\nkey=\"\"x\"\"\n", "s", "key", "\"x\""},
        ReadCase {"mixedQuotesKept", "[s]\nkey=\"x'\n", "s", "key", "\"x'"},
        ReadCase {"loneQuoteKept", "[s]\nkey=\"\n", "s", "key", "\""},
        ReadCase {"emptyValueNotDefault", "[s]\nkey=\n", "s", "key", ""},
        ReadCase {"blankValueIsEmpty", "[s]\nkey=   \n", "s", "key", ""},
        ReadCase {"emptyQuotesAreEmpty", "[s]\nkey=\"\"\n", "s", "key", ""},
        ReadCase {"missingKey", "[s]\nother=1\n", "s", "key", "<def>"},
        ReadCase {"missingSection", "[t]\nkey=1\n", "s", "key", "<def>"},
        ReadCase {"emptyFile", "", "s", "key", "<def>"},
        ReadCase {"keyInOtherSection", "[s]\n[t]\nkey=1\n", "s", "key", "<def>"},
        ReadCase {"keyBeforeAnySection", "key=1\n[s]\n", "s", "key", "<def>"},
        ReadCase {"crlfLineEnds", "[s]\r\nkey=v\r\nnext=w\r\n", "s", "key", "v"},
        ReadCase {"lastLineWithoutEnd", "[s]\nkey=v", "s", "key", "v"},
        ReadCase {"eightBitBytes",
                  "[s]\nDomain=M\xfc"
                  "ller\xe9\n",
                  "s", "Domain",
                  "M\xfc"
                  "ller\xe9"},
        ReadCase {"commentNeverMatches", "[s]\n;key=1\nkey=2\n", "s", "key", "2"},
        ReadCase {"firstOfRepeatedKeyWins", "[s]\nkey=1\nkey=2\n", "s", "key", "1"},
        ReadCase {"repeatedSectionCountsAsOne", "[s]\na=1\n[t]\n[S]\nkey=2\n", "s", "key", "2"},
        ReadCase {"emptySectionName", "[x]\nkey=1\n[]\nkey=2\n", "", "key", "2"},
        ReadCase {"sectionNameUpToLastBracket", "[a]b]\nkey=1\n", "a]b", "key", "1"},
        ReadCase {"indentedSection", "  [s]\nkey=1\n", "s", "key", "1"},
        ReadCase {"cutTo2047", "[s]\nkey=" + longValue + "\n", "s", "key", QByteArray(2047, 'a')},
        ReadCase {"exactly2047Kept", "[s]\nkey=" + QByteArray(2047, 'b') + "\n", "s", "key",
                  QByteArray(2047, 'b')}),
    [](const ::testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

TEST(IniReadFile, missingFileGivesDefaultsAndIsNotCreated)
{
    wwwtest::TemporaryDir dir;
    // IniFile takes its path as bytes, so the QString path is converted to the local 8-bit
    // encoding.
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("www.ini")));
    IniFile ini(path);
    EXPECT_EQ(ini.readString("common", "www-files", "dflt"), "dflt");
    EXPECT_EQ(ini.readInteger("common", "www-port", 5080), 5080);
    // Reading a missing file must not create it.
    EXPECT_FALSE(QFile::exists(QFile::decodeName(path)));
}

TEST(IniReadFile, readsFromDisk)
{
    wwwtest::TemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("www.ini"));
    // The file uses CRLF line ends and a hex value, so reading it back as 0x50 (80) also checks
    // that section and key case are ignored on disk.
    ASSERT_TRUE(wwwtest::writeFile(path, "[common]\r\nwww-port=0x50\r\n"));
    IniFile ini(QFile::encodeName(path));
    EXPECT_EQ(ini.readInteger("COMMON", "WWW-Port", 1), 0x50);
}

// ---------------------------------------------------------------------------------------
// The integer rule

struct IntCase
{
    const char *name;
    QByteArray text;
    std::optional<qint32> expected; // nullopt: the read's default
};

void PrintTo(const IntCase &c, std::ostream *os)
{
    *os << c.name;
}

class IniInteger : public ::testing::TestWithParam<IntCase>
{
};

TEST_P(IniInteger, followsTheIntegerRule)
{
    const IntCase &c = GetParam();
    // parseInteger is static, so the rule is tested here without any file.
    EXPECT_EQ(IniFile::parseInteger(c.text), c.expected);

    // The same through a file, where the value is trimmed and unquoted first.
    IniFile ini("/nonexistent/never-read.ini");
    // The text is wrapped in double quotes so that, after trimming and unquoting, parseInteger
    // sees it unchanged. That includes the leading "  \t" and the trailing blank of "42 ", which a
    // bare value would lose to the trim.
    ini.setContents("[s]\r\nkey=\"" + c.text + "\"\r\n");
    // -77 appears in no row, so a fallback to the default cannot pass for a value that was read.
    EXPECT_EQ(ini.readInteger("s", "key", -77), c.expected.value_or(-77));
}

// Decimal text is range-checked as a signed 32-bit value, so 2147483648 is refused. Hex text is
// taken as a 32-bit pattern: $FFFFFFFF gives -1 and $80000000 gives the minimum. Leading hex zeros
// are allowed as long as the value fits ($000000001 is 1). The prefixes are 0x, 0X, $, x and X,
// and no sign may come before any of them.
INSTANTIATE_TEST_SUITE_P(
    Rule, IniInteger,
    ::testing::Values(
        IntCase {"decimal", "5080", 5080}, IntCase {"zero", "0", 0},
        IntCase {"leadingZeros", "007", 7}, IntCase {"plusSign", "+12", 12},
        IntCase {"minusSign", "-12", -12}, IntCase {"leadingBlanksSkipped", "  \t42", 42},
        IntCase {"blankAfterSign", "- 1", std::nullopt},
        IntCase {"trailingBlank", "42 ", std::nullopt},
        IntCase {"unitAfterDigits", "5080ms", std::nullopt}, IntCase {"word", "ja", std::nullopt},
        IntCase {"empty", "", std::nullopt}, IntCase {"blanksOnly", "   ", std::nullopt},
        IntCase {"signOnly", "-", std::nullopt}, IntCase {"twoSigns", "+-1", std::nullopt},
        IntCase {"maxInt", "2147483647", 2147483647},
        IntCase {"minInt", "-2147483648", qint32(-2147483647 - 1)},
        IntCase {"aboveMax", "2147483648", std::nullopt},
        IntCase {"belowMin", "-2147483649", std::nullopt},
        IntCase {"hugeDecimal", "99999999999999999999", std::nullopt},
        IntCase {"hex0x", "0x13D8", 5080}, IntCase {"hex0X", "0X13d8", 5080},
        IntCase {"dollarHex", "$13D8", 5080}, IntCase {"xHex", "x1f", 31},
        IntCase {"XHex", "XFF", 255}, IntCase {"allFsIsMinusOne", "$FFFFFFFF", -1},
        IntCase {"0xAllFs", "0xffffffff", -1},
        IntCase {"highBitPattern", "$80000000", qint32(-2147483647 - 1)},
        IntCase {"hexLeadingZerosFit", "$000000001", 1},
        IntCase {"hexOver32Bits", "$100000000", std::nullopt},
        IntCase {"hexWithSign", "-$10", std::nullopt},
        IntCase {"signBeforeHexPrefix", "-0x10", std::nullopt},
        IntCase {"dollarOnly", "$", std::nullopt}, IntCase {"zeroXOnly", "0x", std::nullopt},
        IntCase {"badHexDigit", "$1G", std::nullopt}, IntCase {"blanksBeforeDollar", "  $10", 16},
        // The "0x" swap looks at the very first characters, before blanks are skipped.
        IntCase {"blanksBefore0x", " 0x10", std::nullopt},
        IntCase {"decimalPoint", "1.5", std::nullopt}),
    [](const ::testing::TestParamInfo<IntCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Writing

struct WriteCase
{
    // Names the test, as in ReadCase.
    const char *name;
    // The whole text before the write; after holds the exact bytes expected once it is done.
    QByteArray before;
    QByteArray section;
    QByteArray key;
    QByteArray value;
    QByteArray after;
};

void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.name;
}

class IniWrite : public ::testing::TestWithParam<WriteCase>
{
};

// After one writeString the text must match the expected bytes exactly, and the value must read
// back unchanged.
TEST_P(IniWrite, changesOnlyItsLine)
{
    const WriteCase &c = GetParam();
    IniFile ini("/nonexistent/never-read.ini");
    ini.setContents(c.before);
    ini.writeString(c.section, c.key, c.value);
    EXPECT_EQ(ini.contents(), c.after);
    EXPECT_EQ(ini.readString(c.section, c.key, "<def>"), c.value);
}

// A replaced line keeps the key's own spelling, its indent and the blanks around '='. A new key
// goes after the section's last non-blank line, and a new section goes at the end using the file's
// own line end (CRLF for an empty file). Values with blanks at their edges, or that look quoted,
// are wrapped in double quotes so they read back as written. With a repeated section, a new key
// goes into its first occurrence, while an existing key is replaced where it stands.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniWrite,
    ::testing::Values(
        WriteCase {"newFileGetsSectionAndKey", "", "10.0.0.7", "Domain", "www.a.de",
                   "[10.0.0.7]\r\nDomain=www.a.de\r\n"},
        WriteCase {
            "replacesValueInItsOwnLine",
            "; class "
            "7b\r\n[common]\r\nwww-port=5080\r\n\r\n[10.0.0.7]\r\nDomain=old\r\nPlatz=3\r\n",
            "10.0.0.7", "domain", "new",
            "; class "
            "7b\r\n[common]\r\nwww-port=5080\r\n\r\n[10.0.0.7]\r\nDomain=new\r\nPlatz=3\r\n"},
        WriteCase {"keepsKeySpellingAndBlanksAroundEquals", "[s]\r\n  DOMAIN =  old  \r\n", "S",
                   "Domain", "x", "[s]\r\n  DOMAIN =  x\r\n"},
        WriteCase {"addsKeyAfterLastLineOfSection", "[s]\r\nDomain=a\r\n\r\n[t]\r\nx=1\r\n", "s",
                   "Platz", "4", "[s]\r\nDomain=a\r\nPlatz=4\r\n\r\n[t]\r\nx=1\r\n"},
        WriteCase {"addsKeyToEmptySection", "[s]\n[t]\n", "s", "k", "v", "[s]\nk=v\n[t]\n"},
        WriteCase {"addsSectionAtEndWithFilesLineEnd", "[common]\nwww-port=1\n", "1.2.3.4", "Platz",
                   "9", "[common]\nwww-port=1\n[1.2.3.4]\nPlatz=9\n"},
        WriteCase {"lastLineWithoutEndGetsOne", "[common]\r\nx=1", "s", "k", "v",
                   "[common]\r\nx=1\r\n[s]\r\nk=v\r\n"},
        WriteCase {"keyAddedAfterLastLineWithoutEnd", "[s]\r\nx=1", "s", "k", "v",
                   "[s]\r\nx=1\r\nk=v\r\n"},
        WriteCase {"replaceInLastLineWithoutEnd", "[s]\r\nk=1", "s", "k", "22", "[s]\r\nk=22"},
        WriteCase {"emptyValueKeepsKey", "[s]\r\nk=old\r\n", "s", "k", "", "[s]\r\nk=\r\n"},
        WriteCase {"eightBitBytesElsewhereKept",
                   "[a]\r\nDomain=Gr\xf6\xdf"
                   "e\x80\r\n[b]\r\nDomain=x\r\n",
                   "b", "Domain", "\xe4\xf6\xfc",
                   "[a]\r\nDomain=Gr\xf6\xdf"
                   "e\x80\r\n[b]\r\nDomain=\xe4\xf6\xfc\r\n"},
        WriteCase {"commentsAndOddLinesKept",
                   "junk before\r\n[s]\r\n; k=comment\r\nno equals here\r\n\tk = 1\r\n", "s", "k",
                   "2", "junk before\r\n[s]\r\n; k=comment\r\nno equals here\r\n\tk = 2\r\n"},
        WriteCase {"blanksAtEdgesQuoted", "", "s", "k", " a ", "[s]\r\nk=\" a \"\r\n"},
        WriteCase {"quotedLookingValueQuoted", "", "s", "k", "'x'", "[s]\r\nk=\"'x'\"\r\n"},
        WriteCase {"emptySectionNameStoredAsBrackets", "[common]\r\n", "", "Domain", "d",
                   "[common]\r\n[]\r\nDomain=d\r\n"},
        WriteCase {"firstOfRepeatedSectionsTakesNewKey", "[s]\na=1\n[t]\n[s]\nb=2\n", "s", "c", "3",
                   "[s]\na=1\nc=3\n[t]\n[s]\nb=2\n"},
        WriteCase {"keyInSecondOfRepeatedSectionsReplaced", "[s]\na=1\n[t]\n[s]\nb=2\n", "s", "b",
                   "9", "[s]\na=1\n[t]\n[s]\nb=9\n"}),
    [](const ::testing::TestParamInfo<WriteCase> &info) { return std::string(info.param.name); });

// An empty section name is stored as "[]" and must still be found after a round trip through disk.
// An empty value reads back as "", not as the default.
TEST(IniWriteFile, emptySectionNameRoundTripsThroughDisk)
{
    wwwtest::TemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("www.ini")));
    {
        IniFile ini(path);
        ini.writeString("", "Domain", "leer");
        ini.writeString("", "Platz", "");
        // The inner block ends this IniFile before the file is checked and read again.
        ASSERT_TRUE(ini.updateFile());
    }
    EXPECT_EQ(wwwtest::readFile(QFile::decodeName(path)), "[]\r\nDomain=leer\r\nPlatz=\r\n");
    IniFile again(path);
    EXPECT_EQ(again.readString("", "Domain", "<def>"), "leer");
    EXPECT_EQ(again.readString("", "Platz", "<def>"), "");
    EXPECT_EQ(again.readString("x", "Domain", "<def>"), "<def>");
}

TEST(IniWriteFile, updateFileCreatesFileAndKeepsOtherBytes)
{
    wwwtest::TemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("www.ini"));
    // The text begins with a byte-order mark and mixes LF and CRLF line ends, backslashes and
    // 8-bit bytes; after the update only the Domain value may differ.
    const QByteArray before = "\xef\xbb\xbf; gemeinsam\n[common]\r\nwww-files=c:\\temp\r\n\r\n"
                              "[10.0.0.2]\nDomain=\xe9t\xe9\n";
    ASSERT_TRUE(wwwtest::writeFile(path, before));
    IniFile ini(QFile::encodeName(path));
    ini.writeString("10.0.0.2", "Domain", "neu");
    ASSERT_TRUE(ini.updateFile());
    QByteArray expected = before;
    expected.replace("Domain=\xe9t\xe9", "Domain=neu");
    EXPECT_EQ(wwwtest::readFile(path), expected);
}

TEST(IniWriteFile, updateFileFailsIntoMissingDirectory)
{
    wwwtest::TemporaryDir dir;
    IniFile ini(QFile::encodeName(dir.filePath(QStringLiteral("missing/www.ini"))));
    ini.writeString("s", "k", "v");
    QString error;
    // updateFile does not create the missing directory: it returns false and fills the error text.
    EXPECT_FALSE(ini.updateFile(&error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
