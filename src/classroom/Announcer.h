// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "classroom/Announcement.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QUdpSocket;

namespace www {

// One address of a network interface, as QNetworkInterface reports it.
struct InterfaceEntry
{
    QHostAddress ip;
    QHostAddress netmask;
    QHostAddress broadcast; // null when the interface reports none
    QNetworkInterface::InterfaceFlags flags;
};

// Where announcements go and which address they are sent from.
struct AnnounceRoute
{
    QHostAddress destination; // a directed broadcast address, never 255.255.255.255
    QHostAddress source;      // the address the sending socket is bound to
    bool loopbackOnly = true; // nothing leaves this machine
    bool operator==(const AnnounceRoute &) const = default;
};

// The loopback route: 127.255.255.255 from 127.0.0.1. The kernel hands such a datagram
// to every socket bound to the port on 0.0.0.0 with address sharing (ClassListener), and
// to no other machine.
AnnounceRoute LoopbackAnnounceRoute();

// The route for a server whose own address is localAddress: the IPv4 entry whose address
// reads exactly as localAddress, on an interface that is up and can broadcast (or is the
// loopback interface); its broadcast address, or when it reports none (or
// 255.255.255.255) ip | ~netmask; sent from localAddress, so that the datagrams carry
// the address they claim. No such entry, a netmask of /0, /31 or /32, or an empty
// localAddress: LoopbackAnnounceRoute(). Never another interface, never 255.255.255.255.
AnnounceRoute ChooseAnnounceRoute(const QByteArray &localAddress,
                                  const QList<InterfaceEntry> &entries);

// The address entries of this machine's interfaces.
QList<InterfaceEntry> SystemInterfaceEntries();

// Announces a server on the class port: a presence every PresenceIntervalMs, and for each
// request a datagram when it arrives and one when it is answered, while switched on
// (setEnabled). Counting goes on while
// it is off, so the first presence after switching on has the counts of the whole run.
//
// Sending never blocks, delays or fails anything: a datagram the system does not take is
// dropped, with one warning on lcClassroom per route. At most EventBurst request events
// go out at once and EventsPerSecond on average, an arrival and its answer counting as
// one; the others are only counted (eventsSkipped()), so that a benchmark does not flood
// the class's network with broadcasts. The route is chosen again with every presence, so
// it follows an interface that comes up or goes away.
class Announcer : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 DefaultPort = DefaultClassPort;
    static constexpr int PresenceIntervalMs = 2000;
    // A change of name or seat is announced this soon, once for a burst of keystrokes.
    static constexpr int ChangeDelayMs = 250;
    static constexpr int EventBurst = 100;
    static constexpr int EventsPerSecond = 50;

    // Program and version default to the application's name and version.
    explicit Announcer(QObject *parent = nullptr);
    ~Announcer() override;

    void setLocalAddress(const QByteArray &address);
    void setServerName(const QByteArray &name);
    void setSeat(const QByteArray &seat);
    void setProgram(const QByteArray &program, const QByteArray &version);
    void setPort(quint16 port);
    quint16 port() const { return m_port; }

    // Switching on sends a presence at once.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }

    // A request has arrived and is answered after waitMs (the display delay; 0 when it is
    // not held back): announced at once while switched on, so that the class sees it wait.
    // Its answer, announceRequest with the same number, then goes out whatever the limit
    // says, so that a request seen waiting always gets its outcome.
    void announceArrival(quint64 number, const QByteArray &client, const QByteArray &target,
                         quint64 waitMs);
    // Counts one answered request and announces it when switched on. number: the one its
    // arrival was announced with, 0 for none.
    void announceRequest(const QByteArray &client, const QByteArray &target,
                         Announcement::Outcome outcome, quint64 number = 0);

    // Sends a presence now, when switched on (the timer does this every two seconds).
    void announcePresence();

    quint64 answered() const { return m_answered; }
    quint64 notFound() const { return m_notFound; }
    quint64 eventsSkipped() const { return m_eventsSkipped; }
    // The route of the last send; LoopbackAnnounceRoute() before the first.
    AnnounceRoute route() const { return m_route; }

    // Where the interface entries come from (tests), and the clock of the event limit
    // in milliseconds.
    void setInterfaceSource(std::function<QList<InterfaceEntry>()> source);
    void setClock(std::function<qint64()> monotonicMs);

private:
    void chooseRoute();
    void send(const QByteArray &datagram);
    // Takes one from the event limit's bucket; false (counted, warned once) when empty.
    bool takeEventToken();

    QByteArray m_localAddress;
    QByteArray m_serverName;
    QByteArray m_seat;
    QByteArray m_program;
    QByteArray m_version;
    quint16 m_port = DefaultPort;
    bool m_enabled = false;

    quint64 m_answered = 0;
    quint64 m_notFound = 0;
    quint64 m_eventsSkipped = 0;
    double m_eventTokens = EventBurst;
    qint64 m_eventsRefilledMs = 0;
    bool m_warnedSkipping = false;
    // The numbers of the arrivals announced whose answers have not been, newest last; a
    // request that is never answered (its page cannot be read) drops out at the bound,
    // which holds a whole burst.
    static constexpr int MaxOpenArrivals = 2 * EventBurst;
    QList<quint64> m_openArrivals;

    std::function<QList<InterfaceEntry>()> m_interfaces;
    std::function<qint64()> m_clock;
    AnnounceRoute m_route;
    std::unique_ptr<QUdpSocket> m_socket;
    bool m_warnedRoute = false; // the route's warnings were given
    QTimer m_presenceTimer;
    QTimer m_changeTimer;
};

} // namespace www
