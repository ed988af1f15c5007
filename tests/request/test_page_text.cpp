// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/PageText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

namespace {

struct SplitCase
{
    const char *name;
    QByteArray bytes;
    QByteArrayList lines;
};

void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << c.name;
}

// QByteArray from a literal that may hold NUL bytes.
template <qsizetype N>
QByteArray bytesOf(const char (&literal)[N])
{
    return QByteArray(literal, N - 1);
}

const SplitCase kCases[] = {
    {"empty", bytesOf(""), {}},
    {"oneLineNoEnd", bytesOf("abc"), {"abc"}},
    {"oneLineCrLf", bytesOf("abc\r\n"), {"abc"}},
    {"oneLineLf", bytesOf("abc\n"), {"abc"}},
    {"oneLineCr", bytesOf("abc\r"), {"abc"}},
    {"crlfLines", bytesOf("a\r\nb\r\nc"), {"a", "b", "c"}},
    {"lfLines", bytesOf("a\nb\nc\n"), {"a", "b", "c"}},
    {"crLines", bytesOf("a\rb\rc\r"), {"a", "b", "c"}},
    {"mixedEnds", bytesOf("a\r\nb\nc\rd"), {"a", "b", "c", "d"}},
    {"lfCrIsTwoEnds", bytesOf("a\n\rb"), {"a", "", "b"}},
    {"crCrLf", bytesOf("a\r\r\nb"), {"a", "", "b"}},
    {"emptyLinesKept", bytesOf("\r\n\r\nx\n\n"), {"", "", "x", ""}},
    {"lineEndOnly", bytesOf("\r\n"), {""}},
    {"twoLineEnds", bytesOf("\n\n"), {"", ""}},
    {"nulEndsLineInProgress", bytesOf("ab\0cd\r\nef"), {"ab"}},
    {"nulAfterLineEnd", bytesOf("ab\r\n\0cd"), {"ab"}},
    {"nulFirst", bytesOf("\0abc"), {}},
    {"nulBetweenCrAndLf", bytesOf("ab\r\0\ncd"), {"ab"}},
    {"endMarkerIsOrdinaryLine", bytesOf("<end>\r\nafter"), {"<end>", "after"}},
    {"eightBitAndControlsKept", bytesOf("\xE4\xF6\xFC\t\x80\x1F\r\n"), {"\xE4\xF6\xFC\t\x80\x1F"}},
};

class PageTextSplit : public testing::TestWithParam<SplitCase>
{
};

} // namespace

// The wire text of bytes given to a converter in pieces of the sizes in cuts (the rest
// in a last piece).
QByteArray convertInPieces(const QByteArray &bytes, const std::vector<qsizetype> &cuts)
{
    www::PageLineConverter converter;
    QByteArray wire(www::PageLineConverter::roomFor(bytes.size()) + 2, '?');
    qsizetype used = 0;
    qsizetype at = 0;
    for (qsizetype cut : cuts) {
        used += converter.convert(bytes.constData() + at, cut, wire.data() + used);
        at += cut;
    }
    used += converter.convert(bytes.constData() + at, bytes.size() - at, wire.data() + used);
    used += converter.finish(wire.data() + used);
    return wire.left(used);
}

TEST_P(PageTextSplit, linesAndWireTextAgree)
{
    const SplitCase &c = GetParam();
    EXPECT_EQ(www::SplitPageLines(c.bytes), c.lines);

    QByteArray expectedWire;
    for (const QByteArray &line : c.lines)
        expectedWire += line + "\r\n";
    EXPECT_EQ(www::PageLinesWireText(c.bytes), expectedWire);

    // A page read in chunks gives the same wire text wherever the chunks are cut: at
    // every place in two pieces, and byte by byte.
    for (qsizetype cut = 0; cut <= c.bytes.size(); ++cut)
        EXPECT_EQ(convertInPieces(c.bytes, {cut}), expectedWire) << "cut at " << cut;
    EXPECT_EQ(convertInPieces(c.bytes, std::vector<qsizetype>(size_t(c.bytes.size()), 1)),
              expectedWire);
}

INSTANTIATE_TEST_SUITE_P(Cases, PageTextSplit, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SplitCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(PageText, largePage_keepsEveryLine)
{
    // A 10 MiB page with LF ends: the wire text grows by one byte per line.
    const QByteArray line(99, 'x');
    QByteArray page;
    const int lineCount = 10 * 1024 * 1024 / 100;
    page.reserve(lineCount * 100);
    for (int i = 0; i < lineCount; ++i)
        page += line + '\n';
    const QByteArray wire = www::PageLinesWireText(page);
    EXPECT_EQ(wire.size(), qsizetype(lineCount) * 101);
    EXPECT_TRUE(wire.endsWith(line + "\r\n"));
    EXPECT_EQ(www::SplitPageLines(page).size(), lineCount);
}

namespace {

// Every level of vector instructions the processor has, the plain byte loop included.
std::vector<int> scanLevels()
{
    std::vector<int> levels;
    const int widest = www::SetWireFormScanLevel(99);
    for (int level = 0; level <= widest; ++level)
        levels.push_back(level);
    return levels;
}

// Restores the widest scan level when a test ends.
struct ScanLevelGuard
{
    ~ScanLevelGuard() { www::SetWireFormScanLevel(99); }
};

} // namespace

// What the check says is what the conversion does: Exact when the wire text is the
// bytes, MissingLastEnd when it is the bytes and CR LF, Other otherwise. Each fault in a
// text of many vector blocks, at every place around the blocks' edges, for every level.
TEST(WireForm, faultAnywhere_isSeenByEveryScanLevel)
{
    ScanLevelGuard guard;
    QByteArray clean;
    while (clean.size() < 300)
        clean += "Zeile mit Text!\r\n"; // 17 bytes: CR LF pairs straddle the blocks
    struct Fault
    {
        const char *name;
        QByteArray bytes; // put in place of one byte of a line (not its CR LF)
    } faults[] = {{"lone LF", "\n"}, {"lone CR", "\r"}, {"NUL", QByteArray(1, '\0')},
                  {"LF CR", "\n\r"}, {"CR CR LF", "\r\r\n"}};

    for (const int level : scanLevels()) {
        ASSERT_EQ(www::SetWireFormScanLevel(level), level);
        SCOPED_TRACE(level);
        EXPECT_EQ(www::WireFormOf(clean.constData(), clean.size()), www::WireForm::Exact);
        EXPECT_EQ(www::WireFormOf(clean.constData(), clean.size() - 2),
                  www::WireForm::MissingLastEnd);
        EXPECT_EQ(www::WireFormOf(clean.constData(), clean.size() - 1), www::WireForm::Other);
        for (const Fault &fault : faults) {
            for (qsizetype at = 0; at < clean.size(); ++at) {
                if (clean[at] == '\r' || clean[at] == '\n')
                    continue;
                QByteArray bytes = clean;
                bytes.replace(at, 1, fault.bytes);
                ASSERT_EQ(www::WireFormOf(bytes.constData(), bytes.size()), www::WireForm::Other)
                    << fault.name << " at " << at;
            }
        }
    }
}

TEST(WireForm, agreesWithTheConversion)
{
    ScanLevelGuard guard;
    // Short texts of few letters, so that line ends and NULs meet in every order.
    std::mt19937 random(20260101);
    const char alphabet[] = {'a', 'a', 'a', '\r', '\n', '\r', '\n', '\0'};
    for (const int level : scanLevels()) {
        www::SetWireFormScanLevel(level);
        for (int round = 0; round < 20000; ++round) {
            QByteArray bytes;
            const int size = int(random() % 150);
            for (int i = 0; i < size; ++i)
                bytes += alphabet[random() % sizeof alphabet];
            // Mostly CR LF text with one change, so that Exact comes up often too.
            if (round % 2 == 0) {
                bytes = QByteArray(size / 3, 'x');
                for (int i = 0; i + 4 < bytes.size(); i += 1 + int(random() % 70))
                    bytes.replace(i, 2, "\r\n");
                if (!bytes.isEmpty() && random() % 3 == 0)
                    bytes[int(random() % bytes.size())] = alphabet[random() % sizeof alphabet];
            }
            const QByteArray wire = www::PageLinesWireText(bytes);
            const www::WireForm expected = wire == bytes          ? www::WireForm::Exact
                                           : wire == bytes + "\r\n" ? www::WireForm::MissingLastEnd
                                                                    : www::WireForm::Other;
            ASSERT_EQ(www::WireFormOf(bytes.constData(), bytes.size()), expected)
                << "level " << level << ": " << bytes.toPercentEncoding().constData();
        }
    }
}
