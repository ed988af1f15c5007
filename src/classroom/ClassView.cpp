// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "classroom/ClassView.h"

#include "settings/IniFile.h"
#include "text/AsciiCase.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace www {

namespace {

// The address as a server would name itself: dotted for IPv4, also when the socket
// reports it IPv4-mapped.
QByteArray addressText(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString().toLatin1();
    return address.toString().toLatin1();
}

bool isLoopback(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return (v4 >> 24) == 127;
    return address.isLoopback();
}

// What machinesChanged() is about: everything but the times.
bool sameOnScreen(const MachineTile &a, const MachineTile &b)
{
    // The times and nameKey are left out, so a datagram that only refreshes lastHeardMs or
    // lastActivityMs emits no machinesChanged.
    return a.address == b.address && a.listed == b.listed && a.listedName == b.listedName
           && a.listedSeat == b.listedSeat && a.announced == b.announced
           && a.heardName == b.heardName && a.heardSeat == b.heardSeat && a.program == b.program
           && a.version == b.version && a.answered == b.answered && a.notFound == b.notFound
           && a.online == b.online && a.duplicateName == b.duplicateName
           && a.claimedAddress == b.claimedAddress && a.claimedBy == b.claimedBy
           && a.conflict == b.conflict && a.pagesServed == b.pagesServed
           && a.notFoundServed == b.notFoundServed && a.errorsServed == b.errorsServed
           && a.requestsMade == b.requestsMade;
}

} // namespace

QList<RosterEntry> ReadClassRoster(IniFile &ini)
{
    QList<RosterEntry> roster;
    for (const QByteArray &section : ini.sectionNames()) {
        // Every section except "common" (in any case) is one machine, named by its trimmed section
        // name. A blank name is skipped; a missing Domain or Platz gives an empty name or seat.
        if (EqualsIgnoringAsciiCase(section, "common") || section.trimmed().isEmpty())
            continue;
        RosterEntry entry;
        entry.address = section.trimmed();
        entry.serverName = ini.readString(section, "Domain", QByteArray());
        entry.seat = ini.readString(section, "Platz", QByteArray());
        roster.append(entry);
    }
    return roster;
}

QList<RosterEntry> ReadClassRoster(const QByteArray &iniPath)
{
    IniFile ini(iniPath);
    // A file that cannot be read gives an empty roster, not an error.
    if (!ini.reload())
        return {};
    return ReadClassRoster(ini);
}

QByteArray ServerNameKey(QByteArrayView name)
{
    while (!name.isEmpty() && name.front() == ' ')
        name = name.sliced(1);
    while (!name.isEmpty() && name.back() == ' ')
        name.chop(1);
    if (StartsWithIgnoringAsciiCase(name, "http://"))
        name = name.sliced(7);
    return AsciiLower(name.toByteArray());
}

bool MachineTile::nameMissingFromIni() const
{
    // An empty heard name never counts as missing. A machine that went offline stops counting as
    // well.
    return announced && online && !ServerNameKey(heardName).isEmpty()
           && ServerNameKey(heardName) != ServerNameKey(listedName);
}

ClassClock ClassClock::system()
{
    ClassClock clock;
    // A steady clock drives online state, rate limits and request timeouts, so changing the wall
    // clock cannot move them. now is used only for the time shown with a request.
    clock.monotonicMs = [] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    };
    clock.now = [] { return QDateTime::currentDateTime(); };
    return clock;
}

ClassView::ClassView(QObject *parent)
    : QObject(parent)
    , m_clock(ClassClock::system())
{
    // Once a second updateOnline ages the online and conflict flags and gives up requests that
    // waited too long.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &ClassView::updateOnline);
    m_timer.start();
}

void ClassView::setClock(ClassClock clock)
{
    m_clock = std::move(clock);
}

const MachineTile *ClassView::machine(QByteArrayView address) const
{
    const auto it = m_index.constFind(address.toByteArray());
    // The pointer points into m_tiles and is only good until the tiles change.
    return it == m_index.cend() ? nullptr : &m_tiles[*it];
}

bool ClassView::isOnline(QByteArrayView address) const
{
    const MachineTile *tile = machine(address);
    return tile && tile->online;
}

void ClassView::rebuildIndex()
{
    m_index.clear();
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        m_index.insert(m_tiles[i].address, i);
}

// Full recount: after it, a tile is a duplicate exactly when another tile has the same non-empty
// key.
void ClassView::markDuplicates()
{
    m_nameCounts.clear();
    for (MachineTile &tile : m_tiles) {
        tile.nameKey = ServerNameKey(tile.serverName());
        if (!tile.nameKey.isEmpty())
            ++m_nameCounts[tile.nameKey];
    }
    for (MachineTile &tile : m_tiles)
        tile.duplicateName = !tile.nameKey.isEmpty() && m_nameCounts.value(tile.nameKey) > 1;
}

// This is the incremental counterpart for one tile leaving key. When the count falls to 1, the one
// remaining holder stops being a duplicate. self is skipped because its own key is being replaced
// by the caller.
void ClassView::forgetName(const QByteArray &key, qsizetype self, bool *changed)
{
    if (key.isEmpty())
        return;
    const auto count = m_nameCounts.find(key);
    if (count == m_nameCounts.end())
        return;
    if (--*count == 0) {
        m_nameCounts.erase(count);
    } else if (*count == 1) {
        for (qsizetype i = 0; i < m_tiles.size(); ++i) {
            if (i != self && m_tiles[i].nameKey == key && m_tiles[i].duplicateName) {
                m_tiles[i].duplicateName = false;
                *changed = true;
            }
        }
    }
}

void ClassView::setNameKey(qsizetype i, const QByteArray &key, bool *changed)
{
    if (m_tiles[i].nameKey == key)
        return;
    // Example: A and B both have key "web1" (count 2, both duplicates). B turns to "web2":
    // forgetName drops "web1" to 1 and clears A, and B's new count of 1 leaves it plain. With
    // count 2, every holder is marked; above 2, the others are already marked.
    forgetName(m_tiles[i].nameKey, i, changed);
    m_tiles[i].nameKey = key;
    const bool wasDuplicate = std::exchange(m_tiles[i].duplicateName, false);
    if (!key.isEmpty()) {
        const int count = ++m_nameCounts[key];
        if (count == 2) {
            for (MachineTile &tile : m_tiles) {
                if (tile.nameKey == key)
                    tile.duplicateName = true;
            }
            *changed = true;
        } else if (count > 2) {
            m_tiles[i].duplicateName = true;
        }
    }
    *changed = *changed || wasDuplicate != m_tiles[i].duplicateName;
}

bool ClassView::refreshTile(MachineTile &tile, qint64 nowMs) const
{
    // lastHeardMs below 0 means never heard. Online and conflict each last OnlineMs after the last
    // datagram, or the last false claim.
    const bool online = tile.lastHeardMs >= 0 && nowMs - tile.lastHeardMs <= OnlineMs;
    const bool conflict = tile.lastConflictMs >= 0 && nowMs - tile.lastConflictMs <= OnlineMs;
    const bool changed = online != tile.online || conflict != tile.conflict;
    tile.online = online;
    tile.conflict = conflict;
    return changed;
}

// Roster machines come first in roster order, at most MaxMachines of them. Empty or repeated
// addresses are skipped. A machine already known keeps its heard state and counters.
void ClassView::setRoster(const QList<RosterEntry> &roster)
{
    const qint64 nowMs = m_clock.monotonicMs();
    QList<MachineTile> tiles;
    QHash<QByteArray, qsizetype> index;
    for (const RosterEntry &entry : roster) {
        if (tiles.size() >= MaxMachines)
            break;
        if (entry.address.isEmpty() || index.contains(entry.address))
            continue;
        MachineTile tile;
        if (const auto old = m_index.constFind(entry.address); old != m_index.cend())
            tile = m_tiles[*old];
        tile.address = entry.address;
        tile.listed = true;
        tile.listedName = entry.serverName;
        tile.listedSeat = entry.seat;
        index.insert(tile.address, tiles.size());
        tiles.append(tile);
    }
    // The machines heard before stay, in the order they were first seen; when there is
    // not room for all, the longest quiet go.
    QList<MachineTile> heard;
    for (const MachineTile &tile : std::as_const(m_tiles)) {
        // An unlisted tile is kept only if something was heard from it. Tiles that came only from
        // the previous roster have lastActivityMs below 0 and go.
        if (!index.contains(tile.address) && tile.lastActivityMs >= 0) {
            MachineTile unlisted = tile;
            unlisted.listed = false;
            unlisted.listedName.clear();
            unlisted.listedSeat.clear();
            heard.append(unlisted);
        }
    }
    // Only heard machines are dropped. The roster part never exceeds MaxMachines, so the loop ends
    // once heard is empty at the latest.
    while (tiles.size() + heard.size() > MaxMachines) {
        const auto quietest = std::min_element(heard.begin(), heard.end(),
                                               [](const MachineTile &a, const MachineTile &b) {
                                                   return a.lastActivityMs < b.lastActivityMs;
                                               });
        heard.erase(quietest);
    }
    tiles.append(heard);
    m_tiles = std::move(tiles);
    rebuildIndex();
    for (MachineTile &tile : m_tiles)
        refreshTile(tile, nowMs);
    markDuplicates();
    Q_EMIT machinesChanged();
}

// Token bucket per sender. Loopback senders are keyed with their port as well, so each local
// program gets its own bucket. m_senders is kept in most-recently-used order and holds at most
// MaxSenders buckets, the least recently used going first.
bool ClassView::takeToken(const QHostAddress &source, quint16 sourcePort, qint64 nowMs)
{
    QByteArray key = addressText(source);
    if (isLoopback(source))
        key += ':' + QByteArray::number(sourcePort);

    auto found = m_senderIndex.find(key);
    if (found == m_senderIndex.end()) {
        // A new sender starts with a full burst of tokens.
        m_senders.push_front(Sender {key, double(SenderBurst), nowMs});
        found = m_senderIndex.insert(key, m_senders.begin());
        if (int(m_senders.size()) > MaxSenders) {
            m_senderIndex.remove(m_senders.back().key);
            m_senders.pop_back();
        }
    } else if (*found != m_senders.begin()) {
        // splice moves the list node without invalidating the iterators stored in m_senderIndex.
        m_senders.splice(m_senders.begin(), m_senders, *found);
    }
    Sender &sender = m_senders.front();
    // Refill by elapsed time: if SenderRatePerSecond were 10, 250 ms would add 2.5 tokens, capped
    // at SenderBurst. A clock step backwards adds none.
    const qint64 elapsed = std::max<qint64>(0, nowMs - sender.refilledMs);
    sender.tokens = std::min(double(SenderBurst),
                             sender.tokens + double(elapsed) * SenderRatePerSecond / 1000.0);
    sender.refilledMs = nowMs;
    if (sender.tokens < 1.0)
        return false;
    sender.tokens -= 1.0;
    return true;
}

// Returns the tile's index, or -1. An existing tile is returned even when create is false. When
// the view is full, the unlisted tile quiet the longest is removed. If every tile is listed, there
// is no room.
qsizetype ClassView::tileFor(const QByteArray &address, bool create, qint64 nowMs, bool *changed)
{
    if (const auto it = m_index.constFind(address); it != m_index.cend())
        return *it;
    if (!create || address.isEmpty())
        return -1;
    if (m_tiles.size() >= MaxMachines) {
        qsizetype quietest = -1;
        for (qsizetype i = 0; i < m_tiles.size(); ++i) {
            if (!m_tiles[i].listed
                && (quietest < 0 || m_tiles[i].lastActivityMs < m_tiles[quietest].lastActivityMs))
                quietest = i;
        }
        if (quietest < 0)
            return -1;
        forgetName(m_tiles[quietest].nameKey, quietest, changed);
        m_index.remove(m_tiles[quietest].address);
        m_tiles.removeAt(quietest);
        // Removing a tile shifts every later index down by one. Indices a caller obtained before
        // this call may now point elsewhere.
        for (auto it = m_index.begin(); it != m_index.end(); ++it) {
            if (*it > quietest)
                --*it;
        }
    }
    MachineTile tile;
    tile.address = address;
    tile.lastActivityMs = nowMs;
    m_index.insert(address, m_tiles.size());
    m_tiles.append(tile);
    *changed = true;
    return m_tiles.size() - 1;
}

bool ClassView::receiveDatagram(QByteArrayView datagram, const QHostAddress &source,
                                quint16 sourcePort)
{
    const qint64 nowMs = m_clock.monotonicMs();
    if (!takeToken(source, sourcePort, nowMs)) {
        ++m_counters.rateLimited;
        return false;
    }
    const std::optional<Announcement> a = ParseAnnouncement(datagram);
    if (!a) {
        ++m_counters.malformed;
        return false;
    }

    const QByteArray sender = addressText(source);
    bool changed = false;
    // Applies change to tile i and notes whether that shows.
    const auto update = [&](qsizetype i, const auto &change) {
        MachineTile &tile = m_tiles[i];
        const MachineTile before = tile;
        change(tile);
        refreshTile(tile, nowMs);
        changed = changed || !sameOnScreen(before, tile);
    };

    // An announcement from another machine's address is not believed. The real sender gets a tile
    // noting what it claimed. The claimed address is marked only if it already has a tile, since
    // none is made for it.
    if (!isLoopback(source) && sender != a->address) {
        ++m_counters.notBelieved;
        const qsizetype own = tileFor(sender, true, nowMs, &changed);
        if (own >= 0) {
            update(own, [&](MachineTile &tile) {
                tile.claimedAddress = a->address;
                tile.lastConflictMs = nowMs;
                tile.lastActivityMs = nowMs;
            });
        }
        const qsizetype claimed = tileFor(a->address, false, nowMs, &changed);
        if (claimed >= 0) {
            update(claimed, [&](MachineTile &tile) {
                tile.claimedBy = sender;
                tile.lastConflictMs = nowMs;
            });
        }
        if (changed)
            Q_EMIT machinesChanged();
        return false;
    }

    const qsizetype server = tileFor(a->address, true, nowMs, &changed);
    if (server < 0) {
        ++m_counters.noRoom;
        if (changed)
            Q_EMIT machinesChanged();
        return false;
    }
    ++m_counters.taken;
    update(server, [&](MachineTile &tile) {
        tile.lastHeardMs = nowMs;
        tile.lastActivityMs = nowMs;
        // Presence replaces the announced name, seat, program, version and totals. Arrival only
        // refreshes the times. Request goes on to count its outcome.
        switch (a->kind) {
        case Announcement::Kind::Presence:
            tile.announced = true;
            tile.heardName = a->serverName;
            tile.heardSeat = a->seat;
            tile.program = a->program;
            tile.version = a->version;
            tile.answered = a->answered;
            tile.notFound = a->notFound;
            return;
        case Announcement::Kind::Arrival:
            return; // counted when it is answered
        case Announcement::Kind::Request:
            break;
        }
        switch (a->outcome) {
        case Announcement::Outcome::Page:
            ++tile.pagesServed;
            break;
        case Announcement::Outcome::NotFound:
            ++tile.notFoundServed;
            break;
        case Announcement::Outcome::Error:
            ++tile.errorsServed;
            break;
        }
    });
    // Presence may have changed the announced name, so the duplicate marks follow here,
    // incrementally.
    setNameKey(server, ServerNameKey(m_tiles[server].serverName()), &changed);

    if (a->kind == Announcement::Kind::Presence) {
        if (changed)
            Q_EMIT machinesChanged();
        return true;
    }

    // The answer of a request heard arriving settles it; its client was counted then.
    const qsizetype open = a->kind == Announcement::Kind::Request && a->number != 0
                               ? openRequest(a->address, a->number)
                               : -1;
    // A settled request neither counts its client again nor adds a second entry.
    if (open >= 0) {
        if (changed)
            Q_EMIT machinesChanged();
        ClassRequest &request = m_requests[open];
        request.waiting = false;
        request.noAnswer = false;
        request.outcome = a->outcome;
        request.settledMs = nowMs;
        Q_EMIT requestUpdated(request);
        return true;
    }

    // A client that is no machine of the class still gets a tile of its own. Making it
    // may move the server's tile, whose index is not used after this.
    const qsizetype client = tileFor(a->client, true, nowMs, &changed);
    if (client >= 0) {
        update(client, [&](MachineTile &tile) {
            ++tile.requestsMade;
            tile.lastActivityMs = nowMs;
        });
    }
    if (changed)
        Q_EMIT machinesChanged();

    ClassRequest request;
    request.id = ++m_lastRequestId;
    request.time = m_clock.now();
    request.atMs = nowMs;
    request.client = a->client;
    request.server = a->address;
    request.target = a->target;
    request.outcome = a->outcome;
    request.targetCut = a->isTruncated("Ziel");
    request.number = a->number;
    if (a->kind == Announcement::Kind::Arrival) {
        request.waiting = true;
        // The wait is capped at MaxWaitMs, which bounds how long the request can stay waiting in
        // updateOnline.
        request.waitMs = qint64(std::min<quint64>(a->waitMs, quint64(MaxWaitMs)));
        request.outcome = Announcement::Outcome::Page; // not known yet
    }
    // Only the latest MaxRequests requests are kept; the oldest is dropped first.
    if (m_requests.size() >= MaxRequests)
        m_requests.removeFirst();
    m_requests.append(request);
    Q_EMIT requestSeen(request);
    return true;
}

qsizetype ClassView::openRequest(const QByteArray &server, quint64 number) const
{
    // The search runs from the newest, so a reused number matches its latest request.
    for (qsizetype i = m_requests.size() - 1; i >= 0; --i) {
        const ClassRequest &r = m_requests[i];
        if (r.number == number && (r.waiting || r.noAnswer) && r.server == server)
            return i;
    }
    return -1;
}

void ClassView::updateOnline()
{
    const qint64 nowMs = m_clock.monotonicMs();
    bool changed = false;
    for (MachineTile &tile : m_tiles)
        changed = refreshTile(tile, nowMs) || changed;
    if (changed)
        Q_EMIT machinesChanged();

    QList<ClassRequest> givenUp;
    for (ClassRequest &request : m_requests) {
        // Example: with waitMs 3000 and atMs 10000, the request is given up once nowMs passes
        // 13000 plus AnswerGraceMs. The signals are sent after the loop, with copies.
        if (request.waiting && nowMs - request.atMs > request.waitMs + AnswerGraceMs) {
            request.waiting = false;
            request.noAnswer = true;
            request.settledMs = nowMs;
            givenUp.append(request);
        }
    }
    for (const ClassRequest &request : std::as_const(givenUp))
        Q_EMIT requestUpdated(request);
}

void ClassView::clearRequests()
{
    m_requests.clear();
    // Tiles that are neither listed nor announced, such as clients only seen making requests, go
    // as well. Removing them shifts indices, so both the index and the duplicate marks are
    // rebuilt.
    m_tiles.removeIf([](const MachineTile &tile) { return !tile.listed && !tile.announced; });
    rebuildIndex();
    markDuplicates();
    for (MachineTile &tile : m_tiles) {
        tile.pagesServed = 0;
        tile.notFoundServed = 0;
        tile.errorsServed = 0;
        tile.requestsMade = 0;
    }
    Q_EMIT machinesChanged();
}

} // namespace www
