// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "classroom/Announcement.h"

#include <QByteArray>

// Datagrams as a server of the class sends them, for tests that feed a class view.

inline QByteArray PresenceDatagram(const QByteArray &address, const QByteArray &name,
                                   const QByteArray &seat = "1", quint64 answered = 0)
{
    www::Announcement a;
    a.kind = www::Announcement::Kind::Presence;
    a.address = address;
    a.serverName = name;
    a.seat = seat;
    a.program = "www-serverd";
    a.version = "1.0.0";
    a.answered = answered;
    return www::FormatAnnouncement(a);
}

// An answered request; number: the one of its arrival, 0 for a server that announced none.
inline QByteArray
RequestDatagram(const QByteArray &server, const QByteArray &client, const QByteArray &target,
                www::Announcement::Outcome outcome = www::Announcement::Outcome::Page,
                quint64 number = 0)
{
    www::Announcement a;
    a.kind = www::Announcement::Kind::Request;
    a.address = server;
    a.client = client;
    a.target = target;
    a.outcome = outcome;
    a.number = number;
    return www::FormatAnnouncement(a);
}

// A request that has arrived and waits waitMs for its answer.
inline QByteArray ArrivalDatagram(const QByteArray &server, const QByteArray &client,
                                  const QByteArray &target, quint64 number, quint64 waitMs = 1000)
{
    www::Announcement a;
    a.kind = www::Announcement::Kind::Arrival;
    a.address = server;
    a.client = client;
    a.target = target;
    a.number = number;
    a.waitMs = waitMs;
    return www::FormatAnnouncement(a);
}
