// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "classroom/ClassView.h"

#include "settings/IniFile.h"

#include "ClassDatagrams.h"
#include "TestSupport.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

using namespace www;
using Outcome = Announcement::Outcome;

namespace {

QHostAddress from(const char *address)
{
    return QHostAddress(QString::fromLatin1(address));
}

// A view on a clock the test moves; the tiles of three machines of www.ini.
class ClassViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first clock function returns m_nowMs, so tests move time by assigning to it; the
        // second gives one fixed wall-clock time that every request is stamped with, which the
        // requests test compares against.
        m_view.setClock({[this] { return m_nowMs; },
                         [] { return QDateTime(QDate(2026, 12, 14), QTime(9, 30)); }});
        // The handlers only record signals; tests then count machinesChanged() and inspect the
        // requests passed to requestSeen and requestUpdated.
        QObject::connect(&m_view, &ClassView::machinesChanged, [this] { ++m_changes; });
        QObject::connect(&m_view, &ClassView::requestSeen,
                         [this](const ClassRequest &r) { m_seen.append(r); });
        QObject::connect(&m_view, &ClassView::requestUpdated,
                         [this](const ClassRequest &r) { m_updated.append(r); });
        // Three listed machines, the third with no server name, so the duplicate cases can give it
        // a name heard later.
        m_view.setRoster(
            {{"10.0.0.7", "zoo.de", "1"}, {"10.0.0.8", "tier.de", "2"}, {"10.0.0.9", "", "3"}});
        // setRoster itself emits machinesChanged(), so the count is zeroed here and each test
        // counts only the changes it causes.
        m_changes = 0;
    }

    // Returns what receiveDatagram returns: true when the view took the datagram. The tests show
    // false for malformed, rate-limited and not-believed datagrams, and when there is no room. The
    // port only matters for the per-socket buckets on loopback.
    bool hear(const QByteArray &datagram, const char *source, quint16 port = 40000)
    {
        return m_view.receiveDatagram(datagram, from(source), port);
    }

    // A missing tile fails the current test without crashing it: the caller gets a
    // default-constructed static tile and can still read its fields.
    const MachineTile &tile(const char *address)
    {
        const MachineTile *found = m_view.machine(address);
        EXPECT_NE(found, nullptr) << address;
        static const MachineTile none;
        return found ? *found : none;
    }

    // Tiles in the order machines() holds them, which the order tests compare against whole lists.
    QByteArrayList addresses() const
    {
        QByteArrayList list;
        for (const MachineTile &t : m_view.machines())
            list.append(t.address);
        return list;
    }

    // Every tile's duplicate mark as a count over all tiles gives it, and the index finds
    // every tile by its address.
    void expectConsistent() const
    {
        QHash<QByteArray, int> count;
        for (const MachineTile &t : m_view.machines()) {
            if (!ServerNameKey(t.serverName()).isEmpty())
                ++count[ServerNameKey(t.serverName())];
        }
        for (const MachineTile &t : m_view.machines()) {
            const QByteArray key = ServerNameKey(t.serverName());
            EXPECT_EQ(t.duplicateName, !key.isEmpty() && count.value(key) > 1)
                << t.address.toStdString();
            // Comparing pointers checks that the index returns the very element in machines(), not
            // an equal copy.
            EXPECT_EQ(m_view.machine(t.address), &t) << t.address.toStdString();
        }
    }

    // Milliseconds of the test clock; a test moves it forward by adding to it or by setting it
    // from a saved start.
    qint64 m_nowMs = 100000;
    ClassView m_view;
    int m_changes = 0;
    // Each request announced through requestSeen, kept in order; the flood test disconnects this
    // so the list cannot grow without bound.
    QList<ClassRequest> m_seen;
    QList<ClassRequest> m_updated;
};

// ---------------------------------------------------------------------------------------
// Online and offline

TEST_F(ClassViewTest, rosterTilesComeFirstAndStartOffline)
{
    // A machine not in the roster is heard after the roster was set, so it is placed after every
    // listed tile.
    hear(PresenceDatagram("10.0.0.50", "gast.de"), "10.0.0.50");
    EXPECT_EQ(addresses(), QByteArrayList({"10.0.0.7", "10.0.0.8", "10.0.0.9", "10.0.0.50"}));
    EXPECT_TRUE(tile("10.0.0.7").listed);
    EXPECT_FALSE(tile("10.0.0.7").online);
    EXPECT_EQ(tile("10.0.0.7").serverName(), "zoo.de");
    EXPECT_EQ(tile("10.0.0.7").seat(), "1");
    EXPECT_FALSE(tile("10.0.0.50").listed);
    EXPECT_TRUE(tile("10.0.0.50").online);
}

// A tile is online for six seconds after the last datagram believed of it, both kinds
// counting; each flip is one machinesChanged().
TEST_F(ClassViewTest, onlineForSixSecondsAfterTheLastDatagram)
{
    // The rows run in order, and each row relies on the clock and state left by the rows before
    // it. A presence at 0 keeps the tile online through 6000 and offline at 6001, so the window
    // ends strictly after six seconds. The request at 9000 counts as a sign of life, keeping the
    // tile online through 15000. The presence at 20500 changes nothing visible but moves the end
    // of the window to 26500.
    struct Step
    {
        qint64 atMs;      // relative to the start
        const char *hear; // "presence", "request" or nothing
        bool online;
        int changes; // machinesChanged() so far
    };
    const Step steps[] = {
        {0, nullptr, false, 0},       {0, "presence", true, 1},
        {6000, nullptr, true, 1},     {6001, nullptr, false, 2},
        {9000, "request", true, 3},   {15000, nullptr, true, 3},
        {15001, nullptr, false, 4},   {20000, "presence", true, 5},
        {20500, "presence", true, 5}, // the same again shows nothing new
        {26500, nullptr, true, 5},    {26501, nullptr, false, 6},
    };
    const qint64 start = m_nowMs;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.atMs);
        // Steps are offsets from the starting clock value, not from the previous step.
        m_nowMs = start + step.atMs;
        if (step.hear && std::string_view(step.hear) == "presence") {
            EXPECT_TRUE(hear(PresenceDatagram("10.0.0.7", "zoo.de"), "10.0.0.7"));
        } else if (step.hear) {
            EXPECT_TRUE(hear(RequestDatagram("10.0.0.7", "10.0.0.8", "zoo.de/"), "10.0.0.7"));
        }
        // updateOnline() runs after every step, so a tile going offline is only seen when the
        // clock is checked.
        m_view.updateOnline();
        EXPECT_EQ(m_view.isOnline("10.0.0.7"), step.online);
        EXPECT_EQ(tile("10.0.0.7").online, step.online);
        EXPECT_EQ(m_changes, step.changes);
    }
    // The client of the request never sent anything itself, so asking alone must not put it
    // online.
    EXPECT_FALSE(m_view.isOnline("10.0.0.8")) << "a client is not online by asking";
}

// ---------------------------------------------------------------------------------------
// Names given twice

struct DuplicateCase
{
    const char *name;
    // Presences, in order: address and server name; all from their own address.
    QList<std::pair<QByteArray, QByteArray>> presences;
    // Expected marks in machines() order, because the test collects them in that order.
    QByteArrayList marked; // the tiles marked at the end
};

// Lets gtest name each parameter by its case name in failure output instead of printing raw bytes.
void PrintTo(const DuplicateCase &c, std::ostream *os)
{
    *os << c.name;
}

class DuplicateNames : public ClassViewTest, public ::testing::WithParamInterface<DuplicateCase>
{
};

// Every presence comes from the address it claims, so each one is believed and only the naming
// rules decide the marks.
TEST_P(DuplicateNames, markEveryTileConcerned)
{
    // www.ini: 10.0.0.7 zoo.de, 10.0.0.8 tier.de, 10.0.0.9 without a name.
    for (const auto &[address, name] : GetParam().presences)
        hear(PresenceDatagram(address, name), address.constData());
    QByteArrayList marked;
    for (const MachineTile &t : m_view.machines()) {
        if (t.duplicateName)
            marked.append(t.address);
    }
    EXPECT_EQ(marked, GetParam().marked);
    expectConsistent();
}

// threeThenOneRenames: after two presences, three tiles share the zoo key; the third tile's rename
// leaves two, so those two stay marked and the renamed one is cleared. heardNameReplacesListedOne:
// the first machine's heard name replaces its listed name, so the later zoo.de claim meets nobody.
// Blank or empty names never count.
INSTANTIATE_TEST_SUITE_P(
    Cases, DuplicateNames,
    ::testing::Values(
        DuplicateCase {"noneInTheFile", {}, {}},
        DuplicateCase {
            "heardNameMeetsListedName", {{"10.0.0.9", "zoo.de"}}, {"10.0.0.7", "10.0.0.9"}},
        DuplicateCase {
            "comparedAsTyped", {{"10.0.0.9", " HTTP://Zoo.DE "}}, {"10.0.0.7", "10.0.0.9"}},
        DuplicateCase {
            "heardNameReplacesListedOne", {{"10.0.0.7", "neu.de"}, {"10.0.0.9", "zoo.de"}}, {}},
        DuplicateCase {
            "unlistedMachineTakesAName", {{"10.0.0.50", "tier.de"}}, {"10.0.0.8", "10.0.0.50"}},
        DuplicateCase {"threeThenOneRenames",
                       {{"10.0.0.9", "zoo.de"}, {"10.0.0.50", "zoo.de"}, {"10.0.0.9", "anders.de"}},
                       {"10.0.0.7", "10.0.0.50"}},
        DuplicateCase {"pairRenamesApart", {{"10.0.0.9", "zoo.de"}, {"10.0.0.9", "z.de"}}, {}},
        DuplicateCase {"emptyNamesAreNoDuplicates",
                       {{"10.0.0.7", ""}, {"10.0.0.8", "  "}, {"10.0.0.50", ""}},
                       {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The roster alone marks two listed names that differ only in case, and that replacement of the
// roster is exactly one machinesChanged().
TEST_F(ClassViewTest, twoListedMachinesWithOneNameAreMarkedFromTheFileAlone)
{
    m_view.setRoster(
        {{"10.0.0.7", "zoo.de", "1"}, {"10.0.0.8", "Zoo.de", "2"}, {"10.0.0.9", "x", ""}});
    EXPECT_TRUE(tile("10.0.0.7").duplicateName);
    EXPECT_TRUE(tile("10.0.0.8").duplicateName);
    EXPECT_FALSE(tile("10.0.0.9").duplicateName);
    EXPECT_EQ(m_changes, 1);
}

// ---------------------------------------------------------------------------------------
// Conflicts and the loopback exception

TEST_F(ClassViewTest, datagramClaimingAnotherAddressIsAConflictAndNotBelieved)
{
    // Both kinds of datagram claim an address other than their source; each is refused and counted
    // once as not believed.
    EXPECT_FALSE(hear(PresenceDatagram("10.0.0.7", "boese.de"), "10.0.0.66"));
    EXPECT_FALSE(hear(RequestDatagram("10.0.0.7", "10.0.0.8", "zoo.de/"), "10.0.0.66"));
    // The claimed tile keeps its listed name, stays offline and unannounced, and serves nothing.
    // It only gains the conflict mark and the sender's address. The sender gets an unlisted,
    // offline tile that records what it claimed.
    const MachineTile &claimed = tile("10.0.0.7");
    EXPECT_FALSE(claimed.online);
    EXPECT_FALSE(claimed.announced);
    EXPECT_EQ(claimed.serverName(), "zoo.de");
    EXPECT_EQ(claimed.pagesServed, 0u);
    EXPECT_TRUE(claimed.conflict);
    EXPECT_EQ(claimed.claimedBy, "10.0.0.66");
    const MachineTile &sender = tile("10.0.0.66");
    EXPECT_FALSE(sender.listed);
    EXPECT_FALSE(sender.online);
    EXPECT_TRUE(sender.conflict);
    EXPECT_EQ(sender.claimedAddress, "10.0.0.7");
    EXPECT_TRUE(m_view.requests().isEmpty());
    EXPECT_TRUE(m_seen.isEmpty());
    EXPECT_EQ(m_view.counters().notBelieved, 2u);
    EXPECT_EQ(m_view.counters().taken, 0u);

    // A false claim about an address nobody lists makes no tile for it.
    hear(PresenceDatagram("10.9.9.9", "x"), "10.0.0.66");
    // A claim about an address no tile holds makes no tile for it; the sender's claimedAddress
    // follows its latest claim.
    EXPECT_EQ(m_view.machine("10.9.9.9"), nullptr);
    EXPECT_EQ(tile("10.0.0.66").claimedAddress, "10.9.9.9");

    // The mark goes six seconds after the last such datagram.
    m_nowMs += 6001;
    // Conflict marks end on the same six-second rule as being online, checked when updateOnline()
    // runs.
    m_view.updateOnline();
    EXPECT_FALSE(tile("10.0.0.7").conflict);
    EXPECT_FALSE(tile("10.0.0.66").conflict);
}

struct SourceCase
{
    const char *name;
    const char *source;
    bool believed;
};

void PrintTo(const SourceCase &c, std::ostream *os)
{
    *os << c.name;
}

class Sources : public ClassViewTest, public ::testing::WithParamInterface<SourceCase>
{
};

// 10.0.0.7 claimed by datagrams from these sources.
TEST_P(Sources, loopbackIsBelievedWhateverItClaims)
{
    const SourceCase &c = GetParam();
    EXPECT_EQ(hear(PresenceDatagram("10.0.0.7", "neu.de"), c.source), c.believed);
    EXPECT_EQ(m_view.isOnline("10.0.0.7"), c.believed);
    EXPECT_EQ(tile("10.0.0.7").serverName(), c.believed ? "neu.de" : "zoo.de");
    EXPECT_EQ(tile("10.0.0.7").conflict, !c.believed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Sources,
    ::testing::Values(SourceCase {"itself", "10.0.0.7", true},
                      SourceCase {"itselfIPv4Mapped", "::ffff:10.0.0.7", true},
                      SourceCase {"loopback", "127.0.0.1", true},
                      SourceCase {"otherLoopbackAddress", "127.45.6.7", true},
                      SourceCase {"loopbackIPv6", "::1", true},
                      SourceCase {"loopbackIPv4Mapped", "::ffff:127.0.0.1", true},
                      SourceCase {"anotherMachine", "10.0.0.8", false},
                      SourceCase {"looksLikeLoopback", "128.0.0.1", false},
                      SourceCase {"sameDigitsOtherAddress", "10.0.0.70", false}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Requests

TEST_F(ClassViewTest, requestsAreListedCountedAndAClientOutsideTheClassGetsATile)
{
    // Each request comes from the server it names, so it is believed; the client is just a field
    // of the datagram.
    ASSERT_TRUE(hear(RequestDatagram("10.0.0.7", "10.0.0.8", "zoo.de/tiere.txt"), "10.0.0.7"));
    // Ten milliseconds between the first two requests, which the atMs comparison below checks.
    m_nowMs += 10;
    ASSERT_TRUE(hear(RequestDatagram("10.0.0.7", "192.168.5.5", "zoo.de/x.txt", Outcome::NotFound),
                     "10.0.0.7"));
    // An error answer with an empty target is still a request and is still listed.
    ASSERT_TRUE(hear(RequestDatagram("10.0.0.8", "192.168.5.5", "", Outcome::Error), "10.0.0.8"));

    // Requests are kept oldest first, so front() is the first one heard.
    ASSERT_EQ(m_view.requests().size(), 3);
    const ClassRequest &first = m_view.requests().front();
    EXPECT_EQ(first.client, "10.0.0.8");
    EXPECT_EQ(first.server, "10.0.0.7");
    EXPECT_EQ(first.target, "zoo.de/tiere.txt");
    EXPECT_EQ(first.outcome, Outcome::Page);
    EXPECT_EQ(first.time, QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    EXPECT_EQ(m_view.requests()[1].outcome, Outcome::NotFound);
    EXPECT_EQ(m_view.requests()[1].atMs, first.atMs + 10);
    ASSERT_EQ(m_seen.size(), 3);
    EXPECT_EQ(m_seen[2].target, "");
    EXPECT_EQ(m_seen[2].outcome, Outcome::Error);

    // Each outcome adds to its own counter on the server's tile, and each request adds one to
    // requestsMade on the client's tile.
    EXPECT_EQ(tile("10.0.0.7").pagesServed, 1u);
    EXPECT_EQ(tile("10.0.0.7").notFoundServed, 1u);
    EXPECT_EQ(tile("10.0.0.8").errorsServed, 1u);
    EXPECT_EQ(tile("10.0.0.8").requestsMade, 1u);
    // A client outside the roster gets a tile that is unlisted and offline, placed after the tiles
    // already there.
    const MachineTile &outsider = tile("192.168.5.5");
    EXPECT_FALSE(outsider.listed);
    EXPECT_FALSE(outsider.online);
    EXPECT_EQ(outsider.requestsMade, 2u);
    EXPECT_EQ(addresses().back(), "192.168.5.5");

    // A new lesson forgets the requests, their counts, and the tiles that only they
    // made; a machine that announced itself stays, listed or not.
    ASSERT_TRUE(hear(PresenceDatagram("10.0.0.60", "gast.de"), "10.0.0.60"));
    // Clearing keeps tiles made by presences, listed or not, but drops tiles that exist only
    // because of requests.
    m_view.clearRequests();
    EXPECT_TRUE(m_view.requests().isEmpty());
    EXPECT_EQ(tile("10.0.0.7").pagesServed, 0u);
    EXPECT_EQ(tile("10.0.0.8").requestsMade, 0u);
    EXPECT_EQ(m_view.machine("192.168.5.5"), nullptr);
    EXPECT_EQ(addresses(), QByteArrayList({"10.0.0.7", "10.0.0.8", "10.0.0.9", "10.0.0.60"}));
    EXPECT_TRUE(m_view.isOnline("10.0.0.60"));
}

// A request heard arriving is listed at once, waiting; the answer with its server and
// number settles that entry instead of making another, and is counted on the server's
// tile; the client asked once. Numbers pair only within one server.
TEST_F(ClassViewTest, arrivalWaitsAndItsAnswerSettlesIt)
{
    // An arrival names the server, client, target, request number 5 and a wait of 1000 ms; it is
    // listed at once as waiting.
    ASSERT_TRUE(hear(ArrivalDatagram("10.0.0.7", "10.0.0.9", "zoo.de/a.txt", 5, 1000), "10.0.0.7"));
    ASSERT_EQ(m_view.requests().size(), 1);
    const ClassRequest waiting = m_view.requests().front();
    EXPECT_TRUE(waiting.waiting);
    EXPECT_FALSE(waiting.isSettled());
    EXPECT_EQ(waiting.number, 5u);
    EXPECT_EQ(waiting.waitMs, 1000);
    ASSERT_EQ(m_seen.size(), 1);
    EXPECT_TRUE(m_seen[0].waiting);
    EXPECT_EQ(tile("10.0.0.9").requestsMade, 1u);
    EXPECT_EQ(tile("10.0.0.7").pagesServed + tile("10.0.0.7").notFoundServed, 0u);
    EXPECT_TRUE(tile("10.0.0.7").online) << "an arrival is a sign of life";

    // Another server's request 5, answered alone, is a request of its own.
    ASSERT_TRUE(
        hear(RequestDatagram("10.0.0.8", "10.0.0.9", "tier.de", Outcome::Page, 5), "10.0.0.8"));
    // Number 5 from a different server does not settle the waiting entry, because numbers are
    // paired only within one server. It becomes a second entry, and requestUpdated stays silent.
    ASSERT_EQ(m_view.requests().size(), 2);
    EXPECT_TRUE(m_updated.isEmpty());

    // The matching answer 1100 ms later updates the entry in place. It keeps its original atMs and
    // takes the current time as settledAtMs, and emits requestUpdated once but no new requestSeen.
    // The client's count stays at two, one for each request, because the answer does not count
    // again.
    m_nowMs += 1100;
    ASSERT_TRUE(hear(RequestDatagram("10.0.0.7", "10.0.0.9", "zoo.de/a.txt", Outcome::NotFound, 5),
                     "10.0.0.7"));
    ASSERT_EQ(m_view.requests().size(), 2);
    const ClassRequest settled = m_view.requests().front();
    EXPECT_FALSE(settled.waiting);
    EXPECT_FALSE(settled.noAnswer);
    EXPECT_EQ(settled.outcome, Outcome::NotFound);
    EXPECT_EQ(settled.atMs, waiting.atMs);
    EXPECT_EQ(settled.settledAtMs(), m_nowMs);
    ASSERT_EQ(m_updated.size(), 1);
    EXPECT_EQ(m_updated[0].number, 5u);
    EXPECT_EQ(m_updated[0].server, "10.0.0.7");
    EXPECT_EQ(m_seen.size(), 2);
    EXPECT_EQ(tile("10.0.0.7").notFoundServed, 1u);
    EXPECT_EQ(tile("10.0.0.9").requestsMade, 2u) << "once for each of the two requests";

    // The same number again, once answered, is no longer open: a request of its own.
    ASSERT_TRUE(hear(RequestDatagram("10.0.0.7", "10.0.0.9", "zoo.de/a.txt", Outcome::Page, 5),
                     "10.0.0.7"));
    // Once an entry is settled, the same server and number make a new entry instead of updating
    // the old one.
    EXPECT_EQ(m_view.requests().size(), 3);
    EXPECT_EQ(m_updated.size(), 1);
}

// An answer that does not come within the server's wait and AnswerGraceMs is given up; one
// heard later still settles the entry. An absurd wait counts as MaxWaitMs.
TEST_F(ClassViewTest, overdueAnswerIsGivenUpAndALateOneStillSettles)
{
    ASSERT_TRUE(hear(ArrivalDatagram("10.0.0.7", "10.0.0.9", "zoo.de", 7, 2000), "10.0.0.7"));
    ASSERT_TRUE(hear(ArrivalDatagram("10.0.0.7", "10.0.0.9", "zoo.de/lang.txt", 8,
                                     std::numeric_limits<quint64>::max()),
                     "10.0.0.7"));
    // A wait of the largest quint64 is stored as MaxWaitMs.
    EXPECT_EQ(m_view.requests()[1].waitMs, ClassView::MaxWaitMs);

    // At exactly wait plus AnswerGraceMs nothing is given up; one millisecond later it is, so the
    // deadline is strict. The second entry, clamped to MaxWaitMs, is still waiting at that point.
    m_nowMs += 2000 + ClassView::AnswerGraceMs;
    m_view.updateOnline();
    EXPECT_TRUE(m_updated.isEmpty());
    m_nowMs += 1;
    m_view.updateOnline();
    ASSERT_EQ(m_updated.size(), 1);
    EXPECT_TRUE(m_updated[0].noAnswer);
    EXPECT_TRUE(m_updated[0].isSettled());
    EXPECT_EQ(m_updated[0].settledAtMs(), m_nowMs);
    EXPECT_TRUE(m_view.requests()[1].waiting);
    // A further updateOnline() does not give up the same entry a second time.
    m_view.updateOnline();
    EXPECT_EQ(m_updated.size(), 1) << "given up once";

    // The late answer still pairs with number 7. It clears noAnswer, sets the outcome, counts a
    // page on the server's tile and adds no entry.
    ASSERT_TRUE(
        hear(RequestDatagram("10.0.0.7", "10.0.0.9", "zoo.de", Outcome::Page, 7), "10.0.0.7"));
    ASSERT_EQ(m_updated.size(), 2);
    EXPECT_FALSE(m_updated[1].noAnswer);
    EXPECT_EQ(m_updated[1].outcome, Outcome::Page);
    EXPECT_EQ(m_view.requests().size(), 2);
    EXPECT_EQ(tile("10.0.0.7").pagesServed, 1u);
}

// Which running servers answer by a name that their section of www.ini does not give.
TEST(NameMissingFromIni, aRunningServerWhoseNameItsSectionDoesNotGive)
{
    // Missing is true only for a tile that is online and announced with a non-empty heard name,
    // and that has no section, a section without a name, or a listed name whose key differs. A
    // tile that is offline, was never heard or runs without a name is never missing.
    const struct
    {
        const char *name;
        bool listed;
        QByteArray listedName;
        bool announced;
        QByteArray heardName;
        bool online;
        bool missing;
    } cases[] = {
        {"same name", true, "zoo.de", true, "zoo.de", true, false},
        {"same name as the class types it", true, "Zoo.DE", true, " http://zoo.de ", true, false},
        {"no section (after a new lesson)", false, "", true, "zoo.de", true, true},
        {"section without a name", true, "", true, "zoo.de", true, true},
        {"renamed, not saved yet", true, "zoo.de", true, "tierpark.de", true, true},
        {"offline", false, "", true, "zoo.de", false, false},
        {"never heard", true, "zoo.de", false, "", false, false},
        {"running without a name", true, "zoo.de", true, "", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The tile is built directly, without a view, so only nameMissingFromIni() decides the
        // result.
        MachineTile tile;
        tile.address = "10.0.0.7";
        tile.listed = c.listed;
        tile.listedName = c.listedName;
        tile.announced = c.announced;
        tile.heardName = c.heardName;
        tile.online = c.online;
        EXPECT_EQ(tile.nameMissingFromIni(), c.missing);
    }
}

TEST_F(ClassViewTest, requestListKeepsTheLastOnes)
{
    // MaxRequests + 50 requests are sent one second apart. The list drops the oldest 50, so it
    // runs from zoo.de/50 to zoo.de/249, which makes MaxRequests 200 here. pagesServed still
    // counts all of them.
    for (int i = 0; i < ClassView::MaxRequests + 50; ++i) {
        m_nowMs += 1000; // stays within the sender's rate
        hear(RequestDatagram("10.0.0.7", "10.0.0.8", "zoo.de/" + QByteArray::number(i)),
             "10.0.0.7");
    }
    ASSERT_EQ(m_view.requests().size(), ClassView::MaxRequests);
    EXPECT_EQ(m_view.requests().front().target, "zoo.de/50");
    EXPECT_EQ(m_view.requests().back().target, "zoo.de/249");
    EXPECT_EQ(tile("10.0.0.7").pagesServed, quint64(ClassView::MaxRequests + 50));
}

// ---------------------------------------------------------------------------------------
// The file and the roster

TEST_F(ClassViewTest, rosterChangeKeepsWhatWasHeard)
{
    // The fourth argument sets the tile's answered count, which must survive the change of roster.
    hear(PresenceDatagram("10.0.0.7", "live.de", "9", 4), "10.0.0.7");
    hear(PresenceDatagram("10.0.0.50", "gast.de"), "10.0.0.50");
    // Listed tiles follow the new roster's order and heard unlisted tiles follow after them. The
    // second machine was never heard, so it goes.
    m_view.setRoster({{"10.0.0.50", "gast-ini.de", "5"}, {"10.0.0.9", "neun.de", "3"}});
    // 10.0.0.8 was never heard and is gone; 10.0.0.7 was heard and stays unlisted.
    EXPECT_EQ(addresses(), QByteArrayList({"10.0.0.50", "10.0.0.9", "10.0.0.7"}));
    EXPECT_TRUE(tile("10.0.0.50").listed);
    EXPECT_EQ(tile("10.0.0.50").listedName, "gast-ini.de");
    // A listed tile keeps its listedName from the file, but serverName() prefers the name it
    // announced.
    EXPECT_EQ(tile("10.0.0.50").serverName(), "gast.de") << "what it announced wins";
    EXPECT_TRUE(tile("10.0.0.50").online);
    EXPECT_FALSE(tile("10.0.0.7").listed);
    EXPECT_EQ(tile("10.0.0.7").serverName(), "live.de");
    EXPECT_EQ(tile("10.0.0.7").answered, 4u);
    EXPECT_TRUE(tile("10.0.0.7").online);
    expectConsistent();
}

TEST(ReadClassRoster, sectionsOtherThanCommonInFileOrder)
{
    // The file is never read from disk; setContents supplies the bytes, and a missing file only
    // matters for the path-based overload below.
    IniFile ini("/nonexistent/www.ini");
    ini.setContents("; Klasse 8b\r\n[common]\r\nwww-port=5080\r\n[10.0.0.8]\r\nDomain=tier.de\r\n"
                    "Platz=2\r\n[ 10.0.0.7 ]\r\nDomain=\"zoo.de\"\r\n[COMMON]\r\ndelay=1\r\n"
                    "[]\r\nDomain=leer\r\n[10.0.0.9]\r\n");
    // Sections named common in any case and the empty section are skipped. Spaces inside the
    // brackets and quotes around values are removed, Platz becomes the seat, and a section without
    // keys gives empty fields.
    const QList<RosterEntry> roster = ReadClassRoster(ini);
    ASSERT_EQ(roster.size(), 3);
    EXPECT_EQ(roster[0], (RosterEntry {"10.0.0.8", "tier.de", "2"}));
    EXPECT_EQ(roster[1], (RosterEntry {"10.0.0.7", "zoo.de", ""}));
    EXPECT_EQ(roster[2], (RosterEntry {"10.0.0.9", "", ""}));
    EXPECT_TRUE(ReadClassRoster(QByteArray("/nonexistent/www.ini")).isEmpty());
}

// ---------------------------------------------------------------------------------------
// Hostile senders and bounds

TEST_F(ClassViewTest, malformedDatagramsChangeNothing)
{
    // Three malformed forms: a bare header, a valid presence padded with 600 extra bytes, and
    // nothing at all. Each is counted as malformed, and none puts the tile online or emits a
    // change.
    EXPECT_FALSE(hear("WWW-KLASSE 2 DA\r\nAdresse: 10.0.0.7\r\n", "10.0.0.7"));
    EXPECT_FALSE(hear(PresenceDatagram("10.0.0.7", "x") + QByteArray(600, 'x'), "10.0.0.7"));
    EXPECT_FALSE(hear(QByteArray(), "10.0.0.7"));
    EXPECT_EQ(m_view.counters().malformed, 3u);
    EXPECT_FALSE(m_view.isOnline("10.0.0.7"));
    EXPECT_EQ(m_changes, 0);
}

TEST_F(ClassViewTest, floodFromOneSenderIsRateLimitedOthersStillHeard)
{
    // With the clock standing still, one sender gets exactly SenderBurst datagrams taken, and the
    // rest are counted as rate-limited. A different sender is unaffected.
    int taken = 0;
    for (int i = 0; i < 1000; ++i)
        taken += hear(RequestDatagram("10.0.0.7", "10.0.0.8", "zoo.de/"), "10.0.0.7");
    EXPECT_EQ(taken, ClassView::SenderBurst);
    EXPECT_EQ(m_view.counters().rateLimited, 1000u - ClassView::SenderBurst);
    EXPECT_TRUE(hear(PresenceDatagram("10.0.0.8", "tier.de"), "10.0.0.8"));

    // A second later the bucket holds SenderRatePerSecond again.
    m_nowMs += 1000;
    // One second later exactly SenderRatePerSecond more are taken from the same source.
    taken = 0;
    for (int i = 0; i < 1000; ++i)
        taken += hear(PresenceDatagram("10.0.0.7", "zoo.de"), "10.0.0.7");
    EXPECT_EQ(taken, ClassView::SenderRatePerSecond);

    // On loopback every sending socket (port) has a bucket of its own.
    taken = 0;
    // From loopback, each of ten ports has its own full burst, and the claim is believed because
    // the source is loopback. Port 40000 is then empty.
    for (quint16 port = 40000; port < 40010; ++port) {
        for (int i = 0; i < ClassView::SenderBurst; ++i)
            taken += hear(PresenceDatagram("10.0.0.9", ""), "127.0.0.1", port);
    }
    EXPECT_EQ(taken, 10 * ClassView::SenderBurst);
    EXPECT_FALSE(hear(PresenceDatagram("10.0.0.9", ""), "127.0.0.1", 40000));
}

// 100,000 datagrams from 5,000 sources: believed presences with names (many taken
// twice), requests with clients from everywhere, false claims and malformed ones. The
// tiles, requests and senders stay within their bounds, the listed machines stay, the
// duplicate marks and the index stay right, and a machine of the class is still heard.
TEST_F(ClassViewTest, floodFromManySourcesStaysBounded)
{
    // Thirty listed machines, none of which sends during the flood, so all of them must keep their
    // tiles.
    QList<RosterEntry> roster;
    for (int i = 1; i <= 30; ++i)
        roster.append(
            {"10.0.0." + QByteArray::number(i), "pc" + QByteArray::number(i) + ".de", ""});
    m_view.setRoster(roster);
    // The fixture keeps every request seen; the view must not need that.
    QObject::disconnect(&m_view, &ClassView::requestSeen, nullptr, nullptr);

    // A fixed seed makes every run send the same flood.
    QRandomGenerator random(7);
    // Resident memory is only printed, never asserted.
    const qint64 rssBefore = wwwtest::residentKiB();
    for (int i = 0; i < 100000; ++i) {
        // The clock moves 1 ms per 100 datagrams, 1000 ms in all; sources are spread over 20 × 250
        // = 5,000 addresses.
        if (i % 100 == 0)
            ++m_nowMs;
        const QByteArray source = "10.1." + QByteArray::number(random.bounded(20)) + '.'
                                  + QByteArray::number(random.bounded(250));
        QByteArray datagram;
        // Two of five choices are presences with one of 300 names, so names repeat and duplicates
        // form. Others are requests to random clients, false claims on listed addresses, and up to
        // 599 random bytes of a single value.
        switch (random.bounded(5)) {
        case 0:
        case 1:
            datagram =
                PresenceDatagram(source, "name" + QByteArray::number(random.bounded(300)) + ".de",
                                 QByteArray(200, 's'));
            break;
        case 2:
            datagram = RequestDatagram(source,
                                       "172.16." + QByteArray::number(random.bounded(256)) + '.'
                                           + QByteArray::number(random.bounded(256)),
                                       QByteArray(300, 't'));
            break;
        case 3:
            datagram = PresenceDatagram("10.0.0." + QByteArray::number(random.bounded(30) + 1),
                                        "falsch.de");
            break;
        default:
            datagram = QByteArray(random.bounded(600), char(random.bounded(256)));
            break;
        }
        m_view.receiveDatagram(datagram, from(source.constData()), 40000);
        // The bound is checked after every single datagram, not only at the end.
        ASSERT_LE(m_view.machines().size(), ClassView::MaxMachines);
    }
    EXPECT_LE(m_view.requests().size(), ClassView::MaxRequests);
    EXPECT_LE(m_view.trackedSenders(), ClassView::MaxSenders);
    // The flood fills the table exactly, while every listed machine keeps its tile.
    EXPECT_EQ(m_view.machines().size(), ClassView::MaxMachines);
    for (int i = 1; i <= 30; ++i)
        EXPECT_TRUE(tile(("10.0.0." + QByteArray::number(i)).constData()).listed);
    const ClassView::Counters counters = m_view.counters();
    // Each datagram lands in exactly one counter, so together they add up to the 100,000 sent.
    EXPECT_EQ(counters.taken + counters.malformed + counters.rateLimited + counters.notBelieved
                  + counters.noRoom,
              100000u);
    EXPECT_GT(counters.taken, 50000u);
    EXPECT_GT(counters.notBelieved, 15000u);
    expectConsistent();

    // A listed machine that sent nothing during the flood has a full bucket and room, so it is
    // still heard.
    EXPECT_TRUE(hear(PresenceDatagram("10.0.0.5", "pc5.de"), "10.0.0.5"));
    EXPECT_TRUE(m_view.isOnline("10.0.0.5"));
    const qint64 rssAfter = wwwtest::residentKiB();
    // The numbers are printed only when both readings succeeded.
    if (rssBefore > 0 && rssAfter > 0)
        std::printf("flood of 100,000 datagrams: resident memory %lld KiB before, %lld KiB after\n",
                    static_cast<long long>(rssBefore), static_cast<long long>(rssAfter));
}

// When every tile is a machine of the class there is no room for a stranger; nothing of
// the class gives way.
TEST_F(ClassViewTest, listedMachinesNeverGiveWay)
{
    QList<RosterEntry> roster;
    // Addresses come from i / 250 and i % 250; for example i = 251 gives third octet 1 and fourth
    // octet 1.
    for (int i = 0; i < ClassView::MaxMachines + 10; ++i)
        roster.append(
            {"10.2." + QByteArray::number(i / 250) + '.' + QByteArray::number(i % 250), "", ""});
    m_view.setRoster(roster);
    // The roster itself is cut at MaxMachines, so ten entries get no tile.
    EXPECT_EQ(m_view.machines().size(), ClassView::MaxMachines);
    // An unlisted sender finds no room: the datagram is refused, counted once as noRoom, and no
    // tile is made.
    EXPECT_FALSE(hear(PresenceDatagram("10.9.0.1", "fremd.de"), "10.9.0.1"));
    EXPECT_EQ(m_view.counters().noRoom, 1u);
    EXPECT_EQ(m_view.machine("10.9.0.1"), nullptr);
    // A machine that did get a listed tile is still heard when the table is full.
    EXPECT_TRUE(hear(PresenceDatagram("10.2.0.0", "erster.de"), "10.2.0.0"));
}

} // namespace
