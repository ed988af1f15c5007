// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "protocol/ResponseFrame.h"

#include <gtest/gtest.h>

using www::FrameReader;
using www::ParseResponseFrame;
using www::ResponseFrame;
using Kind = www::ResponseFrame::Kind;

namespace {

// Tests that FrameReader gathers a server answer up to its end marker, and that ParseResponseFrame
// splits the gathered bytes into kind, server address, lines and not-found path. Each Frames case
// is fed whole, cut once at every offset, and one byte at a time, and must give the same bytes and
// parsed frame each way. FrameReaderRules pin down where the reader stops and how its size limit
// keeps and counts bytes. CutOff cases parse answers that stopped early, with complete false.
struct FrameCase
{
    const char *name;
    QByteArray bytes; // one whole answer, ending with the end marker
    Kind kind;
    QByteArray address;
    QList<QByteArray> lines;
    // Empty except for the NotFound kind, where it holds the path taken from the header line.
    QByteArray notFoundPath;
};

// Lets gtest name a failing parameter by its case name instead of dumping its bytes.
void PrintTo(const FrameCase &c, std::ostream *os)
{
    *os << c.name;
}

const QByteArray kHeader = "<received from 10.0.0.8 >\r\n\r\n";

class Frames : public ::testing::TestWithParam<FrameCase>
{
protected:
    // Every field is compared, so a case must spell out even its empty address, lines and path.
    static void expectParsed(const ResponseFrame &f, const FrameCase &c)
    {
        EXPECT_TRUE(f.complete);
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.serverAddress, c.address);
        EXPECT_EQ(f.lines, c.lines);
        EXPECT_EQ(f.notFoundPath, c.notFoundPath);
    }
};

TEST_P(Frames, wholeAnswerIsTakenApart)
{
    const FrameCase &c = GetParam();
    FrameReader reader;
    ASSERT_EQ(reader.append(c.bytes), FrameReader::Status::Complete);
    expectParsed(ParseResponseFrame(reader.bytes(), true), c);
}

TEST_P(Frames, answerSplitAtEveryByteGivesTheSameFrame)
{
    const FrameCase &c = GetParam();
    // Cuts run from 1 to size minus 1, so both halves are non-empty and the first half alone must
    // never read as complete.
    for (qsizetype cut = 1; cut < c.bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        FrameReader reader;
        ASSERT_EQ(reader.append(QByteArrayView(c.bytes).first(cut)), FrameReader::Status::More);
        ASSERT_EQ(reader.append(QByteArrayView(c.bytes).sliced(cut)),
                  FrameReader::Status::Complete);
        // The reader must keep exactly the offered bytes, with nothing lost or doubled at the
        // seam.
        EXPECT_EQ(reader.bytes(), c.bytes);
    }
    FrameReader byteByByte;
    for (qsizetype i = 0; i < c.bytes.size(); ++i) {
        const FrameReader::Status status = byteByByte.append(QByteArrayView(c.bytes).sliced(i, 1));
        // Only the append of the last byte may report Complete; every earlier one must report
        // More.
        ASSERT_EQ(status, i + 1 == c.bytes.size() ? FrameReader::Status::Complete
                                                  : FrameReader::Status::More)
            << "at byte " << i;
    }
    expectParsed(ParseResponseFrame(byteByByte.bytes(), true), c);
}

// A page body ends with an empty line before "<end>", so "Affen\r\nB\xe4ren\r\n\r\n" gives two
// lines. A lone CR or LF stays inside its line. A not-found header makes the kind NotFound only
// when it is the only line. Anything that is not an exact header followed by an empty line is
// Foreign, and all of its lines are kept, "<end>" included.
INSTANTIATE_TEST_SUITE_P(
    ServerFrames, Frames,
    ::testing::Values(
        FrameCase {"page",
                   kHeader + "Affen\r\nB\xe4ren\r\n\r\n<end>",
                   Kind::Page,
                   "10.0.0.8",
                   {"Affen", "B\xe4ren"},
                   ""},
        FrameCase {"emptyPage", kHeader + "\r\n<end>", Kind::Page, "10.0.0.8", {}, ""},
        FrameCase {
            "pageOfOneEmptyLine", kHeader + "\r\n\r\n<end>", Kind::Page, "10.0.0.8", {""}, ""},
        FrameCase {"pageWithEmptyLinesAroundText",
                   kHeader + "\r\nmitte\r\n\r\n\r\n<end>",
                   Kind::Page,
                   "10.0.0.8",
                   {"", "mitte", ""},
                   ""},
        FrameCase {"pageWithControlBytesAndNul",
                   kHeader + QByteArrayLiteral("a\0b\x01\tc\rd\ne\r\n\r\n<end>"),
                   Kind::Page,
                   "10.0.0.8",
                   {QByteArrayLiteral("a\0b\x01\tc\rd\ne")},
                   ""},
        FrameCase {"pageLineLooksLikeNotFoundAmongOthers",
                   kHeader + "<x not found on this server>\r\nmehr\r\n\r\n<end>",
                   Kind::Page,
                   "10.0.0.8",
                   {"<x not found on this server>", "mehr"},
                   ""},
        FrameCase {"notFound",
                   kHeader + "<zoo.de\\tiere\\index.txt not found on this server>\r\n\r\n<end>",
                   Kind::NotFound,
                   "10.0.0.8",
                   {},
                   "zoo.de\\tiere\\index.txt"},
        FrameCase {"error",
                   kHeader + "Fehler in Anfrage\r\n\r\n\r\n<end>",
                   Kind::Error,
                   "10.0.0.8",
                   {},
                   ""},
        FrameCase {"serverWithoutAddressText",
                   "<received from  >\r\n\r\nx\r\n\r\n<end>",
                   Kind::Page,
                   "",
                   {"x"},
                   ""},
        FrameCase {"addressTextWithBlanks",
                   "<received from a b  >\r\n\r\nx\r\n\r\n<end>",
                   Kind::Page,
                   "a b ",
                   {"x"},
                   ""},
        FrameCase {"foreignServer",
                   "HTTP/1.1 200 OK\r\n\r\n<end>",
                   Kind::Foreign,
                   "",
                   {"HTTP/1.1 200 OK", "", "<end>"},
                   ""},
        FrameCase {"headerWithoutEmptyLine",
                   "<received from 10.0.0.8 >\r\nx\r\n<end>",
                   Kind::Foreign,
                   "",
                   {"<received from 10.0.0.8 >", "x", "<end>"},
                   ""},
        FrameCase {"headerWithoutBlankBeforeBracket",
                   "<received from >\r\n\r\n\r\n<end>",
                   Kind::Foreign,
                   "",
                   {"<received from >", "", "", "<end>"},
                   ""}));

TEST(FrameReaderRules, pageLineEndWithinOneReadStaysInThePage)
{
    // The first "<end>" follows a line end but is not the last thing in the read, so reading goes
    // on and it becomes a page line.
    const QByteArray bytes = kHeader + "oben\r\n<end>\r\nunten\r\n\r\n<end>";
    FrameReader reader;
    ASSERT_EQ(reader.append(bytes), FrameReader::Status::Complete);
    const ResponseFrame f = ParseResponseFrame(reader.bytes(), true);
    EXPECT_EQ(f.lines, (QList<QByteArray> {"oben", "<end>", "unten"}));
}

TEST(FrameReaderRules, readThatEndsAfterAPageLineEndEndsTheFrame)
{
    // What the protocol gives: the client cannot know that more is coming.
    FrameReader reader;
    // This read ends right on the marker after a line end, so the frame is complete.
    EXPECT_EQ(reader.append(kHeader + "oben\r\n<end>"), FrameReader::Status::Complete);
    // Once complete, further appends still report Complete and add nothing, as the next check
    // shows.
    EXPECT_EQ(reader.append("\r\nunten\r\n\r\n<end>"), FrameReader::Status::Complete);
    EXPECT_EQ(reader.bytes(), kHeader + "oben\r\n<end>");
}

TEST(FrameReaderRules, keepsOnlyUpToTheLimitAndCountsTheRest)
{
    FrameReader reader(16);
    EXPECT_EQ(reader.append(QByteArray(10, 'a')), FrameReader::Status::More);
    // 10 bytes are held and the limit is 16, so only 6 of these 10 are kept. All 10 are counted,
    // which gives the 20 below.
    EXPECT_EQ(reader.append(QByteArray(10, 'b')), FrameReader::Status::Overflow);
    EXPECT_EQ(reader.append(QByteArray(10, 'c')), FrameReader::Status::Overflow);
    EXPECT_EQ(reader.bytes(), QByteArray(10, 'a') + QByteArray(6, 'b'));
    EXPECT_EQ(reader.totalBytes(), 20); // nothing is offered after the overflow
}

TEST(FrameReaderRules, endMarkerExactlyAtTheLimitCompletes)
{
    const QByteArray bytes = kHeader + "x\r\n\r\n<end>";
    // The limit equals the answer's size, so a marker ending exactly at the limit counts as within
    // it.
    FrameReader reader(bytes.size());
    EXPECT_EQ(reader.append(bytes), FrameReader::Status::Complete);
}

struct CutCase
{
    const char *name;
    QByteArray bytes; // an answer that stopped before its end marker
    Kind kind;
    QList<QByteArray> lines;
};

void PrintTo(const CutCase &c, std::ostream *os)
{
    *os << c.name;
}

class CutOff : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(CutOff, keepsWhatCameAsPage)
{
    const CutCase &c = GetParam();
    // With false, the frame is marked incomplete and whatever arrived is kept.
    const ResponseFrame f = ParseResponseFrame(c.bytes, false);
    EXPECT_FALSE(f.complete);
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.lines, c.lines);
}

// Answers cut inside the header or before its empty line are Page with no lines. A partial line is
// kept as it stands, and a trailing CR is dropped. A not-found line without its ending stays a
// page line. Text that cannot begin a header is Foreign.
INSTANTIATE_TEST_SUITE_P(
    Table, CutOff,
    ::testing::Values(CutCase {"nothing", "", Kind::Page, {}},
                      CutCase {"insideHeader", "<received fr", Kind::Page, {}},
                      CutCase {"beforeEmptyLine", "<received from 1.2.3.4 >\r\n\r", Kind::Page, {}},
                      CutCase {"insideALine", kHeader + "eins\r\nzw", Kind::Page, {"eins", "zw"}},
                      CutCase {"betweenCrAndLf", kHeader + "eins\r", Kind::Page, {"eins"}},
                      CutCase {"notFoundNotYetEnded",
                               kHeader + "<a\\index.txt not found on this server>\r\n",
                               Kind::Page,
                               {"<a\\index.txt not found on this server>"}},
                      CutCase {"foreignText", "Hallo", Kind::Foreign, {"Hallo"}}));

} // namespace
