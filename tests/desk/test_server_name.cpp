// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "desk/ServerName.h"

#include <gtest/gtest.h>

using www::JudgeServerName;
using www::NameStanding;
using www::RosterEntry;
using Listing = www::NameStanding::Listing;

namespace {

// This machine is 10.0.0.7. Its neighbours in the file: zoo.de before it, tiere.de and a
// second zoo.de after it.
const QList<RosterEntry> kClass {
    {"10.0.0.5", "zoo.de", "3"},  {"10.0.0.7", "lena.de", "7"},
    {"10.0.0.8", "Tiere.de", ""}, {"10.0.0.9", "  http://ZOO.de ", "9"},
    {"10.0.0.10", "", "10"},
};

// One row of the standing table: the class list and the typed and saved names given to
// JudgeServerName, and what it and the note helpers should report.
struct StandingCase
{
    const char *name;
    // std::nullopt is a class list that could not be read; an empty list is one read without any
    // entries.
    std::optional<QList<RosterEntry>> roster;
    QByteArray typed;
    QByteArray saved;
    // Whether the name is listed, not yet listed, no longer listed, absent or unknown.
    Listing listing;
    // Whether someone typing the name reaches this machine.
    bool reached;
    QList<QByteArray> others; // their addresses
    QString note;             // NameNote
    bool asks;                // AsksBeforeSaving
};

void PrintTo(const StandingCase &c, std::ostream *os)
{
    *os << c.name;
}

class Standing : public ::testing::TestWithParam<StandingCase>
{
};

// JudgeServerName is always asked for this machine's own address, the second entry of kClass.
TEST_P(Standing, isWhatTheClassListSays)
{
    const StandingCase &c = GetParam();
    const NameStanding standing = JudgeServerName(c.roster, "10.0.0.7", c.typed, c.saved);
    EXPECT_EQ(standing.listing, c.listing);
    EXPECT_EQ(standing.reached, c.reached);
    // Only the addresses of the other holders are compared, in the order the standing lists them.
    QList<QByteArray> others;
    for (const RosterEntry &entry : standing.others)
        others << entry.address;
    EXPECT_EQ(others, c.others);
    EXPECT_EQ(www::NameNote(standing), c.note);
    EXPECT_EQ(www::AsksBeforeSaving(standing), c.asks);
}

// This machine's entry exists but carries no name, so a saved name counts as no longer listed, as
// it does with an empty list.
const QList<RosterEntry> kAlone {{"10.0.0.7", "", "7"}};

INSTANTIATE_TEST_SUITE_P(
    Table, Standing,
    ::testing::Values(
        StandingCase {"listed", kClass, "lena.de", "lena.de", Listing::Listed, true, {}, {}, false},
        StandingCase {"listedAsTypedOtherwise",
                      kClass,
                      " http://LENA.de",
                      "",
                      Listing::Listed,
                      true,
                      {},
                      {},
                      false},
        StandingCase {"notYet",
                      kClass,
                      "lena2.de",
                      "lena.de",
                      Listing::NotYet,
                      false,
                      {},
                      QStringLiteral("lena2.de steht noch nicht in der Klassenliste (www.ini). "
                                     "„Datei › Konfiguration speichern“ trägt den Namen ein."),
                      false},
        StandingCase {"noSectionYet",
                      QList<RosterEntry> {},
                      "lena.de",
                      "",
                      Listing::NotYet,
                      false,
                      {},
                      QStringLiteral("lena.de steht noch nicht in der Klassenliste (www.ini). "
                                     "„Datei › Konfiguration speichern“ trägt den Namen ein."),
                      false},
        // "Neue Stunde" left only [common]: the name saved before is gone.
        StandingCase {"noLonger",
                      QList<RosterEntry> {},
                      "lena.de",
                      "lena.de",
                      Listing::NoLonger,
                      false,
                      {},
                      QStringLiteral("Dein Servername lena.de steht nicht mehr in der "
                                     "Klassenliste (www.ini). „Datei › Konfiguration "
                                     "speichern“ trägt ihn wieder ein."),
                      false},
        StandingCase {"noLonger_sectionWithoutName",
                      kAlone,
                      "lena.de",
                      "lena.de",
                      Listing::NoLonger,
                      false,
                      {},
                      QStringLiteral("Dein Servername lena.de steht nicht mehr in der "
                                     "Klassenliste (www.ini). „Datei › Konfiguration "
                                     "speichern“ trägt ihn wieder ein."),
                      false},
        // Typed, not saved: two machines have it already, as pupils type it.
        StandingCase {"doubledWhileTyping",
                      kClass,
                      "Zoo.DE",
                      "lena.de",
                      Listing::NotYet,
                      false,
                      {"10.0.0.5", "10.0.0.9"},
                      QStringLiteral("Den Namen Zoo.DE hat schon 10.0.0.5 (Platz 3) und 10.0.0.9 "
                                     "(Platz 9): Wer Zoo.DE eingibt, kommt nicht hierher. Wähle "
                                     "einen anderen Namen."),
                      true},
        StandingCase {"doubled_seatless",
                      kClass,
                      "tiere.de",
                      "",
                      Listing::NotYet,
                      false,
                      {"10.0.0.8"},
                      QStringLiteral("Den Namen tiere.de hat schon 10.0.0.8: Wer tiere.de eingibt, "
                                     "kommt nicht hierher. Wähle einen anderen Namen."),
                      true},
        // Saved already, and another machine before this one in the file has it.
        StandingCase {"doubledAndBehind",
                      QList<RosterEntry> {{"10.0.0.5", "zoo.de", "3"}, {"10.0.0.7", "zoo.de", ""}},
                      "zoo.de",
                      "zoo.de",
                      Listing::Listed,
                      false,
                      {"10.0.0.5"},
                      QStringLiteral("Den Namen zoo.de hat schon 10.0.0.5 (Platz 3): Wer zoo.de "
                                     "eingibt, kommt zu 10.0.0.5. Wähle einen anderen Namen."),
                      false},
        // This machine first: the name leads here, and the other one is not found by it.
        StandingCase {"doubledAndFirst",
                      QList<RosterEntry> {{"10.0.0.7", "zoo.de", ""}, {"10.0.0.9", "zoo.de", "9"}},
                      "zoo.de",
                      "zoo.de",
                      Listing::Listed,
                      true,
                      {"10.0.0.9"},
                      QStringLiteral("Den Namen zoo.de hat auch 10.0.0.9 (Platz 9): Unter "
                                     "zoo.de findet die Klasse nur diesen Rechner, den anderen "
                                     "nicht."),
                      false},
        // A machine whose name is empty has no name: nobody doubles an empty one.
        StandingCase {"noName", kClass, "  ", "", Listing::NoName, false, {}, {}, false},
        // www.ini could not be read: nothing is said, the name counts as reached.
        StandingCase {
            "unknown", std::nullopt, "zoo.de", "", Listing::Unknown, true, {}, {}, false}));

// Only the first roster entry carrying the name, compared ignoring case, is reached. An empty name
// leads nowhere, and an unreadable list (nullopt) lets any name lead to the asked address.
TEST(NameLeadsTo, theFirstMachineWithTheNameIsReached)
{
    EXPECT_FALSE(www::NameLeadsTo(kClass, "zoo.de", "10.0.0.7"));
    EXPECT_TRUE(www::NameLeadsTo(kClass, "ZOO.DE", "10.0.0.5"));
    EXPECT_TRUE(www::NameLeadsTo(kClass, "lena.de", "10.0.0.7"));
    EXPECT_FALSE(www::NameLeadsTo(kClass, "Lenas Seite", "10.0.0.7"));
    EXPECT_FALSE(www::NameLeadsTo(kClass, "", "10.0.0.10"));
    EXPECT_TRUE(www::NameLeadsTo(std::nullopt, "Lenas Seite", "10.0.0.7"));
}

// The typed name is doubled while another name is saved, so the question lists both holders. Its
// lines are separated by "\r".
TEST(DoubledNameQuestion, namesTheMachinesAndWhatNeinKeeps)
{
    const NameStanding standing = JudgeServerName(kClass, "10.0.0.7", "zoo.de", "lena.de");
    EXPECT_EQ(www::DoubledNameQuestion(standing),
              QStringLiteral("Den Servernamen zoo.de hat schon 10.0.0.5 (Platz 3) und 10.0.0.9 "
                             "(Platz 9).\rZwei Rechner mit einem Namen findet die Klasse nicht "
                             "beide.\r\rSoll zoo.de trotzdem in www.ini eingetragen werden ?\r"
                             "(Nein: Platz und Seiten werden gespeichert, der Name nicht.)"));
    EXPECT_EQ(standing.listedName, "lena.de");
    EXPECT_EQ(www::NameKeptOutText(standing),
              QStringLiteral("Den Servernamen zoo.de hat schon 10.0.0.5 (Platz 3) und 10.0.0.9 "
                             "(Platz 9): Er steht nicht in www.ini."));
}

} // namespace
