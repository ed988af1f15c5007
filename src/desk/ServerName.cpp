// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "desk/ServerName.h"

#include "protocol/RequestParser.h"
#include "text/Cp1252.h"

#include <QStringList>

namespace www {

namespace {

// "10.0.0.8 (Platz 3)", or the address alone without a seat.
QString machineText(const RosterEntry &machine)
{
    const QString address = fromCp1252(machine.address);
    // A seat of blanks only counts as no seat, so no empty "(Platz )" is shown; a real seat is
    // shown as it stands, untrimmed.
    if (machine.seat.trimmed().isEmpty())
        return address;
    return address + QStringLiteral(" (Platz ") + fromCp1252(machine.seat) + QLatin1Char(')');
}

// "A", "A und B", "A, B und C".
QString listed(const QList<RosterEntry> &machines)
{
    QStringList texts;
    for (const RosterEntry &machine : machines)
        texts << machineText(machine);
    // No machines give an empty text and one machine gives its text alone; from two on the last is
    // joined with " und ", so three texts A, B, C become "A, B und C".
    if (texts.size() < 2)
        return texts.join(QString());
    const QString last = texts.takeLast();
    return texts.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
}

} // namespace

bool NameLeadsTo(const std::optional<QList<RosterEntry>> &roster, QByteArrayView name,
                 QByteArrayView ownAddress)
{
    if (!roster)
        return true;
    const QByteArray key = ServerNameKey(name);
    // A name with an empty key leads nowhere, even with a roster that is empty.
    if (key.isEmpty())
        return false;
    for (const RosterEntry &machine : *roster) {
        if (ServerNameKey(machine.serverName) == key)
            return machine.address == ownAddress;
    }
    return false;
}

NameStanding JudgeServerName(const std::optional<QList<RosterEntry>> &roster,
                             const QByteArray &ownAddress, const QByteArray &typedName,
                             const QByteArray &savedName)
{
    NameStanding standing;
    // The cleaned name is set before any return, so the texts can show it even for NoName.
    standing.name = CleanRequestTarget(typedName);
    const QByteArray key = ServerNameKey(typedName);
    if (key.isEmpty()) {
        standing.listing = NameStanding::Listing::NoName;
        return standing;
    }
    // Listing stays Unknown and others stays empty; reached is true as NameLeadsTo would answer.
    if (!roster) {
        standing.reached = true;
        return standing;
    }
    bool ownListed = false;
    // One pass in file order: entries with this machine's address only supply listedName and are
    // never counted as others; every other entry whose name has the typed key is collected.
    for (const RosterEntry &machine : *roster) {
        if (machine.address == ownAddress) {
            // A machine whose section appears twice is one machine: the first counts.
            if (!ownListed)
                standing.listedName = machine.serverName;
            ownListed = true;
            continue;
        }
        if (ServerNameKey(machine.serverName) == key)
            standing.others.append(machine);
    }
    if (ServerNameKey(standing.listedName) == key)
        standing.listing = NameStanding::Listing::Listed;
    else if (ServerNameKey(savedName) == key)
        standing.listing = NameStanding::Listing::NoLonger;
    else
        standing.listing = NameStanding::Listing::NotYet;
    // Listed alone is not enough: an earlier entry of another machine with the same key still
    // takes the requests, and reached stays false.
    standing.reached =
        standing.listing == NameStanding::Listing::Listed && NameLeadsTo(roster, key, ownAddress);
    return standing;
}

QString NameNote(const NameStanding &standing, bool withNotYet)
{
    const QString name = fromCp1252(standing.name);
    // Other machines with the name come first, and their note replaces any Listing note.
    if (!standing.others.isEmpty()) {
        if (standing.reached)
            return QStringLiteral("Den Namen ") + name + QStringLiteral(" hat auch ")
                   + listed(standing.others) + QStringLiteral(": Unter ") + name
                   + QStringLiteral(" findet die Klasse nur diesen Rechner, ")
                   + (standing.others.size() == 1 ? QStringLiteral("den anderen nicht.")
                                                  : QStringLiteral("die anderen nicht."));
        // Listed but not reached means the first entry with the name is another machine's, which
        // is also the first of others, so its address is named.
        return QStringLiteral("Den Namen ") + name + QStringLiteral(" hat schon ")
               + listed(standing.others) + QStringLiteral(": Wer ") + name
               + QStringLiteral(" eingibt, kommt ")
               + (standing.listing == NameStanding::Listing::Listed
                      ? QStringLiteral("zu ") + fromCp1252(standing.others.front().address)
                            + QStringLiteral(". ")
                      : QStringLiteral("nicht hierher. "))
               + QStringLiteral("Wähle einen anderen Namen.");
    }
    switch (standing.listing) {
    case NameStanding::Listing::NotYet:
        // Callers pass false to leave the NotYet note out of the line.
        if (!withNotYet)
            return QString();
        return name
               + QStringLiteral(" steht noch nicht in der Klassenliste (www.ini). „Datei › "
                                "Konfiguration speichern“ trägt den Namen ein.");
    case NameStanding::Listing::NoLonger:
        return QStringLiteral("Dein Servername ") + name
               + QStringLiteral(" steht nicht mehr in der Klassenliste (www.ini). „Datei › "
                                "Konfiguration speichern“ trägt ihn wieder ein.");
    // Unknown, NoName and Listed without others add nothing to the line.
    case NameStanding::Listing::Unknown:
    case NameStanding::Listing::NoName:
    case NameStanding::Listing::Listed:
        break;
    }
    return QString();
}

bool AsksBeforeSaving(const NameStanding &standing)
{
    return !standing.others.isEmpty() && standing.listing != NameStanding::Listing::Listed;
}

QString DoubledNameQuestion(const NameStanding &standing)
{
    const QString name = fromCp1252(standing.name);
    // "\r\r" leaves a blank line between the two sentences and the question.
    return QStringLiteral("Den Servernamen ") + name + QStringLiteral(" hat schon ")
           + listed(standing.others)
           + QStringLiteral(".\rZwei Rechner mit einem Namen findet die Klasse nicht beide.\r\r"
                            "Soll ")
           + name
           + QStringLiteral(" trotzdem in www.ini eingetragen werden ?\r(Nein: Platz und Seiten "
                            "werden gespeichert, der Name nicht.)");
}

QString NameKeptOutText(const NameStanding &standing)
{
    return QStringLiteral("Den Servernamen ") + fromCp1252(standing.name)
           + QStringLiteral(" hat schon ") + listed(standing.others)
           + QStringLiteral(": Er steht nicht in www.ini.");
}

} // namespace www
