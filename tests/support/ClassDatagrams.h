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

inline QByteArray
RequestDatagram(const QByteArray &server, const QByteArray &client, const QByteArray &target,
                www::Announcement::Outcome outcome = www::Announcement::Outcome::Page)
{
    www::Announcement a;
    a.kind = www::Announcement::Kind::Request;
    a.address = server;
    a.client = client;
    a.target = target;
    a.outcome = outcome;
    return www::FormatAnnouncement(a);
}
