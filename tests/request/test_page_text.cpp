// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/PageText.h"

#include <gtest/gtest.h>

#include <ostream>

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

TEST_P(PageTextSplit, linesAndWireTextAgree)
{
    const SplitCase &c = GetParam();
    EXPECT_EQ(www::SplitPageLines(c.bytes), c.lines);

    QByteArray expectedWire;
    for (const QByteArray &line : c.lines)
        expectedWire += line + "\r\n";
    EXPECT_EQ(www::PageLinesWireText(c.bytes), expectedWire);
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
