// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "text/LogLine.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using www::LogLine;

namespace {

// One table row: the input text, the exact line expected, and the byte limit passed to LogLine.
struct LogCase
{
    const char *name;
    QByteArray text;
    QByteArray line;
    // A limit of 0 switches cutting off, as the noLimitNeverCuts row shows.
    qsizetype limit = www::LogLineLimit;
};

void PrintTo(const LogCase &c, std::ostream *os)
{
    *os << c.name;
}

class LogLineRules : public ::testing::TestWithParam<LogCase>
{
};

TEST_P(LogLineRules, writesTheTextAsOneLine)
{
    const LogCase &c = GetParam();
    EXPECT_EQ(LogLine(c.text, c.limit), c.line);
}

// These rows expect 300 bytes to sit exactly at the default limit: 300 bytes stay whole, while 301
// are cut and followed by the full byte count.
const QByteArray k300(300, 'a');

// '%' is escaped as %25 as well. So "100%0D" becomes "100%250D", which decodes back to "100%0D"
// and not to a carriage return.
INSTANTIATE_TEST_SUITE_P(
    Table, LogLineRules,
    ::testing::Values(LogCase {"requestLineAsItWas", "127.0.0.1  zoo.de\\tiere\\index.txt",
                               "127.0.0.1  zoo.de\\tiere\\index.txt"},
                      LogCase {"empty", "", ""},
                      LogCase {"crLfCannotStartALine", "zoo.de\\a\r\nREQUEST:zoo.de\\b\\index.txt",
                               "zoo.de\\a%0D%0AREQUEST:zoo.de\\b\\index.txt"},
                      LogCase {"everyControlByte", QByteArray("\x00\x01\t\x1b[2J\x1f\x7f", 9),
                               "%00%01%09%1B[2J%1F%7F"},
                      LogCase {"percentItselfSoNothingReadsAsAnEscape", "100%0D", "100%250D"},
                      LogCase {"blankAndBackslashStay", " \\ \\\\ ", " \\ \\\\ "},
                      LogCase {"eightBitBytesStay",
                               "Gr\xfc\xdf"
                               "e\x80\x81\xff",
                               "Gr\xfc\xdf"
                               "e\x80\x81\xff"},
                      LogCase {"exactlyTheLimit", k300, k300},
                      LogCase {"oneByteOverIsCutAndNamed", k300 + 'b', k300 + "... (301 Bytes)"},
                      // The limit counts the text's bytes, not what they become.
                      LogCase {"escapesWithinTheLimitStay", QByteArray(300, '\n'),
                               QByteArray("%0A").repeated(300)},
                      LogCase {"cutAfterEscapes", QByteArray(301, '\r'),
                               QByteArray("%0D").repeated(300) + "... (301 Bytes)"},
                      LogCase {"hundredMegabytes", QByteArray(100 * 1024 * 1024, 'A'),
                               QByteArray(300, 'A') + "... (104857600 Bytes)"},
                      LogCase {"ownLimit", "abcdef", "abc... (6 Bytes)", 3},
                      LogCase {"noLimitNeverCuts", k300 + k300 + "\n", k300 + k300 + "%0A", 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Whatever the bytes, the line has none that ends or rewrites it, and percent-decoding
// gives the text back.
TEST(LogLineBytes, randomTextsReadBackAndHaveNoControlBytes)
{
    // A fixed seed of 7 repeats the same 2000 texts on every run, so a failure can be reproduced.
    QRandomGenerator random(7);
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 up to the default limit inclusive, so no text is ever cut. A cut line
        // would not decode back to the whole text.
        QByteArray text(qsizetype(random.bounded(www::LogLineLimit + 1)), Qt::Uninitialized);
        for (char &c : text)
            c = char(random.bounded(256));
        const QByteArray line = LogLine(text);
        for (const char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            // The failure message shows the input percent-encoded, so unprintable bytes remain
            // readable in the output.
            ASSERT_TRUE(byte >= 0x20 && byte != 0x7F) << text.toPercentEncoding().constData();
        }
        // Decoding only gives the text back because every escaped byte, '%' among them, appears as
        // a percent escape and every other byte stays unchanged.
        ASSERT_EQ(QByteArray::fromPercentEncoding(line), text);
    }
}

} // namespace
