// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "client/NameService.h"

#include "client/Target.h"
#include "settings/IniFile.h"
#include "text/AsciiCase.h"

#include <QFile>
#include <QSet>

#include <utility>

namespace www {

NameService::NameService(QByteArray iniPath)
    : m_iniPath(std::move(iniPath))
{
}

bool NameService::refresh()
{
    // The first call always reads, because m_looked starts false; later calls read only when the
    // stamp differs from the one seen last.
    const FileStamp stamp = FileStamp::ofPath(m_iniPath);
    if (m_looked && stamp == m_stamp)
        return false;
    m_looked = true;
    m_stamp = stamp;
    read();
    return true;
}

void NameService::read()
{
    // Everything is reset first, so nothing from an earlier read survives a missing or unreadable
    // file.
    m_machines.clear();
    m_namesGiven.clear();
    m_port = DefaultPort;
    m_badPort.clear();
    m_fileError.clear();

    IniFile ini(m_iniPath);
    // The stamp already shows no file, so no open is tried.
    if (!m_stamp.exists) {
        m_fileState = FileState::Missing;
        return;
    }
    // Fills m_fileError when the file cannot be read.
    ini.reload(&m_fileError);
    switch (ini.fileState()) {
    case IniFile::FileState::Missing: // gone since the look at its stamp
        m_fileState = FileState::Missing;
        return;
    case IniFile::FileState::Unreadable:
        m_fileState = FileState::Unreadable;
        return;
    case IniFile::FileState::TooLarge:
        m_fileState = FileState::TooLarge;
        return;
    case IniFile::FileState::Read:
        break;
    }
    m_fileState = FileState::Read;

    const QByteArray portText = ini.readString("common", "www-port", QByteArray());
    // An absent or empty value keeps 5080; "70000" or "0" is out of range and is kept as the bad
    // text, while the port stays 5080.
    if (!portText.isEmpty()) {
        const std::optional<qint32> port = IniFile::parseInteger(portText);
        if (port && *port >= 1 && *port <= 65535)
            m_port = quint16(*port);
        else
            m_badPort = portText;
    }

    const QList<QByteArray> sections = ini.sectionNames();
    m_machines.reserve(sections.size());
    for (const QByteArray &section : sections) {
        // A server started without an address text keeps its settings in the section
        // with the empty name; there is nothing to connect to.
        if (EqualsIgnoringAsciiCase(section, "common") || section.trimmed().isEmpty())
            continue;
        ClassMachine machine;
        // The address is the trimmed section name, and it is compared byte for byte in resolve.
        machine.address = section.trimmed();
        machine.domain = ini.readString(section, "Domain", QByteArray());
        machine.name = CleanServerName(machine.domain);
        machine.platz = ini.readString(section, "Platz", QByteArray());
        // Counts machines per lower-cased name; nameGivenTwice and suggestionsFor rely on these
        // counts.
        if (!machine.name.isEmpty())
            ++m_namesGiven[AsciiLower(machine.name)];
        m_machines.append(machine);
    }
}

QList<QByteArray> NameService::serverNames() const
{
    QList<QByteArray> names;
    QSet<QByteArray> seen; // lower-cased
    for (const ClassMachine &machine : m_machines) {
        if (machine.name.isEmpty())
            continue;
        // Names that differ only in case count as one, and the spelling of the first machine in
        // file order is kept.
        const QByteArray folded = AsciiLower(machine.name);
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        names.append(machine.name);
    }
    return names;
}

bool NameService::nameGivenTwice(const ClassMachine &machine) const
{
    // value() gives 0 for a name no machine has.
    return !machine.name.isEmpty() && m_namesGiven.value(AsciiLower(machine.name)) > 1;
}

namespace {

// Whether a and b (lower-cased) are one edit apart: one byte inserted, deleted or
// changed, or two neighbours swapped.
bool oneEditApart(QByteArrayView a, QByteArrayView b)
{
    // Puts the shorter text in a, so only an insertion into a has to be checked.
    if (a.size() > b.size())
        std::swap(a, b);
    if (b.size() - a.size() > 1)
        return false;
    qsizetype i = 0;
    // i becomes the length of the common prefix.
    while (i < a.size() && a[i] == b[i])
        ++i;
    // Only texts of equal size can share a prefix as long as b.
    if (i == b.size())
        return false;        // equal
    // "zo.de" and "zoo.de": i is 2, and ".de" equals ".de" after b's extra byte.
    if (a.size() < b.size()) // b has one byte more, at i
        return a.sliced(i) == b.sliced(i + 1);
    if (a.sliced(i + 1) == b.sliced(i + 1))
        return true; // one changed
    // A swap of neighbours: "pfedre" and "pferde" differ at 3, the bytes at 3 and 4 cross-match
    // and the rest "e" is equal.
    return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i]
           && a.sliced(i + 2) == b.sliced(i + 2);
}

} // namespace

QByteArray NameService::targetOf(const ClassMachine &machine) const
{
    // A shared name leads only to the first machine that has it, so the address is used instead.
    return machine.name.isEmpty() || nameGivenTwice(machine) ? machine.address : machine.name;
}

namespace {

// Whether a and b (lower-cased) have the same text before their last dot, not empty, and
// differ after it: "pferde.com" and "pferde.de".
bool otherEnding(QByteArrayView a, QByteArrayView b)
{
    const qsizetype dotA = a.lastIndexOf('.');
    const qsizetype dotB = b.lastIndexOf('.');
    // dotA > 0 rules out names without a dot and names that start with one.
    return dotA > 0 && dotA == dotB && a.first(dotA) == b.first(dotB) && a != b;
}

// Whether the known name (lower-cased) is close to what was typed (lower-cased).
bool closeTo(QByteArrayView known, QByteArrayView typed)
{
    // The prefix case needs the known name to be strictly longer than the typed text.
    return oneEditApart(known, typed) || (known.startsWith(typed) && known.size() > typed.size())
           || otherEnding(known, typed);
}

} // namespace

QList<QByteArray> NameService::suggestionsFor(const QByteArray &serverPart) const
{
    const QByteArray wanted = AsciiLower(CleanServerName(serverPart));
    // A name the class has gets no suggestions, even when it differs from a known spelling only in
    // case.
    if (wanted.isEmpty() || m_namesGiven.contains(wanted))
        return {};
    const QByteArray withoutWww = wanted.startsWith("www.") ? wanted.sliced(4) : QByteArray();
    QList<QByteArray> found;
    for (const QByteArray &name : serverNames()) {
        const QByteArray folded = AsciiLower(name);
        if (closeTo(folded, wanted) || (!withoutWww.isEmpty() && folded == withoutWww))
            found.append(name);
    }
    return found;
}

Resolution NameService::resolve(const QByteArray &serverPart)
{
    // Reads the file again first, so a name saved a moment ago resolves.
    refresh();
    Resolution result;
    result.server = serverPart;
    // An empty server part stays NoServer.
    if (serverPart.isEmpty())
        return result;

    if (ParseDottedIPv4(serverPart)) {
        result.kind = Resolution::Kind::Address;
        result.address = serverPart;
        for (const ClassMachine &machine : std::as_const(m_machines)) {
            if (machine.address == serverPart) {
                result.name = machine.name;
                result.platz = machine.platz;
                break;
            }
        }
        if (result.name.isEmpty())
            return result;
        // The name of the machine, when others have it too, leads to the first of them.
        for (const ClassMachine &machine : std::as_const(m_machines)) {
            // The loop also meets the machine itself, so nameLeadsTo can be serverPart, but that
            // machine is never added to namesakes.
            if (!EqualsIgnoringAsciiCase(machine.name, result.name))
                continue;
            if (result.nameLeadsTo.isEmpty())
                result.nameLeadsTo = machine.address;
            if (machine.address != serverPart)
                result.namesakes.append(machine);
        }
        return result;
    }

    const QByteArray wanted = CleanServerName(serverPart);
    for (const ClassMachine &machine : std::as_const(m_machines)) {
        if (machine.name.isEmpty() || !EqualsIgnoringAsciiCase(machine.name, wanted))
            continue;
        // Only the first match in file order sets address, name and seat; each later match is
        // added to alsoNamedSo and namesakes.
        if (result.kind == Resolution::Kind::Name) {
            result.alsoNamedSo.append(machine.address);
            result.namesakes.append(machine);
            continue;
        }
        result.kind = Resolution::Kind::Name;
        result.address = machine.address;
        result.name = machine.name;
        result.platz = machine.platz;
    }
    // No match leaves kind at NoServer, so it is set to Unknown here.
    if (result.kind != Resolution::Kind::Name)
        result.kind = Resolution::Kind::Unknown;
    return result;
}

} // namespace www
