// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "classroom/Announcement.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <list>

namespace www {

class IniFile;

// One machine as www.ini lists it: a section other than "common".
struct RosterEntry
{
    QByteArray address;    // the section name without blanks around it
    QByteArray serverName; // its "Domain"
    QByteArray seat;       // its "Platz"
    bool operator==(const RosterEntry &) const = default;
};

// The machines of www.ini in file order; "common" and a section with a blank name (a
// server started without an address) are left out. A missing or unreadable file lists none.
QList<RosterEntry> ReadClassRoster(IniFile &ini);
QList<RosterEntry> ReadClassRoster(const QByteArray &iniPath);

// The server name as the class types it, for finding names given twice: blanks around it
// and one leading "http://" removed, ASCII letters in lower case.
QByteArray ServerNameKey(QByteArrayView name);

// Where ClassView takes the time from; tests set their own.
struct ClassClock
{
    std::function<qint64()> monotonicMs; // online, conflicts and rate limits
    std::function<QDateTime()> now;      // the time shown with a request
    static ClassClock system();
};

// What the teacher's view shows of one machine.
struct MachineTile
{
    QByteArray address;

    bool listed = false;   // a section of www.ini
    QByteArray listedName; // its "Domain"
    QByteArray listedSeat; // its "Platz"

    bool announced = false; // a presence of it has been believed
    QByteArray heardName;   // the server name of its last presence
    QByteArray heardSeat;
    QByteArray program;
    QByteArray version;
    quint64 answered = 0; // its own counters, as its last presence gave them
    quint64 notFound = 0;

    qint64 lastHeardMs = -1;    // last believed datagram of it, -1 never
    bool online = false;        // heard within ClassView::OnlineMs, as of the last update
    bool duplicateName = false; // another tile shows the same server name

    // Datagrams from this address claiming to be another one (claimedAddress, the latest),
    // or from another address claiming to be this one (claimedBy, the latest sender).
    QByteArray claimedAddress;
    QByteArray claimedBy;
    qint64 lastConflictMs = -1;
    bool conflict = false; // a conflict within ClassView::OnlineMs, as of the last update

    // Counted from the request events the view saw.
    quint64 pagesServed = 0;
    quint64 notFoundServed = 0;
    quint64 errorsServed = 0;
    quint64 requestsMade = 0; // as a client

    // The last time anything was seen of it: it decides which unlisted tile gives way.
    qint64 lastActivityMs = -1;
    // ServerNameKey(serverName()), kept by the view.
    QByteArray nameKey;

    // The name and seat shown: what the machine last announced, else what www.ini says.
    QByteArray serverName() const { return announced ? heardName : listedName; }
    QByteArray seat() const { return announced ? heardSeat : listedSeat; }
    // A running server whose name is not the "Domain" of its own section of www.ini (no
    // section, none given, or another name; compared by ServerNameKey): the class's
    // browsers, which take names from www.ini, do not find it by that name.
    bool nameMissingFromIni() const;
};

} // namespace www

// Tiles move in memory as bytes when one gives way (all members are Qt's implicitly
// shared types or plain values).
Q_DECLARE_TYPEINFO(www::MachineTile, Q_RELOCATABLE_TYPE);

namespace www {

// One request, as the list beside the tiles shows it: heard when it arrived at its server
// (then waiting for its answer), or only when it was answered.
struct ClassRequest
{
    quint64 id = 0; // the view's own number of it, counted from 1; the same in requestUpdated
    QDateTime time; // when it was first heard here
    qint64 atMs = 0;
    QByteArray client;
    QByteArray server; // the answering server's address
    QByteArray target;
    Announcement::Outcome outcome = Announcement::Outcome::Page; // once answered
    bool targetCut = false; // the target was cut to fit the datagram

    quint64 number = 0;    // the server's number of it; 0 when it came without one
    bool waiting = false;  // its arrival was heard, its answer not yet
    bool noAnswer = false; // no answer was heard within waitMs and ClassView::AnswerGraceMs
    qint64 waitMs = 0;     // how long its server said it would hold the answer back
    qint64 settledMs = -1; // when its answer was heard or given up; -1: not yet, or with atMs

    // Its answer came, or was given up: from then on it fades.
    bool isSettled() const { return !waiting; }
    // When it stopped waiting: its answer, or atMs for one heard only when answered.
    qint64 settledAtMs() const { return settledMs >= 0 ? settledMs : atMs; }
};

// The teacher's view of the class, without a window: the machines of www.ini and those
// heard on the class port, whether each is online, which server names are taken twice,
// which datagrams claim an address that is not theirs, and the last requests.
//
// - Requests: an arrival ("EINGANG") is listed at once as waiting; its answer, the request
//   of the same server with the same number, settles it (requestUpdated). An answer
//   without an arrival heard is listed as it comes. A waiting request whose answer does not
//   come within its wait and AnswerGraceMs is given up as unanswered; an answer heard later
//   still settles it.
// - Online: a believed datagram of the machine within the last OnlineMs. A tile's online
//   and conflict flags are as of the last update: each datagram updates its tiles, and
//   updateOnline() (run every second by the view's own timer) all of them.
// - Names: a machine's shown name is the one of its last believed presence, else its
//   "Domain" in www.ini (the running server's field is what it answers by now). Names
//   shown on more than one tile, compared by ServerNameKey, mark every such tile.
// - Conflicts: a datagram whose UDP source differs from its "Adresse" is not believed: it
//   changes no name, counter or online state, and marks the sender's tile (made if
//   needed) with claimedAddress and the claimed tile, when there is one, with claimedBy.
//   A datagram from a loopback source (127.0.0.0/8, ::1) comes from this machine and is
//   believed whatever it claims, so a class can be tried on one machine.
// - Bounds: at most MaxMachines tiles (the listed ones first; an unlisted tile gives way
//   to a new one, the longest quiet first), the last MaxRequests requests, and per sender
//   a token bucket of SenderBurst datagrams refilled at SenderRatePerSecond, for at most
//   MaxSenders senders (the longest quiet forgotten first). A sender is its address, and
//   for loopback its address and port, so that servers tried on one machine count apart.
class ClassView : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 OnlineMs = 6000;
    static constexpr int MaxMachines = 256;
    static constexpr int MaxRequests = 200;
    static constexpr int MaxSenders = 1024;
    static constexpr int SenderBurst = 128;
    static constexpr int SenderRatePerSecond = 64;
    // How much longer than its server's wait a request may take before it is given up: the
    // server serves other requests first, each with its own wait.
    static constexpr qint64 AnswerGraceMs = 10000;
    // The longest wait believed of an arrival.
    static constexpr qint64 MaxWaitMs = 10 * 60 * 1000;

    // Datagrams by what became of them.
    struct Counters
    {
        quint64 taken = 0;       // believed and shown
        quint64 malformed = 0;   // ParseAnnouncement dropped it
        quint64 rateLimited = 0; // its sender had no token left
        quint64 notBelieved = 0; // a conflict
        quint64 noRoom = 0;      // believed, but no tile could be made for it
    };

    explicit ClassView(QObject *parent = nullptr);

    void setClock(ClassClock clock);

    // The machines of www.ini, replacing the listed ones of before. What was heard of a
    // machine stays with its address; one that is no longer listed stays as unlisted
    // when it has been heard, and goes otherwise.
    void setRoster(const QList<RosterEntry> &roster);

    // One datagram from the class port with its UDP source. Returns true when it was
    // believed and shown.
    bool receiveDatagram(QByteArrayView datagram, const QHostAddress &source,
                         quint16 sourcePort = 0);

    // Brings the online and conflict flags up to the clock; machinesChanged() when any
    // changed. Gives up the waiting requests whose answers are overdue (requestUpdated).
    void updateOnline();

    // Forgets the requests, the counts made from them, and the tiles that only they made:
    // those neither in www.ini nor ever announced (a new lesson).
    void clearRequests();

    // Listed machines in file order, then the others in the order they were first seen.
    const QList<MachineTile> &machines() const { return m_tiles; }
    const MachineTile *machine(QByteArrayView address) const;
    bool isOnline(QByteArrayView address) const;

    // The last MaxRequests requests, oldest first.
    const QList<ClassRequest> &requests() const { return m_requests; }

    Counters counters() const { return m_counters; }
    int trackedSenders() const { return int(m_senders.size()); }

Q_SIGNALS:
    void machinesChanged();
    // A request was heard for the first time: its arrival, or its answer alone.
    void requestSeen(const www::ClassRequest &request);
    // A request listed as waiting was answered or given up; the same server and number.
    void requestUpdated(const www::ClassRequest &request);

private:
    struct Sender
    {
        QByteArray key;
        double tokens = 0;
        qint64 refilledMs = 0;
    };

    bool takeToken(const QHostAddress &source, quint16 sourcePort, qint64 nowMs);
    // The index of address's tile, made (unlisted) when create is set and there is room;
    // -1 otherwise. Making a tile may remove another and move the ones after it, so
    // earlier indexes and pointers are invalid; *changed is set when it did either.
    qsizetype tileFor(const QByteArray &address, bool create, qint64 nowMs, bool *changed);
    bool refreshTile(MachineTile &tile, qint64 nowMs) const;
    // Duplicate names, counted as tiles change: setNameKey when the shown name of tile i
    // changes, forgetName before a tile goes. Both set *changed when a mark moved.
    void setNameKey(qsizetype i, const QByteArray &key, bool *changed);
    void forgetName(const QByteArray &key, qsizetype self, bool *changed);
    void markDuplicates();
    void rebuildIndex();
    // The index of the listed request of server with number that has not had its answer,
    // or -1.
    qsizetype openRequest(const QByteArray &server, quint64 number) const;

    ClassClock m_clock;
    QList<MachineTile> m_tiles;
    QHash<QByteArray, qsizetype> m_index;
    QHash<QByteArray, int> m_nameCounts; // tiles per name key
    QList<ClassRequest> m_requests;
    std::list<Sender> m_senders; // most recently heard first
    QHash<QByteArray, std::list<Sender>::iterator> m_senderIndex;
    Counters m_counters;
    quint64 m_lastRequestId = 0;
    QTimer m_timer;
};

} // namespace www
