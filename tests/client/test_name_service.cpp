// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "client/NameService.h"
#include "client/Target.h"
#include "settings/Settings.h"

#include "TestSupport.h"
#include "Unprivileged.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using www::NameService;
using www::Resolution;
using Kind = www::Resolution::Kind;

namespace {

const QByteArray kClassIni = "[common]\r\n"
                             "www-port=5080\r\n"
                             "Domain=common.de\r\n"
                             "[10.0.0.8]\r\n"
                             "Domain=zoo.de\r\n"
                             "Platz=3\r\n"
                             "[10.0.0.9]\r\n"
                             "Domain= \" HTTP://Tiere.de \" \r\n"
                             "[10.0.0.10]\r\n"
                             "Domain=ZOO.DE\r\n"
                             "[10.0.0.11]\r\n"
                             "Platz=ohne Namen\r\n"
                             "[10.0.0.8]\r\n"
                             "Domain=zweiter-abschnitt.de\r\n"
                             "[]\r\n"
                             "Domain=leer.de\r\n"
                             "[pc12]\r\n"
                             "Domain=rechner.de\r\n";

struct ResolveCase
{
    const char *name;
    QByteArray typed;
    Kind kind;
    QByteArray address;
    // The name as spelled in the file, not as typed: "Zoo.De/" resolves to "zoo.de".
    QByteArray resolvedName;
    // Addresses of the other machines whose name equals this one regardless of letter case.
    QList<QByteArray> alsoNamedSo;
};

void PrintTo(const ResolveCase &c, std::ostream *os)
{
    *os << c.name;
}

class Resolve : public ::testing::TestWithParam<ResolveCase>
{
protected:
    // A separate directory for each parameter instance, so one row's file never affects another.
    QTemporaryDir m_dir;
};

TEST_P(Resolve, findsTheMachine)
{
    const ResolveCase &c = GetParam();
    const QByteArray ini = QFile::encodeName(m_dir.path()) + "/www.ini";
    ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(ini), kClassIni));
    NameService names(ini);
    // Only the server part of the typed text reaches resolve. SplitTarget has already removed the
    // path and anything around the server, and the "nothing", "pathOnly" and "httpOnly" rows leave
    // no server at all.
    const Resolution r = names.resolve(www::SplitTarget(c.typed).server);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.address, c.address);
    EXPECT_EQ(r.name, c.resolvedName);
    EXPECT_EQ(r.alsoNamedSo, c.alsoNamedSo);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Resolve,
    ::testing::Values(
        ResolveCase {"nameAlone", "zoo.de", Kind::Name, "10.0.0.8", "zoo.de", {"10.0.0.10"}},
        ResolveCase {"nameWithPath", "zoo.de/tiere/affen.txt", Kind::Name, "10.0.0.8", "zoo.de",
                     {"10.0.0.10"}},
        ResolveCase {"nameInOtherCase", "Zoo.De/", Kind::Name, "10.0.0.8", "zoo.de", {"10.0.0.10"}},
        ResolveCase {"httpPrefixAnyCase", "  hTTp://zoo.de/a.txt ", Kind::Name, "10.0.0.8",
                     "zoo.de", {"10.0.0.10"}},
        ResolveCase {"domainWithQuotesBlanksAndHttp", "tiere.DE/x.txt", Kind::Name, "10.0.0.9",
                     "Tiere.de", {}},
        ResolveCase {"secondSectionOfAMachineIsTheSameMachine", "zweiter-abschnitt.de",
                     Kind::Unknown, "", "", {}},
        ResolveCase {"hostNameSection", "rechner.de", Kind::Name, "pc12", "rechner.de", {}},
        ResolveCase {"addressOfANamedMachine", "10.0.0.8/preise.txt", Kind::Address, "10.0.0.8",
                     "zoo.de", {}},
        ResolveCase {"addressOutsideTheClass", "192.168.1.1", Kind::Address, "192.168.1.1", "", {}},
        ResolveCase {"addressWithHttp", "http://10.0.0.9/", Kind::Address, "10.0.0.9", "Tiere.de",
                     {}},
        ResolveCase {"commonIsNoMachine", "common.de", Kind::Unknown, "", "", {}},
        ResolveCase {"emptySectionIsNoMachine", "leer.de", Kind::Unknown, "", "", {}},
        ResolveCase {"unknownName", "schule.de/index.txt", Kind::Unknown, "", "", {}},
        ResolveCase {"partOfAName", "zoo", Kind::Unknown, "", "", {}},
        ResolveCase {"threeParts", "10.0.0", Kind::Unknown, "", "", {}},
        ResolveCase {"partAbove255", "10.0.0.256", Kind::Unknown, "", "", {}},
        ResolveCase {"fiveParts", "10.0.0.8.1", Kind::Unknown, "", "", {}},
        ResolveCase {"nothing", "   ", Kind::NoServer, "", "", {}},
        ResolveCase {"pathOnly", "/tiere.txt", Kind::NoServer, "", "", {}},
        ResolveCase {"httpOnly", "HTTP://", Kind::NoServer, "", "", {}}));

// With no file, names are unknown, addresses still resolve and the port stays at 5080. Looking
// things up must not create the file.
TEST(NameServiceFile, missingFileKnowsAddressesOnly)
{
    QTemporaryDir dir;
    NameService names(QFile::encodeName(dir.path()) + "/www.ini");
    EXPECT_EQ(names.resolve("zoo.de").kind, Kind::Unknown);
    const Resolution byAddress = names.resolve("10.0.0.8");
    EXPECT_EQ(byAddress.kind, Kind::Address);
    EXPECT_EQ(byAddress.address, "10.0.0.8");
    EXPECT_EQ(names.fileState(), NameService::FileState::Missing);
    EXPECT_EQ(names.port(), 5080);
    EXPECT_TRUE(names.machines().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/www.ini")));
}

TEST(NameServiceFile, listsMachinesInFileOrderWithNamesAndSeats)
{
    QTemporaryDir dir;
    const QByteArray ini = QFile::encodeName(dir.path()) + "/www.ini";
    ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(ini), kClassIni));
    NameService names(ini);
    names.refresh();
    QList<QByteArray> seen;
    for (const www::ClassMachine &m : names.machines())
        seen << m.address + '=' + m.name + '@' + m.platz;
    EXPECT_EQ(seen, (QList<QByteArray> {"10.0.0.8=zoo.de@3", "10.0.0.9=Tiere.de@",
                                        "10.0.0.10=ZOO.DE@", "10.0.0.11=@ohne Namen",
                                        "pc12=rechner.de@"}));
    // Each name appears once regardless of case: "ZOO.DE" repeats "zoo.de" and is left out, as is
    // the empty name of 10.0.0.11.
    EXPECT_EQ(names.serverNames(), (QList<QByteArray> {"zoo.de", "Tiere.de", "rechner.de"}));
}

struct PortCase
{
    const char *name;
    QByteArray line;
    quint16 port;
    // The raw text of a rejected port value; it stays empty when the default comes from a missing
    // or empty entry.
    QByteArray bad;
};

void PrintTo(const PortCase &c, std::ostream *os)
{
    *os << c.name;
}

class Port : public ::testing::TestWithParam<PortCase>
{
};

TEST_P(Port, followsTheIntegerRuleWithinPortRange)
{
    const PortCase &c = GetParam();
    QTemporaryDir dir;
    const QByteArray ini = QFile::encodeName(dir.path()) + "/www.ini";
    // The ini holds only a "[common]" section with the row's single line.
    ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(ini), "[common]\r\n" + c.line + "\r\n"));
    NameService names(ini);
    names.refresh();
    EXPECT_EQ(names.port(), c.port);
    EXPECT_EQ(names.badPortValue(), c.bad);
}

// The key matches in any letter case. "0x13DA" is read as hex: 1·4096 + 3·256 + 13·16 + 10 = 5082.
// Zero, 70000 and a word fall back to 5080 and report their text.
INSTANTIATE_TEST_SUITE_P(
    Table, Port,
    ::testing::Values(PortCase {"missing", "delay=0", 5080, ""},
                      PortCase {"decimal", "www-port=5081", 5081, ""},
                      PortCase {"hexadecimal", "WWW-PORT=0x13DA", 5082, ""},
                      PortCase {"empty", "www-port=", 5080, ""},
                      PortCase {"zero", "www-port=0", 5080, "0"},
                      PortCase {"aboveRange", "www-port=70000", 5080, "70000"},
                      PortCase {"word", "www-port=fünf", 5080, "fünf"}));

class NameServiceChanges : public ::testing::Test
{
protected:
    // Aborts the test if the temporary directory could not be made, before any file is written.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_ini = QFile::encodeName(m_dir.path()) + "/www.ini";
    }
    void write(const QByteArray &bytes)
    {
        ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(m_ini), bytes));
    }
    QTemporaryDir m_dir;
    QByteArray m_ini;
};

// resolve works without an explicit refresh. After the file is replaced, the next resolve must
// already see the new section.
TEST_F(NameServiceChanges, nameSavedOnAnotherMachineIsFoundAtOnce)
{
    write("[10.0.0.8]\r\nDomain=zoo.de\r\n");
    NameService names(m_ini);
    EXPECT_EQ(names.resolve("zoo.de").kind, Kind::Name);
    EXPECT_FALSE(names.refresh()); // unchanged: not read again

    // The server saves by replacing the file.
    QString error;
    ASSERT_TRUE(www::SaveServerSettings(m_ini, "10.0.0.9", "tiere.de", "4", &error));
    const Resolution r = names.resolve("tiere.de");
    EXPECT_EQ(r.kind, Kind::Name);
    EXPECT_EQ(r.address, "10.0.0.9");
}

// Both contents have the same length, so a check on size alone would miss the change, yet the new
// address must be returned.
TEST_F(NameServiceChanges, rewriteInPlaceWithTheSameSizeIsSeen)
{
    write("[10.0.0.8]\r\nDomain=zoo.de\r\n");
    NameService names(m_ini);
    EXPECT_EQ(names.resolve("zoo.de").address, "10.0.0.8");
    write("[10.0.0.7]\r\nDomain=zoo.de\r\n");
    EXPECT_EQ(names.resolve("zoo.de").address, "10.0.0.7");
}

// After deletion every name read earlier is dropped, and the port returns to 5080.
TEST_F(NameServiceChanges, deletedFileForgetsTheNames)
{
    write("[10.0.0.8]\r\nDomain=zoo.de\r\n[common]\r\nwww-port=6000\r\n");
    NameService names(m_ini);
    EXPECT_EQ(names.resolve("zoo.de").kind, Kind::Name);
    EXPECT_EQ(names.port(), 6000);
    ASSERT_TRUE(QFile::remove(QFile::decodeName(m_ini)));
    EXPECT_EQ(names.resolve("zoo.de").kind, Kind::Unknown);
    EXPECT_EQ(names.port(), 5080);
    EXPECT_EQ(names.fileState(), NameService::FileState::Missing);
}

TEST_F(NameServiceChanges, unreadableFileIsReported)
{
    WWWTEST_NEEDS_POSIX_RIGHTS();
    write("[10.0.0.8]\r\nDomain=zoo.de\r\n");
    // Leaves only the owner's write right, so the file exists but cannot be read. The look-up must
    // then report Unreadable, not Missing.
    QFile::setPermissions(QFile::decodeName(m_ini), QFileDevice::WriteOwner);
    wwwtest::RunAsNobody({QFile::encodeName(m_dir.path())}, [&] {
        NameService names(m_ini);
        EXPECT_EQ(names.resolve("zoo.de").kind, Kind::Unknown);
        EXPECT_EQ(names.fileState(), NameService::FileState::Unreadable);
    });
}

// For a name the class does not have: the names one edit away, and the name without a
// leading "www.".
TEST(NameSuggestions, closeNamesForATypingError)
{
    QTemporaryDir dir;
    const QByteArray ini = QFile::encodeName(dir.path()) + "/www.ini";
    ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(ini),
                                   "[common]\r\n[10.0.0.8]\r\nDomain=zoo.de\r\n"
                                   "[10.0.0.9]\r\nDomain=Zoo.com\r\n[10.0.0.10]\r\n"
                                   "Domain=schule.de\r\n[10.0.0.11]\r\nDomain=ZOO.DE\r\n"));
    NameService names(ini);
    names.refresh();
    const struct
    {
        QByteArray typed;
        QList<QByteArray> suggested;
    } cases[] = {
        {"zo.de", {"zoo.de"}},      // a letter left out
        {"zooo.de", {"zoo.de"}},    // one too many
        {"zoi.de", {"zoo.de"}},     // one changed
        {"ozo.de", {"zoo.de"}},     // two swapped
        {"www.zoo.de", {"zoo.de"}}, // the web's habit
        {"http://www.schule.de", {"schule.de"}},
        {"zoo.co", {"zoo.de", "Zoo.com"}}, // another ending; the start of a name
        {"ZO.DE", {"zoo.de"}},             // letter case aside
        {"tiere.de", {}},
        {"zoo.de", {}}, // known: nothing to suggest
        {"", {}},
    };
    // The typed text is added to the failure message, so a failing row can be identified.
    for (const auto &c : cases)
        EXPECT_EQ(names.suggestionsFor(c.typed), c.suggested) << c.typed.constData();

    // "zoo.de" and "ZOO.DE" are one name given twice; the others are not.
    QList<bool> twice;
    // nameGivenTwice is true for both "zoo.de" and "ZOO.DE". "Zoo.com" differs after the dot and
    // counts as a different name.
    for (const www::ClassMachine &machine : names.machines())
        twice.append(names.nameGivenTwice(machine));
    EXPECT_EQ(twice, (QList<bool> {true, false, false, true}));
}

// Besides a typing error: a name the typed text is the start of, and a name that differs
// only after the last dot. Letter case aside, each once, in file order.
TEST(NameSuggestions, startsAndOtherEndings)
{
    QTemporaryDir dir;
    const QByteArray ini = QFile::encodeName(dir.path()) + "/www.ini";
    ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(ini),
                                   "[10.0.0.8]\r\nDomain=pferde.de\r\n"
                                   "[10.0.0.9]\r\nDomain=Pferdehof.com\r\n"
                                   "[10.0.0.10]\r\nDomain=schule.de\r\n"
                                   "[10.0.0.11]\r\nDomain=schule.berlin.de\r\n"
                                   "[10.0.0.12]\r\nDomain=de\r\n"));
    NameService names(ini);
    names.refresh();
    // Suggestions follow file order, not the rule that matched. For "schule.berlin", "schule.de"
    // (other ending) comes before "schule.berlin.de" (a start) because that is its order in the
    // file.
    const struct
    {
        QByteArray typed;
        QList<QByteArray> suggested;
    } cases[] = {
        {"pferde", {"pferde.de", "Pferdehof.com"}},           // the start of both
        {"PFERDE.", {"pferde.de"}},                           // a start, letter case aside
        {"pferde.com", {"pferde.de"}},                        // another ending
        {"pferde.d", {"pferde.de"}},                          // a start and one letter left out
        {"schule.berlin", {"schule.de", "schule.berlin.de"}}, // ending; start
        {"schule.com", {"schule.de"}},
        {"berlin.de", {}}, // the end of a name is no start
        {".de", {"de"}},   // one edit away; nothing before the dot is no ending
        {"hof.com", {}},
        {"d", {"de"}},     // one letter: the name it starts, and one edit away
        {"de", {}},        // known
        {"pferde.de", {}}, // known, although "pferde.com" would differ after the dot
    };
    for (const auto &c : cases)
        EXPECT_EQ(names.suggestionsFor(c.typed), c.suggested) << c.typed.constData();
}

// An entry of the class list opens its machine: by name where the name leads there, by
// address where it has none or shares it with another machine.
TEST(NameServiceFile, classListOpensEachMachine)
{
    QTemporaryDir dir;
    const QByteArray ini = QFile::encodeName(dir.path()) + "/www.ini";
    ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(ini), kClassIni));
    NameService names(ini);
    names.refresh();
    QList<QByteArray> opens;
    for (const www::ClassMachine &machine : names.machines())
        opens << names.targetOf(machine);
    EXPECT_EQ(opens,
              (QList<QByteArray> {"10.0.0.8", "Tiere.de", "10.0.0.10", "10.0.0.11", "rechner.de"}));
}

// What a look-up knows of a name given twice: the seats, the other machines, and for an
// address where its name leads.
TEST(NameServiceFile, namesakesOfANameGivenTwice)
{
    QTemporaryDir dir;
    const QByteArray ini = QFile::encodeName(dir.path()) + "/www.ini";
    ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(ini), kClassIni));
    NameService names(ini);
    // Reduces machine lists to their addresses so they compare directly with alsoNamedSo and
    // literal lists.
    const auto addresses = [](const QList<www::ClassMachine> &machines) {
        QList<QByteArray> list;
        for (const www::ClassMachine &m : machines)
            list << m.address;
        return list;
    };

    const Resolution byName = names.resolve("zoo.de");
    EXPECT_EQ(byName.platz, "3");
    EXPECT_EQ(addresses(byName.namesakes), byName.alsoNamedSo);

    const Resolution first = names.resolve("10.0.0.8");
    EXPECT_EQ(first.platz, "3");
    EXPECT_EQ(addresses(first.namesakes), QList<QByteArray> {"10.0.0.10"});
    EXPECT_EQ(first.nameLeadsTo, "10.0.0.8");

    const Resolution second = names.resolve("10.0.0.10");
    // An address keeps its own spelling of the shared name, even though that name leads elsewhere.
    EXPECT_EQ(second.name, "ZOO.DE");
    EXPECT_EQ(addresses(second.namesakes), QList<QByteArray> {"10.0.0.8"});
    EXPECT_EQ(second.nameLeadsTo, "10.0.0.8");

    const Resolution single = names.resolve("10.0.0.9");
    EXPECT_TRUE(single.namesakes.isEmpty());
    EXPECT_EQ(single.nameLeadsTo, "10.0.0.9");
    // A machine without a name has nowhere its name could lead.
    EXPECT_TRUE(names.resolve("10.0.0.11").nameLeadsTo.isEmpty());
}

} // namespace
