// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "classroom/ClassView.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace www {

// Where the server name typed into the desktop program stands in the class list, www.ini,
// which is where the browsers of the class look names up: the first machine in the file
// with a name is the one a name leads to. Names compare as pupils type them
// (ServerNameKey).
struct NameStanding
{
    enum class Listing {
        Unknown,  // www.ini could not be read: nothing is said about the class list
        NoName,   // no server name typed
        Listed,   // www.ini gives this machine the typed name
        NotYet,   // www.ini gives this machine another name or none
        NoLonger, // the name this program last read from or wrote to www.ini is gone from it
    };
    Listing listing = Listing::Unknown;
    QByteArray name; // the typed name, cleaned as a request target (as the texts show it)
    // The other machines of www.ini with the typed name, in file order.
    QList<RosterEntry> others;
    // A browser asking for the name comes to this machine: Listed, and no machine before it
    // in www.ini has the name. Also true while the list is Unknown.
    bool reached = false;
    // This machine's "Domain" in www.ini as it stands there; empty when it has none.
    QByteArray listedName;
};

// roster: the machines of www.ini, nothing when the file could not be read (a missing
// file lists none). savedName: the name this program last found in www.ini at start or
// wrote there.
NameStanding JudgeServerName(const std::optional<QList<RosterEntry>> &roster,
                             const QByteArray &ownAddress, const QByteArray &typedName,
                             const QByteArray &savedName);

// Whether a browser asking for name comes to the machine ownAddress: the first machine of
// www.ini with that name is it. True when the roster is unknown.
bool NameLeadsTo(const std::optional<QList<RosterEntry>> &roster, QByteArrayView name,
                 QByteArrayView ownAddress);

// What the line under the editor says about the name in the class list, or nothing:
// which machines have it too (address and seat), that it is not yet or no longer in
// www.ini and how "Konfiguration speichern" puts it there. NotYet is told only when
// withNotYet is set.
QString NameNote(const NameStanding &standing, bool withNotYet = true);

// Whether "Konfiguration speichern" asks before writing the name: another machine has it
// and this one does not have it in www.ini yet.
bool AsksBeforeSaving(const NameStanding &standing);

// The question "Konfiguration speichern" asks then; its lines are separated by CR.
// "&Ja" writes the name anyway; "&Nein", also Enter, saves the seat and the pages and
// keeps the name www.ini has for this machine.
QString DoubledNameQuestion(const NameStanding &standing);

// What the confirmation adds when the name was kept out of www.ini.
QString NameKeptOutText(const NameStanding &standing);

} // namespace www
