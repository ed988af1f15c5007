// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "classroom/Announcer.h"

#include "classroom/Logging.h"
#include "text/Cp1252.h"

#include <QCoreApplication>
#include <QUdpSocket>

#include <algorithm>
#include <bit>
#include <chrono>

namespace www {

namespace {

// 255.255.255.255. An interface that reports this as its broadcast address gets one derived from
// its netmask instead, so datagrams never go to the limited broadcast address.
constexpr quint32 kLimitedBroadcast = 0xFFFFFFFFu;

// This is the default clock of the event limit. The steady clock only moves forward, so a change
// of the wall clock neither refills nor drains the bucket.
qint64 steadyMs()
{
    return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// The prefix length of a contiguous IPv4 netmask, or -1.
int prefixLength(const QHostAddress &netmask)
{
    bool isV4 = false;
    const quint32 mask = netmask.toIPv4Address(&isV4);
    if (!isV4)
        return -1;
    const int ones = std::popcount(mask);
    // A zero count is handled apart because shifting a 32-bit value by 32 is undefined.
    const quint32 contiguous = ones == 0 ? 0 : ~quint32(0) << (32 - ones);
    return mask == contiguous ? ones : -1;
}

// The entry's directed broadcast address, or null when it has none.
QHostAddress broadcastOf(const InterfaceEntry &entry)
{
    bool isV4 = false;
    const quint32 reported = entry.broadcast.toIPv4Address(&isV4);
    if (isV4 && reported != kLimitedBroadcast && reported != 0)
        return QHostAddress(reported);
    const int prefix = prefixLength(entry.netmask);
    // /31 and /32 leave no broadcast host, and /0 would cover every address, so these give no
    // route.
    if (prefix < 1 || prefix > 30)
        return QHostAddress();
    const quint32 ip = entry.ip.toIPv4Address();
    return QHostAddress(ip | ~(~quint32(0) << (32 - prefix)));
}

} // namespace

AnnounceRoute LoopbackAnnounceRoute()
{
    AnnounceRoute route;
    route.destination = QHostAddress(quint32(0x7FFFFFFFu)); // 127.255.255.255
    route.source = QHostAddress(QHostAddress::LocalHost);
    route.loopbackOnly = true;
    return route;
}

AnnounceRoute ChooseAnnounceRoute(const QByteArray &localAddress,
                                  const QList<InterfaceEntry> &entries)
{
    // Without an own address there is nothing to match, so nothing leaves the machine.
    if (localAddress.isEmpty())
        return LoopbackAnnounceRoute();
    for (const InterfaceEntry &entry : entries) {
        if (entry.ip.protocol() != QAbstractSocket::IPv4Protocol
            || entry.ip.toString().toLatin1() != localAddress)
            continue;
        // The loopback interface is recognised by its flag or by any 127/8 address.
        const bool loopback = entry.flags.testFlag(QNetworkInterface::IsLoopBack)
                              || (entry.ip.toIPv4Address() >> 24) == 127;
        // An interface that is down is skipped, and so is one that cannot broadcast, unless it is
        // the loopback interface.
        if (!entry.flags.testFlag(QNetworkInterface::IsUp)
            || (!loopback && !entry.flags.testFlag(QNetworkInterface::CanBroadcast)))
            continue;
        const QHostAddress broadcast = broadcastOf(entry);
        // A matching entry without a usable broadcast address does not end the search, because the
        // same address may sit on another entry.
        if (broadcast.isNull())
            continue;
        AnnounceRoute route;
        route.destination = broadcast;
        route.source = entry.ip;
        route.loopbackOnly = loopback;
        return route;
    }
    return LoopbackAnnounceRoute();
}

QList<InterfaceEntry> SystemInterfaceEntries()
{
    QList<InterfaceEntry> entries;
    // Each address gets its own entry, with its interface's flags copied into it.
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &address : interface.addressEntries()) {
            entries.append(
                {address.ip(), address.netmask(), address.broadcast(), interface.flags()});
        }
    }
    return entries;
}

// The route starts as loopback, so route() has a value before the first send. No socket exists
// until send or chooseRoute creates one.
Announcer::Announcer(QObject *parent)
    : QObject(parent)
    , m_program(toCp1252(QCoreApplication::applicationName()))
    , m_version(toCp1252(QCoreApplication::applicationVersion()))
    , m_interfaces(SystemInterfaceEntries)
    , m_clock(steadyMs)
    , m_route(LoopbackAnnounceRoute())
{
    m_presenceTimer.setInterval(PresenceIntervalMs);
    connect(&m_presenceTimer, &QTimer::timeout, this, &Announcer::announcePresence);
    // The change timer is single-shot, and setServerName and setSeat restart it. A burst of edits
    // therefore ends in one presence, 250 ms after the last edit.
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(ChangeDelayMs);
    connect(&m_changeTimer, &QTimer::timeout, this, &Announcer::announcePresence);
    // The refill time is measured from construction; the bucket itself starts full.
    m_eventsRefilledMs = m_clock();
}

Announcer::~Announcer() = default;

void Announcer::setInterfaceSource(std::function<QList<InterfaceEntry>()> source)
{
    m_interfaces = std::move(source);
}

void Announcer::setClock(std::function<qint64()> monotonicMs)
{
    m_clock = std::move(monotonicMs);
    // A new clock may count from another origin, so the refill time is read again from it.
    m_eventsRefilledMs = m_clock();
}

void Announcer::setLocalAddress(const QByteArray &address)
{
    if (address == m_localAddress)
        return;
    m_localAddress = address;
    // A new address is announced at once rather than after the change delay, and announcePresence
    // chooses the route for it.
    if (m_enabled)
        announcePresence();
}

void Announcer::setServerName(const QByteArray &name)
{
    if (name == m_serverName)
        return;
    m_serverName = name;
    if (m_enabled)
        m_changeTimer.start();
}

void Announcer::setSeat(const QByteArray &seat)
{
    if (seat == m_seat)
        return;
    m_seat = seat;
    if (m_enabled)
        m_changeTimer.start();
}

void Announcer::setProgram(const QByteArray &program, const QByteArray &version)
{
    // No presence is sent here; the new values go out with the next one.
    m_program = program;
    m_version = version;
}

void Announcer::setPort(quint16 port)
{
    if (port == m_port)
        return;
    m_port = port;
    // A new port is announced at once on that port.
    if (m_enabled)
        announcePresence();
}

void Announcer::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (on) {
        m_presenceTimer.start();
        announcePresence();
    } else {
        m_presenceTimer.stop();
        m_changeTimer.stop();
        // Dropping the socket makes the next send after switching on build a socket and route
        // again.
        m_socket.reset();
    }
}

void Announcer::chooseRoute()
{
    // The interfaces are asked anew on every call.
    const AnnounceRoute route = ChooseAnnounceRoute(m_localAddress, m_interfaces());
    // An unchanged route keeps its socket. A new route gets a fresh socket and may warn once more.
    if (m_socket && route == m_route)
        return;
    m_route = route;
    m_warnedRoute = false;
    m_socket = std::make_unique<QUdpSocket>();
    // Bound to the own address, the datagrams carry it as their source even where the
    // interface has several addresses.
    if (!m_socket->bind(route.source, 0)) {
        qCWarning(lcClassroom).noquote()
            << QStringLiteral(
                   "cannot send announcements from %1 (%2); the system chooses the sender address")
                   .arg(route.source.toString(), m_socket->errorString());
        // When binding fails, an unbound socket is used, and the system binds it on its first
        // write.
        m_socket = std::make_unique<QUdpSocket>();
    }
    // A warning is given only when an own address was named but no interface holding it could
    // carry the announcements.
    if (route.loopbackOnly && !m_localAddress.isEmpty()
        && route.source.toString().toLatin1() != m_localAddress) {
        qCWarning(lcClassroom).noquote()
            << QStringLiteral("no network interface that can broadcast holds %1; announcing on "
                              "this machine only (%2)")
                   .arg(fromCp1252(m_localAddress), route.destination.toString());
    }
}

void Announcer::send(const QByteArray &datagram)
{
    // This covers a send that happens before any presence has chosen the route.
    if (!m_socket)
        chooseRoute();
    // A send counts as a success only when every byte was taken; a failure returns -1.
    if (m_socket->writeDatagram(datagram, m_route.destination, m_port) == datagram.size())
        return;
    if (m_warnedRoute)
        return;
    m_warnedRoute = true;
    qCWarning(lcClassroom).noquote()
        << QStringLiteral("cannot announce to %1 port %2 (%3); further failures are not reported")
               .arg(m_route.destination.toString(), QString::number(m_port),
                    m_socket->errorString());
}

void Announcer::announcePresence()
{
    if (!m_enabled)
        return;
    // This presence already carries any pending name or seat change.
    m_changeTimer.stop();
    if (m_localAddress.isEmpty())
        return; // no listener would believe a datagram without an address
    Announcement a;
    a.kind = Announcement::Kind::Presence;
    a.address = m_localAddress;
    a.serverName = m_serverName;
    a.seat = m_seat;
    a.program = m_program;
    a.version = m_version;
    a.answered = m_answered;
    a.notFound = m_notFound;
    // Looking at the interfaces takes a trip to the kernel: once a presence, not per event.
    chooseRoute();
    send(FormatAnnouncement(a));
}

bool Announcer::takeEventToken()
{
    const qint64 nowMs = m_clock();
    // Negative elapsed time is clamped, so a clock that steps back cannot take tokens away.
    const qint64 elapsed = std::max<qint64>(0, nowMs - m_eventsRefilledMs);
    // The refill is 50 a second, that is 0.05 a millisecond. An empty bucket has 2 tokens after 40
    // ms, and the bucket never holds more than 100.
    m_eventTokens =
        std::min(double(EventBurst), m_eventTokens + double(elapsed) * EventsPerSecond / 1000.0);
    m_eventsRefilledMs = nowMs;
    if (m_eventTokens < 1.0) {
        ++m_eventsSkipped;
        // Nothing in the class clears this flag, so the warning is given once per Announcer.
        if (!m_warnedSkipping) {
            m_warnedSkipping = true;
            qCWarning(lcClassroom).noquote()
                << QStringLiteral("more than %1 requests a second; the others are counted but not "
                                  "announced one by one")
                       .arg(EventsPerSecond);
        }
        return false;
    }
    m_eventTokens -= 1.0;
    return true;
}

void Announcer::announceArrival(quint64 number, const QByteArray &client, const QByteArray &target,
                                quint64 waitMs)
{
    // An arrival that is not announced is not recorded, so its answer must take a token of its
    // own.
    if (!m_enabled || m_localAddress.isEmpty() || !takeEventToken())
        return;
    // With at most 200 kept, the oldest unanswered number is dropped first.
    if (m_openArrivals.size() >= MaxOpenArrivals)
        m_openArrivals.removeFirst();
    m_openArrivals.append(number);

    Announcement a;
    a.kind = Announcement::Kind::Arrival;
    a.address = m_localAddress;
    a.client = client;
    a.target = target;
    a.number = number;
    a.waitMs = waitMs;
    send(FormatAnnouncement(a));
}

void Announcer::announceRequest(const QByteArray &client, const QByteArray &target,
                                Announcement::Outcome outcome, quint64 number)
{
    // Counting happens before the checks, so presences report every answer, including those given
    // while switched off.
    ++m_answered;
    if (outcome == Announcement::Outcome::NotFound)
        ++m_notFound;
    if (!m_enabled || m_localAddress.isEmpty())
        return;
    // The answer of an announced arrival was paid for with it.
    const qsizetype open = number == 0 ? -1 : m_openArrivals.lastIndexOf(number);
    if (open >= 0)
        m_openArrivals.removeAt(open);
    else if (!takeEventToken())
        return;

    Announcement a;
    a.kind = Announcement::Kind::Request;
    a.address = m_localAddress;
    a.client = client;
    a.target = target;
    a.outcome = outcome;
    a.number = number;
    send(FormatAnnouncement(a));
}

} // namespace www
