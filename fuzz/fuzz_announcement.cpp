// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// The class announcements both ways.
//
// An input that does not begin with 0xFF is a datagram: when ParseAnnouncement takes it,
// it is at most 512 bytes, has an address (and a client for a request or an arrival), and
// formatting what was read gives a datagram that reads back the same and formats the same
// again.
//
// An input that begins with 0xFF builds an announcement: byte 1 picks the kind, the
// outcome and whether a request has a number, then for each text value one byte gives its
// length in units of four and the value follows. Its datagram is at most 512 bytes and
// reads back: every value whole, or flagged as cut and a shorter prefix of what was given.

#include "classroom/Announcement.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

using www::Announcement;

[[noreturn]] void fail(const char *what, const QByteArray &datagram)
{
    std::fprintf(stderr, "%s\n--- datagram (percent-encoded) ---\n%s\n", what,
                 datagram.toPercentEncoding(" :-./").constData());
    std::abort();
}

void checkParsed(const Announcement &a, const QByteArray &datagram)
{
    if (a.address.isEmpty() || (a.kind != Announcement::Kind::Presence && a.client.isEmpty()))
        fail("taken without an address or client", datagram);
    const QByteArray again = www::FormatAnnouncement(a);
    if (again.size() > Announcement::MaxDatagramSize)
        fail("formatted datagram too long", again);
    const std::optional<Announcement> reread = www::ParseAnnouncement(again);
    if (!reread || !(*reread == a))
        fail("formatted datagram does not read back", again);
    if (www::FormatAnnouncement(*reread) != again)
        fail("formatting is not stable", again);
}

void checkBuilt(const uint8_t *data, size_t size)
{
    if (size < 2)
        return;
    Announcement a;
    a.kind = (data[1] & 1) ? Announcement::Kind::Request : Announcement::Kind::Presence;
    if ((data[1] & 0x81) == 0x81)
        a.kind = Announcement::Kind::Arrival;
    a.outcome = Announcement::Outcome((data[1] >> 1) % 3);
    a.answered = data[1] * 0x0101010101010101ULL;
    a.notFound = size;
    if (a.kind != Announcement::Kind::Presence) {
        a.number = (data[1] & 0x40) ? size : 0;
        a.waitMs = a.kind == Announcement::Kind::Arrival ? data[1] * 1000ULL : 0;
    }
    using Text = std::pair<const char *, QByteArray Announcement::*>;
    const Text presence[] = {{"Adresse", &Announcement::address},
                             {"Name", &Announcement::serverName},
                             {"Platz", &Announcement::seat},
                             {"Programm", &Announcement::program},
                             {"Version", &Announcement::version}};
    const Text request[] = {{"Adresse", &Announcement::address},
                            {"Client", &Announcement::client},
                            {"Ziel", &Announcement::target}};
    const Text *texts = a.kind == Announcement::Kind::Presence ? presence : request;
    const size_t count =
        a.kind == Announcement::Kind::Presence ? std::size(presence) : std::size(request);

    size_t pos = 2;
    for (size_t i = 0; i < count; ++i) {
        const size_t length =
            pos < size ? std::min<size_t>(size_t(data[pos]) * 4, size - pos - 1) : 0;
        if (pos < size) {
            a.*texts[i].second =
                QByteArray(reinterpret_cast<const char *>(data + pos + 1), qsizetype(length));
            pos += 1 + length;
        }
    }
    a.address.prepend('a');
    a.client.prepend('c');

    const QByteArray datagram = www::FormatAnnouncement(a);
    if (datagram.size() > Announcement::MaxDatagramSize)
        fail("datagram too long", datagram);
    const std::optional<Announcement> read = www::ParseAnnouncement(datagram);
    if (!read)
        fail("datagram does not read back", datagram);
    for (size_t i = 0; i < count; ++i) {
        const QByteArray &given = a.*texts[i].second;
        const QByteArray &got = (*read).*texts[i].second;
        if (read->isTruncated(texts[i].first)) {
            if (got.size() >= given.size() || !given.startsWith(got))
                fail("a cut value is no shorter prefix", datagram);
        } else if (got != given) {
            fail("a value changed", datagram);
        }
    }
    if (a.kind == Announcement::Kind::Presence
        && (read->answered != a.answered || read->notFound != a.notFound))
        fail("a count changed", datagram);
    if (a.kind == Announcement::Kind::Request && read->outcome != a.outcome)
        fail("the outcome changed", datagram);
    if (read->number != a.number || read->waitMs != a.waitMs)
        fail("the number or the wait changed", datagram);
    checkParsed(*read, datagram);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 0 && data[0] == 0xFF) {
        checkBuilt(data, size);
        return 0;
    }
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<Announcement> a = www::ParseAnnouncement(datagram);
    if (!a)
        return 0;
    if (datagram.size() > Announcement::MaxDatagramSize)
        fail("oversized datagram taken", datagram);
    checkParsed(*a, datagram);
    return 0;
}
