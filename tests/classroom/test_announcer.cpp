// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// Where announcements go, as a table over made-up interfaces, and sending for real on
// loopback only: every server address used here is 127.0.0.1 (held by lo) or one that no
// interface of the machine holds, which sends to 127.255.255.255.

#include "classroom/Announcer.h"
#include "classroom/ClassListener.h"
#include "classroom/ClassView.h"

#include "TestSupport.h"

#include <QNetworkInterface>

#include <gtest/gtest.h>

#include <ostream>

using namespace www;
using Flag = QNetworkInterface::InterfaceFlag;
using Outcome = Announcement::Outcome;

namespace {

// A null text gives a null QHostAddress, so entry() can pass nullptr for a broadcast address the
// interface does not report, or for a netmask.
QHostAddress ip(const char *text)
{
    return text ? QHostAddress(QString::fromLatin1(text)) : QHostAddress();
}

// The flags of an ordinary working interface. The route cases drop IsUp (interfaceDown) or
// CanBroadcast (pointToPoint) to show that such an interface is not used, and the announcer falls
// back to loopback.
const QNetworkInterface::InterfaceFlags kEthernet =
    QNetworkInterface::InterfaceFlags(Flag::IsUp) | Flag::IsRunning | Flag::CanBroadcast;
const QNetworkInterface::InterfaceFlags kLoopback =
    QNetworkInterface::InterfaceFlags(Flag::IsUp) | Flag::IsRunning | Flag::IsLoopBack;

// Arguments come in InterfaceEntry's order: address, netmask, broadcast, flags. The flags default
// to an ordinary broadcasting interface.
InterfaceEntry entry(const char *address, const char *netmask, const char *broadcast,
                     QNetworkInterface::InterfaceFlags flags = kEthernet)
{
    return {ip(address), ip(netmask), ip(broadcast), flags};
}

// ---------------------------------------------------------------------------------------
// The route, as a pure function

struct RouteCase
{
    const char *name;
    QByteArray localAddress;
    QList<InterfaceEntry> entries;
    const char *destination; // null: the loopback route
    // Expected true in every case without a destination, and also in the two loopback cases, which
    // do have a destination.
    bool loopbackOnly;
};

// gtest prints a failing case by its name alone, not by the bytes of its fields.
void PrintTo(const RouteCase &c, std::ostream *os)
{
    *os << c.name;
}

class RouteTest : public ::testing::TestWithParam<RouteCase>
{
};

TEST_P(RouteTest, choosesTheBroadcastOfTheInterfaceWithTheOwnAddress)
{
    const RouteCase &c = GetParam();
    const AnnounceRoute route = ChooseAnnounceRoute(c.localAddress, c.entries);
    if (!c.destination) {
        EXPECT_TRUE(route == LoopbackAnnounceRoute());
        EXPECT_EQ(route.destination.toString(), QStringLiteral("127.255.255.255"));
        EXPECT_EQ(route.source.toString(), QStringLiteral("127.0.0.1"));
    } else {
        EXPECT_EQ(route.destination.toString(), QString::fromLatin1(c.destination));
        EXPECT_EQ(route.source.toString().toLatin1(), c.localAddress);
    }
    EXPECT_EQ(route.loopbackOnly, c.loopbackOnly);
    EXPECT_NE(route.destination, QHostAddress(QHostAddress::Broadcast));
}

// A loopback entry, an IPv6 entry without broadcast, and two IPv4 networks. The route must come
// from the entry holding the given address, not from the first entry that can broadcast.
const QList<InterfaceEntry> kTwoNetworks = {
    entry("127.0.0.1", "255.0.0.0", nullptr, kLoopback),
    entry("fe80::1", "ffff:ffff:ffff:ffff::", nullptr),
    entry("10.0.0.7", "255.255.255.0", "10.0.0.255"),
    entry("192.168.1.5", "255.255.0.0", "192.168.255.255"),
};

INSTANTIATE_TEST_SUITE_P(
    Cases, RouteTest,
    ::testing::Values(
        RouteCase {"reportedBroadcast", "10.0.0.7", kTwoNetworks, "10.0.0.255", false},
        RouteCase {"otherInterfaceNeverUsed", "192.168.1.5", kTwoNetworks, "192.168.255.255",
                   false},
        RouteCase {"noBroadcastReportedComputedFromNetmask",
                   "10.0.3.7",
                   {entry("10.0.3.7", "255.255.0.0", nullptr)},
                   "10.0.255.255",
                   false},
        RouteCase {"limitedBroadcastReportedComputedInstead",
                   "10.0.3.7",
                   {entry("10.0.3.7", "255.255.252.0", "255.255.255.255")},
                   "10.0.3.255",
                   false},
        RouteCase {"slash30",
                   "10.0.0.5",
                   {entry("10.0.0.5", "255.255.255.252", nullptr)},
                   "10.0.0.7",
                   false},
        RouteCase {"slash31HasNoBroadcast",
                   "10.0.0.6",
                   {entry("10.0.0.6", "255.255.255.254", nullptr)},
                   nullptr,
                   true},
        RouteCase {"slash32HasNoBroadcast",
                   "10.0.0.6",
                   {entry("10.0.0.6", "255.255.255.255", nullptr)},
                   nullptr,
                   true},
        RouteCase {"slash0WouldBeLimitedBroadcast",
                   "10.0.0.6",
                   {entry("10.0.0.6", "0.0.0.0", nullptr)},
                   nullptr,
                   true},
        RouteCase {"nonContiguousNetmask",
                   "10.0.0.6",
                   {entry("10.0.0.6", "255.0.255.0", nullptr)},
                   nullptr,
                   true},
        RouteCase {"interfaceDown",
                   "10.0.0.7",
                   {entry("10.0.0.7", "255.255.255.0", "10.0.0.255",
                          QNetworkInterface::InterfaceFlags(Flag::CanBroadcast))},
                   nullptr,
                   true},
        RouteCase {"pointToPointCannotBroadcast",
                   "10.8.0.2",
                   {entry("10.8.0.2", "255.255.255.0", nullptr,
                          QNetworkInterface::InterfaceFlags(Flag::IsUp) | Flag::IsPointToPoint)},
                   nullptr,
                   true},
        RouteCase {"addressHeldByNoInterface", "10.0.0.99", kTwoNetworks, nullptr, true},
        RouteCase {"addressSpelledOtherwise", "10.0.0.07", kTwoNetworks, nullptr, true},
        RouteCase {"noAddress", "", kTwoNetworks, nullptr, true},
        RouteCase {"noInterfaces", "10.0.0.7", {}, nullptr, true},
        RouteCase {"ownAddressOnLoopback", "127.0.0.1", kTwoNetworks, "127.255.255.255", true},
        RouteCase {"otherLoopbackAddress",
                   "127.0.0.2",
                   {entry("127.0.0.2", "255.0.0.0", nullptr, kLoopback)},
                   "127.255.255.255",
                   true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Sending on loopback

// An address that no interface of this machine holds.
QByteArray unheldAddress()
{
    // Every address held by any interface of this machine at this moment.
    const QList<QHostAddress> held = QNetworkInterface::allAddresses();
    for (const char *candidate :
         {"198.51.100.77", "203.0.113.77", "192.0.2.177", "10.255.254.77"}) {
        // Returns the first candidate no interface holds.
        if (!held.contains(ip(candidate)))
            return candidate;
    }
    // All candidates are held. The test using this asserts against the empty result before
    // anything is sent.
    return QByteArray();
}

// A listener on 0.0.0.0 (only such a socket gets broadcasts) on a free port, feeding a
// view, and an announcer for 127.0.0.1 pointed at it.
class AnnounceLoopback : public ::testing::Test
{
protected:
    // Port 0 lets the system choose a free port, and the announcer is then aimed at that port.
    // Only datagrams that ParseAnnouncement accepts are recorded, together with their sender.
    void SetUp() override
    {
        QString error;
        // An assertion failing in SetUp ends the test before its body runs.
        ASSERT_TRUE(m_listener.listen(0, &error)) << error.toStdString();
        m_listener.setView(&m_view);
        QObject::connect(&m_listener, &ClassListener::datagramReceived,
                         [this](const QByteArray &datagram, const QHostAddress &source, quint16) {
                             if (const auto a = ParseAnnouncement(datagram))
                                 m_heard.append({*a, source});
                         });
        m_announcer.setPort(m_listener.port());
        m_announcer.setProgram("www-serverd", "1.0.0");
        m_announcer.setServerName("zoo.de");
        m_announcer.setSeat("7");
    }

    // The announcer's route, checked to stay on this machine before anything is sent.
    void useAddress(const QByteArray &address)
    {
        const AnnounceRoute route = ChooseAnnounceRoute(address, SystemInterfaceEntries());
        ASSERT_TRUE(route.loopbackOnly) << address.toStdString();
        ASSERT_EQ(route.destination.toString(), QStringLiteral("127.255.255.255"));
        m_announcer.setLocalAddress(address);
    }

    // Waits for the count'th datagram heard (1-based) and returns it.
    Announcement heard(int count)
    {
        // On timeout the expectation fails, but a default Announcement is returned, so that
        // indexing never goes past the list.
        EXPECT_TRUE(wwwtest::waitFor([&] { return m_heard.size() >= count; }, 10000))
            << "heard " << m_heard.size() << " of " << count;
        return m_heard.size() >= count ? m_heard[count - 1].first : Announcement();
    }

    // Waits for the first presence with this server name; its index, or -1.
    qsizetype firstNamed(const QByteArray &name)
    {
        // The whole list is scanned again on each call, because datagrams keep arriving while
        // waitFor polls.
        const auto index = [&]() -> qsizetype {
            for (qsizetype i = 0; i < m_heard.size(); ++i) {
                if (m_heard[i].first.serverName == name)
                    return i;
            }
            return -1;
        };
        EXPECT_TRUE(wwwtest::waitFor([&] { return index() >= 0; }, 10000)) << name.toStdString();
        // Scanned once more after the wait. The result is -1 if the name never came.
        return index();
    }

    // Members are destroyed in reverse order, so the announcer and the listener go before the view
    // the listener was given.
    ClassView m_view;
    ClassListener m_listener;
    Announcer m_announcer;
    // Each parsed announcement with the address it came from, in the order heard.
    QList<std::pair<Announcement, QHostAddress>> m_heard;
};

TEST_F(AnnounceLoopback, presenceAndRequestsReachTheViewWithCounts)
{
    useAddress("127.0.0.1");
    // Not sent while off, but counted. The first presence therefore reports answered 1, and
    // heard(2) is the NotFound request, not this one.
    m_announcer.announceRequest("10.0.0.8", "zoo.de/a.txt", Outcome::Page); // while off
    m_announcer.setEnabled(true);
    const Announcement first = heard(1);
    EXPECT_EQ(first.kind, Announcement::Kind::Presence);
    EXPECT_EQ(first.address, "127.0.0.1");
    EXPECT_EQ(first.serverName, "zoo.de");
    EXPECT_EQ(first.seat, "7");
    EXPECT_EQ(first.program, "www-serverd");
    EXPECT_EQ(first.version, "1.0.0");
    // The presence sent on enabling carries counts made while the announcer was off.
    EXPECT_EQ(first.answered, 1u) << "counted while off";
    EXPECT_EQ(m_heard[0].second.toString(), QStringLiteral("127.0.0.1"));
    // The announcer computes the same route from the system's interfaces as the pure function
    // does.
    EXPECT_TRUE(m_announcer.route() == ChooseAnnounceRoute("127.0.0.1", SystemInterfaceEntries()));

    m_announcer.announceRequest("10.0.0.8", "zoo.de/fehlt.txt", Outcome::NotFound);
    m_announcer.announceRequest("10.0.0.9", "", Outcome::Error);
    const Announcement event = heard(2);
    EXPECT_EQ(event.kind, Announcement::Kind::Request);
    EXPECT_EQ(event.client, "10.0.0.8");
    EXPECT_EQ(event.target, "zoo.de/fehlt.txt");
    EXPECT_EQ(event.outcome, Outcome::NotFound);
    EXPECT_EQ(heard(3).outcome, Outcome::Error);

    m_announcer.announcePresence();
    const Announcement counts = heard(4);
    // Page, NotFound and Error each count as answered, giving 3. Only the NotFound one counts in
    // notFound.
    EXPECT_EQ(counts.answered, 3u);
    EXPECT_EQ(counts.notFound, 1u);

    EXPECT_TRUE(m_view.isOnline("127.0.0.1"));
    EXPECT_EQ(m_view.machine("127.0.0.1")->serverName(), "zoo.de");
    // Only the two requests sent after enabling reach the view, in send order.
    ASSERT_EQ(m_view.requests().size(), 2);
    EXPECT_EQ(m_view.requests()[0].server, "127.0.0.1");
    EXPECT_EQ(m_view.requests()[1].client, "10.0.0.9");
}

// A server address that no interface holds is announced on loopback only; the view
// believes it because it comes from this machine.
TEST_F(AnnounceLoopback, addressHeldByNoInterfaceGoesToLoopback)
{
    // The announcement still names the unheld address, but it is sent from 127.0.0.1. The view
    // accepts it as online, with exactly one warning naming the address.
    const QByteArray address = unheldAddress();
    ASSERT_FALSE(address.isEmpty());
    wwwtest::CapturedMessages warnings("www.classroom");
    useAddress(address);
    m_announcer.setEnabled(true);
    const Announcement first = heard(1);
    EXPECT_EQ(first.address, address);
    EXPECT_EQ(m_heard[0].second.toString(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(m_announcer.route() == LoopbackAnnounceRoute());
    EXPECT_TRUE(m_view.isOnline(address));
    ASSERT_EQ(warnings.lines.size(), 1);
    EXPECT_TRUE(warnings.lines[0].contains(QString::fromLatin1(address)));
    EXPECT_TRUE(warnings.lines[0].contains(QStringLiteral("this machine only")));
}

// Three names set in quick succession. Every presence heard carries either the old name or the
// last one, so "z" and "zo" never go out. The seat change rides on the presence carrying "neu.de".
TEST_F(AnnounceLoopback, nameChangeIsAnnouncedSoonOffSendsNothing)
{
    useAddress("127.0.0.1");
    m_announcer.setEnabled(true);
    heard(1);
    m_announcer.setServerName("z");
    m_announcer.setServerName("zo");
    m_announcer.setServerName("neu.de");
    m_announcer.setSeat("8");
    const qsizetype changed = firstNamed("neu.de");
    ASSERT_GE(changed, 0);
    EXPECT_EQ(m_heard[changed].first.seat, "8");
    for (const auto &[a, source] : std::as_const(m_heard))
        EXPECT_TRUE(a.serverName == "zoo.de" || a.serverName == "neu.de") << "one for the burst";

    // While off, neither the request, the explicit presence nor the name change is sent. The
    // request is still counted, giving answered 1 on the "aus.de" presence after enabling again.
    m_announcer.setEnabled(false);
    m_announcer.announceRequest("10.0.0.8", "x", Outcome::Page);
    m_announcer.announcePresence();
    m_announcer.setServerName("aus.de");
    // Switched on again, its first presence comes after everything sent before (one
    // socket on loopback keeps the order), and it carries the count of the request.
    m_announcer.setEnabled(true);
    const qsizetype again = firstNamed("aus.de");
    ASSERT_GE(again, 0);
    EXPECT_EQ(m_heard[again].first.answered, 1u);
    for (const auto &[a, source] : std::as_const(m_heard))
        EXPECT_EQ(a.kind, Announcement::Kind::Presence) << "nothing announced while off";
}

// The second listener is not attached to the view. heardThere counts any datagram, parsed or not,
// that arrives after setPort moves the announcer to its port.
TEST_F(AnnounceLoopback, portChangeAtRunTime)
{
    ClassListener other;
    QString error;
    ASSERT_TRUE(other.listen(0, &error)) << error.toStdString();
    int heardThere = 0;
    QObject::connect(&other, &ClassListener::datagramReceived, [&] { ++heardThere; });
    useAddress("127.0.0.1");
    m_announcer.setEnabled(true);
    heard(1);
    m_announcer.setPort(other.port());
    EXPECT_TRUE(wwwtest::waitFor([&] { return heardThere >= 1; }, 10000));
}

// Beyond the burst, request events are only counted; order on loopback shows that none
// of them went out: the presence sent after them is the next datagram heard.
TEST_F(AnnounceLoopback, requestEventsBeyondTheLimitAreCountedNotSent)
{
    // The clock stays at 0, so no allowance comes back during the loop. Of 3 × EventBurst
    // requests, the first EventBurst are sent and 2 × EventBurst are skipped, but all are counted
    // as answered.
    qint64 nowMs = 0;
    m_announcer.setClock([&] { return nowMs; });
    useAddress("127.0.0.1");
    m_announcer.setEnabled(true);
    heard(1);
    wwwtest::CapturedMessages warnings("www.classroom");
    for (int i = 0; i < 3 * Announcer::EventBurst; ++i)
        m_announcer.announceRequest("10.0.0.8", QByteArray::number(i), Outcome::Page);
    m_announcer.announcePresence();
    // m_heard[0] is the first presence, and m_heard[1..EventBurst] are the requests
    // 0..EventBurst-1. The presence after them is datagram number EventBurst + 2, so none of the
    // skipped requests came between.
    const Announcement after = heard(2 + Announcer::EventBurst);
    EXPECT_EQ(after.kind, Announcement::Kind::Presence);
    EXPECT_EQ(after.answered, quint64(3 * Announcer::EventBurst));
    EXPECT_EQ(m_heard[Announcer::EventBurst].first.target,
              QByteArray::number(Announcer::EventBurst - 1));
    EXPECT_EQ(m_announcer.eventsSkipped(), quint64(2 * Announcer::EventBurst));
    // A single warning covers the whole run of skipped requests.
    EXPECT_EQ(warnings.lines.size(), 1);

    // One second later, EventsPerSecond requests may go out again. Of EventBurst more, EventBurst
    // - EventsPerSecond are skipped, so the total becomes 2B + (B - E) = 3B - E.
    nowMs += 1000;
    for (int i = 0; i < Announcer::EventBurst; ++i)
        m_announcer.announceRequest("10.0.0.8", "b", Outcome::Page);
    EXPECT_EQ(m_announcer.eventsSkipped(),
              quint64(3 * Announcer::EventBurst - Announcer::EventsPerSecond));
}

// An arrival goes out at once with its number and wait, and its answer carries the same
// number; the view pairs them into one request. The pair takes one of the event limit:
// the answers of arrivals sent go out when the limit is used up, and an arrival beyond
// the limit is not sent, nor is its answer.
TEST_F(AnnounceLoopback, arrivalAndItsAnswerArePairedAndCountOnceAgainstTheLimit)
{
    // Clock held at 0. An arrival takes one unit of the limit, and its answer, with the same
    // number, takes none. Answered is counted only when the answer comes.
    qint64 nowMs = 0;
    m_announcer.setClock([&] { return nowMs; });
    useAddress("127.0.0.1");
    m_announcer.setEnabled(true);
    heard(1);

    m_announcer.announceArrival(1, "10.0.0.8", "zoo.de/a.txt", 1000);
    const Announcement arrived = heard(2);
    EXPECT_EQ(arrived.kind, Announcement::Kind::Arrival);
    EXPECT_EQ(arrived.client, "10.0.0.8");
    EXPECT_EQ(arrived.target, "zoo.de/a.txt");
    EXPECT_EQ(arrived.number, 1u);
    EXPECT_EQ(arrived.waitMs, 1000u);
    EXPECT_EQ(m_announcer.answered(), 0u) << "counted when answered";
    m_announcer.announceRequest("10.0.0.8", "zoo.de/a.txt", Outcome::Page, 1);
    const Announcement answer = heard(3);
    EXPECT_EQ(answer.kind, Announcement::Kind::Request);
    EXPECT_EQ(answer.number, 1u);
    ASSERT_EQ(m_view.requests().size(), 1);
    EXPECT_TRUE(m_view.requests()[0].isSettled());
    EXPECT_EQ(m_view.requests()[0].outcome, Outcome::Page);

    // The rest of the burst on arrivals; their answers come after the bucket is empty.
    for (quint64 n = 2; n <= quint64(Announcer::EventBurst); ++n)
        m_announcer.announceArrival(n, "10.0.0.8", "x", 0);
    // Arrivals 1..EventBurst used the whole limit, yet their answers still go out, so nothing is
    // skipped so far.
    for (quint64 n = 2; n <= quint64(Announcer::EventBurst); ++n)
        m_announcer.announceRequest("10.0.0.8", "x", Outcome::Page, n);
    EXPECT_EQ(m_announcer.eventsSkipped(), 0u);
    // Arrival 1000 is beyond the limit, so it and its answer are both skipped, making 2.
    m_announcer.announceArrival(1000, "10.0.0.8", "y", 0);
    m_announcer.announceRequest("10.0.0.8", "y", Outcome::Page, 1000);
    EXPECT_EQ(m_announcer.eventsSkipped(), 2u);
    m_announcer.announcePresence();
    // Datagrams sent: the first presence, arrival 1, answer 1, and one arrival plus one answer for
    // each of numbers 2..EventBurst. The presence after them is heard as number sent + 1, and
    // m_heard[sent - 1] is the answer numbered EventBurst.
    const int sent = 3 + 2 * (Announcer::EventBurst - 1);
    EXPECT_EQ(heard(sent + 1).kind, Announcement::Kind::Presence);
    EXPECT_EQ(m_heard[sent - 1].first.number, quint64(Announcer::EventBurst));
    // The answers 1..EventBurst plus the unsent answer to arrival 1000 make EventBurst + 1.
    EXPECT_EQ(m_heard[sent].first.answered, quint64(Announcer::EventBurst + 1));
}

// A send the system refuses (port 0 here) is dropped with one warning for the route.
TEST_F(AnnounceLoopback, failingSendWarnsOnce)
{
    // The presence on enabling, the explicit presence and the request all fail to send. Only one
    // warning results, naming destination and port, and the request is still counted.
    useAddress("127.0.0.1");
    m_announcer.setPort(0);
    wwwtest::CapturedMessages warnings("www.classroom");
    m_announcer.setEnabled(true);
    m_announcer.announcePresence();
    m_announcer.announceRequest("10.0.0.8", "x", Outcome::Page);
    ASSERT_EQ(warnings.lines.size(), 1);
    EXPECT_TRUE(warnings.lines[0].contains(QStringLiteral("127.255.255.255 port 0")))
        << warnings.lines[0].toStdString();
    EXPECT_EQ(m_announcer.answered(), 1u);
}

// ---------------------------------------------------------------------------------------
// Listening

// Two listeners on one port (the teacher's window and a browser on one machine) both
// hear a broadcast; a datagram longer than 512 bytes reaches the view as such and is
// dropped there.
TEST(ClassListenerTest, sharedPortBothHearAndOversizedIsDropped)
{
    // Only the first listener feeds the view, so the view's counters count each datagram once,
    // although both listeners hear both datagrams.
    ClassView view;
    ClassListener first;
    ClassListener second;
    QString error;
    ASSERT_TRUE(first.listen(0, &error)) << error.toStdString();
    // The second listener binds the port the first already holds. Both must succeed for the shared
    // port to work.
    ASSERT_TRUE(second.listen(first.port(), &error)) << error.toStdString();
    first.setView(&view);
    QList<QByteArray> heardFirst;
    QList<QByteArray> heardSecond;
    QObject::connect(&first, &ClassListener::datagramReceived,
                     [&](const QByteArray &d) { heardFirst.append(d); });
    QObject::connect(&second, &ClassListener::datagramReceived,
                     [&](const QByteArray &d) { heardSecond.append(d); });

    QUdpSocket sender;
    ASSERT_TRUE(sender.bind(QHostAddress(QHostAddress::LocalHost), 0));
    Announcement a;
    a.address = "10.0.0.7";
    a.serverName = "zoo.de";
    // The formatted announcement with a 600-byte extra line, well over MaxDatagramSize.
    const QByteArray big = FormatAnnouncement(a) + "Rest: " + QByteArray(600, 'x') + "\r\n";
    const QHostAddress broadcast = LoopbackAnnounceRoute().destination;
    ASSERT_EQ(sender.writeDatagram(big, broadcast, first.port()), big.size());
    ASSERT_EQ(sender.writeDatagram(FormatAnnouncement(a), broadcast, first.port()),
              FormatAnnouncement(a).size());
    ASSERT_TRUE(
        wwwtest::waitFor([&] { return heardFirst.size() >= 2 && heardSecond.size() >= 2; }, 10000));
    // The listener hands on MaxDatagramSize + 1 bytes of the oversized datagram, one more than
    // allowed, so the view can tell it is too long.
    EXPECT_EQ(heardFirst[0].size(), Announcement::MaxDatagramSize + 1);
    EXPECT_EQ(heardSecond[1], FormatAnnouncement(a));
    // The oversized datagram counts as malformed and the normal one as taken.
    EXPECT_EQ(view.counters().malformed, 1u);
    EXPECT_EQ(view.counters().taken, 1u);
    EXPECT_TRUE(view.isOnline("10.0.0.7"));
}

} // namespace
