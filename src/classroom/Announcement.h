// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "protocol/Wire.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

#include <optional>

namespace www {

// The UDP port of the class's announcements unless www.ini names another ("klassen-port").
inline constexpr quint16 DefaultClassPort = 5081;

// What a server tells the class about itself, in one UDP datagram (docs/class-view.md).
//
// The datagram is plain text that a class can read in a packet capture: a first line
// "WWW-KLASSE 1 DA" (presence), "WWW-KLASSE 1 EINGANG" (a request has arrived and waits
// for its answer) or "WWW-KLASSE 1 ANFRAGE" (one answered request), then one
// "Key: value" line per field; every line, the last one too, ends with CR LF.
//
//   WWW-KLASSE 1 DA          WWW-KLASSE 1 EINGANG       WWW-KLASSE 1 ANFRAGE
//   Adresse: 10.0.0.7        Adresse: 10.0.0.7          Adresse: 10.0.0.7
//   Name: zoo.de             Client: 10.0.0.9           Client: 10.0.0.9
//   Platz: 12                Ziel: zoo.de/tiere.txt     Ziel: zoo.de/tiere.txt
//   Programm: www-serverd    Nummer: 18                 Ergebnis: Seite
//   Version: 1.0.0           Wartezeit: 1000            Nummer: 18
//   Beantwortet: 17
//   Nicht-gefunden: 3
//
// "Nummer" pairs an answer with its arrival; an ANFRAGE without it (from a server that
// does not announce arrivals) stands alone. A listener of before drops EINGANG as an
// unknown kind and ignores "Nummer", so it still shows every answered request.
//
// Values are 8-bit bytes (Windows-1252) as the server holds them. A byte below 0x20, 0x7F
// and '%' are written as '%' and two upper-case hexadecimal digits ("%0D", "%25"); every
// other byte stands for itself. A datagram is at most MaxDatagramSize bytes: when the
// values do not fit, the longest are cut (never a number) and a line "Gekuerzt: " names
// the cut keys, separated by blanks, after the other lines.
struct Announcement
{
    static constexpr qsizetype MaxDatagramSize = 512;
    static constexpr int Version = 1;

    enum class Kind {
        Presence, // "DA": the server runs; sent every two seconds
        Request,  // "ANFRAGE": the server has answered one request
        Arrival,  // "EINGANG": a request has arrived; its answer follows
    };
    // How the request was answered: "Seite" (a page frame), "nicht gefunden" (a not-found
    // frame), "Fehler" (an error frame, for an empty target).
    using Outcome = AnswerKind;

    Kind kind = Kind::Presence;
    QByteArray address; // "Adresse": the sender's own address, as the server names itself

    // Presence
    QByteArray serverName; // "Name": the server name field as it stands, may be empty
    QByteArray seat;       // "Platz": the seat, may be empty
    QByteArray program;    // "Programm": "www-server", "www-serverd"
    QByteArray version;    // "Version": the program's version
    quint64 answered = 0;  // "Beantwortet": requests answered with a frame so far
    quint64 notFound = 0;  // "Nicht-gefunden": of those, answered with a not-found frame

    // Request and arrival
    QByteArray client;               // "Client": the address the request came from
    QByteArray target;               // "Ziel": the request target, may be empty
    Outcome outcome = Outcome::Page; // "Ergebnis" (request only)
    // "Nummer": the request's number in the server's run, counted from 1, the same in its
    // arrival and its answer. An arrival always has one; a request writes it only when it
    // is not 0 (0: no arrival was announced for it).
    quint64 number = 0;
    quint64 waitMs = 0; // "Wartezeit" (arrival only): the display delay it is held back by

    // The keys whose values were cut to fit ("Name", "Ziel", ...), in the order of the
    // datagram's lines. Formatting keeps the keys named here and adds those it cuts.
    QByteArrayList truncated;

    bool isTruncated(QByteArrayView key) const { return truncated.contains(key); }
    bool operator==(const Announcement &) const = default;
};

// The datagram for a, at most MaxDatagramSize bytes. It does not check a: an empty
// address or client gives a datagram that ParseAnnouncement drops.
QByteArray FormatAnnouncement(const Announcement &a);

// The announcement in a datagram, or nothing for a datagram to drop: longer than
// MaxDatagramSize, another first line, another version or kind, a line that is no
// "Key: value" ending in CR LF, a raw control byte or a broken '%' escape in a value, a
// key given twice, a missing key of the kind, an empty "Adresse" or "Client", a number
// that is no decimal count, an unknown "Ergebnis". Keys of no meaning to the kind are
// ignored, so that later senders may add some; "Nummer" of a request may be missing.
std::optional<Announcement> ParseAnnouncement(QByteArrayView datagram);

// The wire texts of the outcomes ("Seite", "nicht gefunden", "Fehler").
QByteArray OutcomeText(Announcement::Outcome outcome);

} // namespace www
