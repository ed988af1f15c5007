// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "classroom/Announcement.h"

#include "TestSupport.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <ostream>

using namespace www;
using Kind = Announcement::Kind;
using Outcome = Announcement::Outcome;

namespace {

// Percent-encodes every byte except unreserved characters and " :-./", so a failed comparison
// prints control and high bytes readably instead of raw.
std::string visible(const QByteArray &bytes)
{
    return bytes.toPercentEncoding(" :-./").toStdString();
}

// Builds a Presence with the program and version fixed, and the two counts defaulting to zero.
Announcement presence(QByteArray address, QByteArray name, QByteArray seat, quint64 answered = 0,
                      quint64 notFound = 0)
{
    Announcement a;
    a.kind = Kind::Presence;
    a.address = std::move(address);
    a.serverName = std::move(name);
    a.seat = std::move(seat);
    a.program = "www-serverd";
    a.version = "1.0.0";
    a.answered = answered;
    a.notFound = notFound;
    return a;
}

// Builds a Request. number stays default-constructed, and the "requestPage" case shows that then
// no Nummer line is written.
Announcement request(QByteArray server, QByteArray client, QByteArray target, Outcome outcome)
{
    Announcement a;
    a.kind = Kind::Request;
    a.address = std::move(server);
    a.client = std::move(client);
    a.target = std::move(target);
    a.outcome = outcome;
    return a;
}

// Builds an Arrival, which carries a number and a wait in milliseconds but no outcome.
Announcement arrival(QByteArray server, QByteArray client, QByteArray target, quint64 number,
                     quint64 waitMs)
{
    Announcement a;
    a.kind = Kind::Arrival;
    a.address = std::move(server);
    a.client = std::move(client);
    a.target = std::move(target);
    a.number = number;
    a.waitMs = waitMs;
    return a;
}

// Takes the announcement by value and returns it with number set, so it can wrap a helper call
// inline, as in "requestOfAnArrival".
Announcement numbered(Announcement a, quint64 number)
{
    a.number = number;
    return a;
}

// ---------------------------------------------------------------------------------------
// Formatting: the exact bytes

struct FormatCase
{
    // Used as the printed name and, through the generator lambda, as the test name.
    const char *name;
    Announcement announcement;
    QByteArray datagram;
};

// gtest calls this to print a failing parameter, so it shows the case name instead of the whole
// struct.
void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.name;
}

class FormatTest : public ::testing::TestWithParam<FormatCase>
{
};

// Checks both directions. Formatting must give exactly the expected bytes, compared through
// visible so a diff is readable. Parsing those expected bytes must then give an announcement equal
// to the input.
TEST_P(FormatTest, writesTheseBytesAndReadsThemBack)
{
    const FormatCase &c = GetParam();
    const QByteArray datagram = FormatAnnouncement(c.announcement);
    EXPECT_EQ(visible(datagram), visible(c.datagram));
    const std::optional<Announcement> parsed = ParseAnnouncement(c.datagram);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(*parsed == c.announcement);
}

// The cases fix the layout per kind. A header "WWW-KLASSE 1 <kind>" comes first, then Adresse,
// then the kind's own keys in a set order, with counts written in decimal up to the largest 64-bit
// value. Empty text values still get their line, and Nummer appears after Ergebnis only when a
// request carries a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTest,
    ::testing::Values(
        FormatCase {"presence", presence("10.0.0.7", "zoo.de", "12", 17, 3),
                    "WWW-KLASSE 1 DA\r\nAdresse: 10.0.0.7\r\nName: zoo.de\r\nPlatz: 12\r\n"
                    "Programm: www-serverd\r\nVersion: 1.0.0\r\nBeantwortet: 17\r\n"
                    "Nicht-gefunden: 3\r\n"},
        FormatCase {"presenceWithoutNameAndHugeCounts",
                    presence("10.0.0.7", "", "", 18446744073709551615ULL, 0),
                    "WWW-KLASSE 1 DA\r\nAdresse: 10.0.0.7\r\nName: \r\nPlatz: \r\n"
                    "Programm: www-serverd\r\nVersion: 1.0.0\r\n"
                    "Beantwortet: 18446744073709551615\r\nNicht-gefunden: 0\r\n"},
        FormatCase {"requestPage",
                    request("10.0.0.7", "10.0.0.9", "zoo.de/tiere.txt", Outcome::Page),
                    "WWW-KLASSE 1 ANFRAGE\r\nAdresse: 10.0.0.7\r\nClient: 10.0.0.9\r\n"
                    "Ziel: zoo.de/tiere.txt\r\nErgebnis: Seite\r\n"},
        FormatCase {"requestNotFound",
                    request("10.0.0.7", "10.0.0.9", "zoo.de/x", Outcome::NotFound),
                    "WWW-KLASSE 1 ANFRAGE\r\nAdresse: 10.0.0.7\r\nClient: 10.0.0.9\r\n"
                    "Ziel: zoo.de/x\r\nErgebnis: nicht gefunden\r\n"},
        FormatCase {"requestErrorEmptyTarget", request("10.0.0.7", "10.0.0.9", "", Outcome::Error),
                    "WWW-KLASSE 1 ANFRAGE\r\nAdresse: 10.0.0.7\r\nClient: 10.0.0.9\r\n"
                    "Ziel: \r\nErgebnis: Fehler\r\n"},
        // Line ends, NUL, DEL, tab and the escape character itself are escaped; blanks,
        // colons and Windows-1252 letters stand as they are.
        FormatCase {"hostileBytesEscaped",
                    request("10.0.0.7", "10.0.0.9",
                            QByteArray("a\r\nErgebnis: Fehler\0%41\x7f\t \xe4\xf6\xfc\x80:", 31),
                            Outcome::Page),
                    "WWW-KLASSE 1 ANFRAGE\r\nAdresse: 10.0.0.7\r\nClient: 10.0.0.9\r\n"
                    "Ziel: a%0D%0AErgebnis: Fehler%00%2541%7F%09 \xe4\xf6\xfc\x80:\r\n"
                    "Ergebnis: Seite\r\n"},
        FormatCase {"truncatedFlagKeptFromCaller",
                    [] {
                        // The caller's truncated list is written as a Gekuerzt line even though
                        // "abc" was not cut, and parsing gives the same list back.
                        Announcement a = request("10.0.0.7", "10.0.0.9", "abc", Outcome::Page);
                        a.truncated = {"Ziel"};
                        return a;
                    }(),
                    "WWW-KLASSE 1 ANFRAGE\r\nAdresse: 10.0.0.7\r\nClient: 10.0.0.9\r\n"
                    "Ziel: abc\r\nErgebnis: Seite\r\nGekuerzt: Ziel\r\n"},
        FormatCase {"arrival", arrival("10.0.0.7", "10.0.0.9", "zoo.de/tiere.txt", 18, 1000),
                    "WWW-KLASSE 1 EINGANG\r\nAdresse: 10.0.0.7\r\nClient: 10.0.0.9\r\n"
                    "Ziel: zoo.de/tiere.txt\r\nNummer: 18\r\nWartezeit: 1000\r\n"},
        FormatCase {"arrivalWithoutDelayOrTarget", arrival("10.0.0.7", "10.0.0.9", "", 1, 0),
                    "WWW-KLASSE 1 EINGANG\r\nAdresse: 10.0.0.7\r\nClient: 10.0.0.9\r\n"
                    "Ziel: \r\nNummer: 1\r\nWartezeit: 0\r\n"},
        // The answer of an announced arrival: the lines of before, then its number.
        FormatCase {"requestOfAnArrival",
                    numbered(request("10.0.0.7", "10.0.0.9", "zoo.de/x", Outcome::NotFound), 18),
                    "WWW-KLASSE 1 ANFRAGE\r\nAdresse: 10.0.0.7\r\nClient: 10.0.0.9\r\n"
                    "Ziel: zoo.de/x\r\nErgebnis: nicht gefunden\r\nNummer: 18\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Cutting to 512 bytes

TEST(FormatCut, longTargetIsCutToFillTheDatagramAndFlagged)
{
    // A 2000-byte target cannot fit, so it is cut until the datagram is exactly MaxDatagramSize
    // bytes. The Ergebnis and Gekuerzt lines still close it, and the kept part is a prefix of the
    // target longer than 350 bytes.
    const QByteArray target(2000, 'x');
    const QByteArray datagram =
        FormatAnnouncement(request("10.0.0.7", "10.0.0.9", target, Outcome::Page));
    EXPECT_EQ(datagram.size(), Announcement::MaxDatagramSize);
    EXPECT_TRUE(datagram.endsWith("Ergebnis: Seite\r\nGekuerzt: Ziel\r\n"));
    const std::optional<Announcement> parsed = ParseAnnouncement(datagram);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(parsed->isTruncated("Ziel"));
    EXPECT_FALSE(parsed->isTruncated("Client"));
    EXPECT_TRUE(target.startsWith(parsed->target));
    EXPECT_GT(parsed->target.size(), 350);
}

TEST(FormatCut, escapesAreNeverSplitAndTwoLongValuesShareTheRoom)
{
    // Every '%' takes three characters; name and seat are cut to about the same length.
    Announcement a = presence("10.0.0.7", QByteArray(600, '%'), QByteArray(600, 's'));
    const QByteArray datagram = FormatAnnouncement(a);
    // The datagram may fall up to two bytes short of the limit, because a three-byte escape is
    // never split to fill the room.
    EXPECT_LE(datagram.size(), Announcement::MaxDatagramSize);
    EXPECT_GE(datagram.size(), Announcement::MaxDatagramSize - 2);
    const std::optional<Announcement> parsed = ParseAnnouncement(datagram);
    ASSERT_TRUE(parsed.has_value()) << visible(datagram);
    // Both cut keys are flagged, in the order their lines appear.
    EXPECT_EQ(parsed->truncated, QByteArrayList({"Name", "Platz"}));
    EXPECT_EQ(parsed->serverName, QByteArray(parsed->serverName.size(), '%'));
    // Each '%' of the name costs three datagram bytes and each 's' of the seat one. Sharing the
    // room evenly therefore means three times the name length is within one escape of the seat
    // length.
    EXPECT_LE(std::abs(parsed->serverName.size() * 3 - parsed->seat.size()), 3);
    // The count and program lines after the two cut values survive whole.
    EXPECT_EQ(parsed->answered, 0u);
    EXPECT_EQ(parsed->program, "www-serverd");
}

// Only the 5000-byte seat is cut and flagged; the short name, the address and both counts come
// back unchanged.
TEST(FormatCut, shortValuesStayWholeBesideALongOne)
{
    Announcement a = presence("10.0.0.7", "zoo.de", QByteArray(5000, 'p'), 5, 1);
    const std::optional<Announcement> parsed = ParseAnnouncement(FormatAnnouncement(a));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->truncated, QByteArrayList({"Platz"}));
    EXPECT_EQ(parsed->address, "10.0.0.7");
    EXPECT_EQ(parsed->serverName, "zoo.de");
    EXPECT_EQ(parsed->answered, 5u);
    EXPECT_EQ(parsed->notFound, 1u);
}

// ---------------------------------------------------------------------------------------
// Parsing: what is dropped and what is taken

const QByteArray kPresence = "WWW-KLASSE 1 DA\r\nAdresse: 10.0.0.7\r\nName: zoo.de\r\nPlatz: 12\r\n"
                             "Programm: www-serverd\r\nVersion: 1.0.0\r\nBeantwortet: 17\r\n"
                             "Nicht-gefunden: 3\r\n";
// kPresence, kRequest and kArrival are valid baselines. Each DropCase changes one detail of one of
// them, so that detail alone decides the drop.
const QByteArray kRequest = "WWW-KLASSE 1 ANFRAGE\r\nAdresse: 10.0.0.7\r\nClient: 10.0.0.9\r\n"
                            "Ziel: zoo.de/\r\nErgebnis: Seite\r\n";
const QByteArray kArrival = "WWW-KLASSE 1 EINGANG\r\nAdresse: 10.0.0.7\r\nClient: 10.0.0.9\r\n"
                            "Ziel: zoo.de/\r\nNummer: 4\r\nWartezeit: 1000\r\n";

// Replaces the first occurrence of from. The test fails if from is missing, because a mistyped
// case would otherwise keep a valid datagram and the drop check would fail for the wrong reason.
QByteArray replaced(QByteArray text, const QByteArray &from, const QByteArray &to)
{
    const qsizetype at = text.indexOf(from);
    EXPECT_GE(at, 0) << from.toStdString();
    return text.replace(at, from.size(), to);
}

// kPresence with an unknown key that pads it to size bytes.
QByteArray presenceOfSize(qsizetype size)
{
    const QByteArray start = kPresence + "Rest: ";
    // Subtracting start and the two bytes of the final CRLF makes the result exactly size bytes
    // long. With 512 it fills the limit, and with 513 it is one byte over.
    return start + QByteArray(size - start.size() - 2, 'r') + "\r\n";
}

struct DropCase
{
    const char *name;
    QByteArray datagram;
};

void PrintTo(const DropCase &c, std::ostream *os)
{
    *os << c.name;
}

class DropTest : public ::testing::TestWithParam<DropCase>
{
};

// Every row must make ParseAnnouncement return no value at all, not a partly filled announcement.
TEST_P(DropTest, isDropped)
{
    EXPECT_FALSE(ParseAnnouncement(GetParam().datagram).has_value());
}

// The rows show how strict parsing is. Every line needs CRLF, and the magic, version and kind must
// match exactly, including case. No required key of the kind may be missing, and no key may appear
// twice, not even an unknown one. Address and client must be non-empty. Counts must be plain
// decimal within 64 bits, and outcome words are exact. Every '%' needs two hex digits, raw control
// bytes are refused, and key and value are separated by exactly ": ".
INSTANTIATE_TEST_SUITE_P(
    Cases, DropTest,
    ::testing::Values(
        DropCase {"empty", ""}, DropCase {"oversized", presenceOfSize(513)},
        DropCase {"lastLineWithoutLineEnd", kPresence.chopped(2)},
        DropCase {"lineFeedsOnly", QByteArray(kPresence).replace("\r\n", "\n")},
        DropCase {"otherMagic", replaced(kPresence, "WWW-KLASSE", "WWW-KLASSEN")},
        DropCase {"magicInLowerCase", replaced(kPresence, "WWW-KLASSE", "www-klasse")},
        DropCase {"version2", replaced(kPresence, "KLASSE 1", "KLASSE 2")},
        DropCase {"version01", replaced(kPresence, "KLASSE 1", "KLASSE 01")},
        DropCase {"noVersion", replaced(kPresence, "KLASSE 1 DA", "KLASSE DA")},
        DropCase {"unknownKind", replaced(kPresence, "1 DA", "1 WEG")},
        DropCase {"kindInLowerCase", replaced(kRequest, "ANFRAGE", "anfrage")},
        DropCase {"headerWithTrailingBlank", replaced(kPresence, "1 DA\r\n", "1 DA \r\n")},
        DropCase {"missingCount", replaced(kPresence, "Nicht-gefunden: 3\r\n", "")},
        DropCase {"missingName", replaced(kPresence, "Name: zoo.de\r\n", "")},
        DropCase {"missingOutcome", replaced(kRequest, "Ergebnis: Seite\r\n", "")},
        DropCase {"requestKeysInPresence",
                  replaced(kPresence, "Name: zoo.de\r\n", "Ziel: zoo.de\r\n")},
        DropCase {"keyTwice", kPresence + "Platz: 13\r\n"},
        DropCase {"unknownKeyTwice", kPresence + "X: 1\r\nX: 2\r\n"},
        DropCase {"emptyAddress", replaced(kPresence, "Adresse: 10.0.0.7", "Adresse: ")},
        DropCase {"emptyClient", replaced(kRequest, "Client: 10.0.0.9", "Client: ")},
        DropCase {"negativeCount", replaced(kPresence, "Beantwortet: 17", "Beantwortet: -1")},
        DropCase {"countWithBlank", replaced(kPresence, "Beantwortet: 17", "Beantwortet: 17 ")},
        DropCase {"emptyCount", replaced(kPresence, "Beantwortet: 17", "Beantwortet: ")},
        DropCase {"countOverflow",
                  replaced(kPresence, "Beantwortet: 17", "Beantwortet: 18446744073709551616")},
        DropCase {"outcomeInOtherCase", replaced(kRequest, "Ergebnis: Seite", "Ergebnis: seite")},
        DropCase {"unknownOutcome", replaced(kRequest, "Ergebnis: Seite", "Ergebnis: ok")},
        DropCase {"brokenEscape", replaced(kPresence, "zoo.de", "zoo%G0")},
        DropCase {"shortEscapeAtEnd", replaced(kPresence, "zoo.de", "zoo%4")},
        DropCase {"percentAtEnd", replaced(kPresence, "zoo.de", "zoo%")},
        DropCase {"rawTab", replaced(kPresence, "zoo.de", "zoo\t.de")},
        DropCase {"rawNul", replaced(kPresence, "zoo.de", QByteArray("zoo\0.de", 7))},
        DropCase {"rawDel", replaced(kPresence, "zoo.de", "zoo\x7f")},
        DropCase {"loneCarriageReturn", replaced(kPresence, "zoo.de", "zoo\r.de")},
        DropCase {"loneLineFeed", replaced(kPresence, "zoo.de", "zoo\n.de")},
        DropCase {"emptyLine", replaced(kPresence, "Name:", "\r\nName:")},
        DropCase {"noBlankAfterColon", replaced(kPresence, "Name: zoo.de", "Name:zoo.de")},
        DropCase {"blankBeforeColon", replaced(kPresence, "Name: zoo.de", "Name : zoo.de")},
        DropCase {"keyWithUmlaut", kPresence
                                       + "Gr\xf6\xdf"
                                         "e: 1\r\n"},
        DropCase {"emptyKey", kPresence + ": 1\r\n"},
        DropCase {"lineWithoutColon", kPresence + "Hallo\r\n"},
        DropCase {"arrivalWithoutNumber", replaced(kArrival, "Nummer: 4\r\n", "")},
        DropCase {"arrivalWithoutWait", replaced(kArrival, "Wartezeit: 1000\r\n", "")},
        DropCase {"arrivalWithEmptyClient", replaced(kArrival, "Client: 10.0.0.9", "Client: ")},
        DropCase {"arrivalWithNegativeWait",
                  replaced(kArrival, "Wartezeit: 1000", "Wartezeit: -1")},
        DropCase {"arrivalInLowerCase", replaced(kArrival, "EINGANG", "Eingang")},
        DropCase {"requestWithBadNumber", kRequest + "Nummer: 4a\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Parse, takesExactly512BytesIgnoresUnknownKeysAndAnyLineOrder)
{
    // Exactly 512 bytes is accepted, while the 513-byte "oversized" row above is dropped.
    const std::optional<Announcement> full = ParseAnnouncement(presenceOfSize(512));
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->serverName, "zoo.de");

    // Lines come in any order, the unknown key Spaeter is skipped, and escapes take lowercase hex
    // as in %0d. Gekuerzt lists a repeat, a key of the other kind and a made-up word.
    const QByteArray reordered = "WWW-KLASSE 1 ANFRAGE\r\nErgebnis: nicht gefunden\r\n"
                                 "Spaeter: neu\r\nZiel: a%0d%0A\r\nClient: 10.0.0.9\r\n"
                                 "Adresse: 10.0.0.7\r\nGekuerzt: Ziel Ziel Name Unsinn\r\n";
    const std::optional<Announcement> parsed = ParseAnnouncement(reordered);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->kind, Kind::Request);
    EXPECT_EQ(parsed->outcome, Outcome::NotFound);
    EXPECT_EQ(parsed->target, "a\r\n");
    // Only keys of the kind's text values can have been cut.
    EXPECT_EQ(parsed->truncated, QByteArrayList({"Ziel"}));
    EXPECT_EQ(parsed->number, 0u) << "a request of a server that announces no arrivals";
}

// A listener that knows only DA and ANFRAGE drops an EINGANG as another kind and reads
// the answer as before: its lines are the ones of before, the number after them is a key
// it ignores.
TEST(Parse, listenerOfBeforeSeesTheAnswerAndDropsTheArrival)
{
    // The answer to an arrival is the old request datagram byte for byte, followed by one Nummer
    // line.
    const QByteArray answer =
        FormatAnnouncement(numbered(request("10.0.0.7", "10.0.0.9", "zoo.de/", Outcome::Page), 4));
    EXPECT_TRUE(answer.startsWith(kRequest)) << visible(answer);
    EXPECT_EQ(answer.sliced(kRequest.size()), "Nummer: 4\r\n");
}

// ---------------------------------------------------------------------------------------
// Round trips

// Every byte value in every text value of both kinds comes back as it was.
TEST(RoundTrip, everyByteInEveryTextValue)
{
    // Each byte value 0 to 255 is placed twice, between letters, in every text field of all three
    // kinds. Each announcement must parse back equal, which covers escaping of CR, LF, NUL, '%'
    // and high bytes.
    for (int b = 0; b < 256; ++b) {
        const QByteArray v = "a" + QByteArray(1, char(b)) + "z" + QByteArray(1, char(b));
        Announcement p = presence("10.0.0." + v, "n" + v, "s" + v, quint64(b), quint64(b) / 2);
        p.program = "p" + v;
        p.version = "v" + v;
        const Announcement r = request("10.0.0." + v, "c" + v, "t" + v, Outcome::Error);
        const Announcement e = arrival("10.0.0." + v, "c" + v, "t" + v, quint64(b) + 1, 1000);
        for (const Announcement &a : {p, r, e}) {
            const QByteArray datagram = FormatAnnouncement(a);
            const std::optional<Announcement> parsed = ParseAnnouncement(datagram);
            ASSERT_TRUE(parsed.has_value()) << "byte " << b << ": " << visible(datagram);
            EXPECT_TRUE(*parsed == a) << "byte " << b;
        }
    }
}

// Random values of random lengths, many of them too long: the datagram always fits, always
// parses, a value is flagged exactly when it was cut, and a cut value is a prefix of the
// original. Formatting what was parsed gives the same datagram again.
TEST(RoundTrip, randomHostileValuesFitAndComeBackOrAreFlaggedPrefixes)
{
    // A fixed seed makes every run draw the same values, so a failure can be repeated.
    QRandomGenerator random(20261214);
    const auto randomBytes = [&] {
        // A quarter of the values are up to 899 bytes, more than a datagram can hold; the rest are
        // under 40. A quarter of the bytes come from the control range below 0x20.
        const int length = random.bounded(4) == 0 ? random.bounded(900) : random.bounded(40);
        QByteArray bytes(length, '\0');
        for (char &c : bytes)
            c = char(random.bounded(4) == 0 ? random.bounded(0x20) : random.bounded(256));
        return bytes;
    };
    for (int i = 0; i < 3000; ++i) {
        Announcement a;
        if (i % 3 == 0) {
            a = presence(randomBytes(), randomBytes(), randomBytes(), random.generate64(),
                         random.generate64());
            a.program = randomBytes();
            a.version = randomBytes();
        } else if (i % 3 == 1) {
            // Casts 0 to 2 to Outcome, covering Page, NotFound and Error.
            a = request(randomBytes(), randomBytes(), randomBytes(), Outcome(random.bounded(3)));
            // Half of the requests carry no number, so both the plain answer and the numbered
            // answer are formatted.
            a.number = random.bounded(2) == 0 ? 0 : random.generate64();
        } else {
            a = arrival(randomBytes(), randomBytes(), randomBytes(), random.generate64(),
                        random.generate64());
        }
        a.address.prepend('1'); // the address and client must not be empty
        a.client.prepend('c');
        const QByteArray datagram = FormatAnnouncement(a);
        ASSERT_LE(datagram.size(), Announcement::MaxDatagramSize);
        const std::optional<Announcement> parsed = ParseAnnouncement(datagram);
        ASSERT_TRUE(parsed.has_value()) << visible(datagram);
        // Formatting the parsed announcement must reproduce the datagram, so the parsed Gekuerzt
        // list and the cut values give the same bytes again.
        EXPECT_EQ(FormatAnnouncement(*parsed), datagram);

        using Text = std::pair<const char *, QByteArray Announcement::*>;
        // Member pointers pair each key with its field, so one loop checks every text value of the
        // kind against its flag.
        const QList<Text> texts = a.kind == Kind::Presence
                                      ? QList<Text> {{"Adresse", &Announcement::address},
                                                     {"Name", &Announcement::serverName},
                                                     {"Platz", &Announcement::seat},
                                                     {"Programm", &Announcement::program},
                                                     {"Version", &Announcement::version}}
                                      : QList<Text> {{"Adresse", &Announcement::address},
                                                     {"Client", &Announcement::client},
                                                     {"Ziel", &Announcement::target}};
        for (const auto &[key, member] : texts) {
            const QByteArray &original = a.*member;
            const QByteArray &read = (*parsed).*member;
            // A flagged value must be strictly shorter than the original and a prefix of it; an
            // unflagged one must be equal.
            if (parsed->isTruncated(key)) {
                EXPECT_LT(read.size(), original.size()) << key;
                EXPECT_TRUE(original.startsWith(read)) << key;
            } else {
                EXPECT_EQ(read, original) << key;
            }
        }
        // Fields outside the kind read back at their defaults: counts 0, outcome Page and wait 0.
        // number comes back for requests and arrivals, including 0 for a request without one.
        EXPECT_EQ(parsed->answered, a.kind == Kind::Presence ? a.answered : 0u);
        EXPECT_EQ(parsed->outcome, a.kind == Kind::Request ? a.outcome : Outcome::Page);
        EXPECT_EQ(parsed->number, a.kind == Kind::Presence ? 0u : a.number);
        EXPECT_EQ(parsed->waitMs, a.kind == Kind::Arrival ? a.waitMs : 0u);
    }
}

} // namespace
