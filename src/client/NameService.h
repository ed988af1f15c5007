// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "settings/FileStamp.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace www {

// One machine of the class: a section of www.ini other than "common".
struct ClassMachine
{
    QByteArray address; // the section name, as the server there names itself
    QByteArray domain;  // its "Domain" value as read
    QByteArray name;    // that value cleaned like a request target: what pupils type
    QByteArray platz;   // its "Platz" value
};

// How the server part of a target was resolved.
struct Resolution
{
    enum class Kind {
        NoServer, // the target has no server part ("", "/", "http://")
        Address,  // a dotted IPv4 address, used as it is
        Name,     // a server name of the class
        Unknown,  // neither
    };
    Kind kind = Kind::NoServer;
    QByteArray server;  // the server part as typed
    QByteArray address; // where to connect (Address and Name)
    QByteArray name;    // Name: the name as www.ini spells it (cleaned); Address: the name
                        // of the machine with that address, when www.ini has one
    QList<QByteArray> alsoNamedSo; // Name: further addresses with the same name, in file
                                   // order; the first machine in the file wins
    QByteArray platz;              // Name, Address: the seat of that machine in www.ini
    // Name, Address: the other machines of www.ini with that machine's server name, in file
    // order (for Name the ones of alsoNamedSo), with their names and seats.
    QList<ClassMachine> namesakes;
    // Address: where a look-up of the machine's server name leads, the first machine in
    // www.ini with it; empty when the machine has no name there.
    QByteArray nameLeadsTo;
};

// The class's name service: the machines, server names and port of www.ini in the
// configuration directory. The file is only read, never written, and read again when
// it has changed (another size, time stamp or file) since the last look, so that a
// server name saved a moment ago on another machine is found at once.
class NameService
{
public:
    static constexpr quint16 DefaultPort = 5080;

    // Unreadable: there, but not read (no regular file, or it cannot be opened or read);
    // TooLarge: a regular file of more than IniFile::MaxFileSize bytes.
    enum class FileState { Missing, Unreadable, TooLarge, Read };

    explicit NameService(QByteArray iniPath);

    QByteArray iniPath() const { return m_iniPath; }

    // Looks at the file and reads it again when it changed. Returns true when it was
    // read again (the machines or the port may differ).
    bool refresh();

    // Refreshes, then resolves the server part of a target.
    Resolution resolve(const QByteArray &serverPart);

    // As of the last refresh:
    const QList<ClassMachine> &machines() const { return m_machines; }
    quint16 port() const { return m_port; }
    // The "www-port" text when it is there but no port number (5080 is used then).
    const QByteArray &badPortValue() const { return m_badPort; }
    FileState fileState() const { return m_fileState; }
    // Why the file was not read (Unreadable, TooLarge), in the system's words.
    const QString &fileError() const { return m_fileError; }

    // The cleaned server names of all machines that have one, in file order, each once.
    QList<QByteArray> serverNames() const;

    // Whether the machine's server name is given to another machine of the class too
    // (compared as names are resolved: without regard to ASCII letter case).
    bool nameGivenTwice(const ClassMachine &machine) const;

    // What an entry of the class list opens: the machine's server name, or its address
    // when it has no name or shares it with another machine (a look-up of the name reaches
    // only the first of them). The server there answers its address with the start page
    // of its own server name.
    QByteArray targetOf(const ClassMachine &machine) const;

    // Known server names close to a name the class does not have, for "Meintest du ...?",
    // letter case aside: those one edit away (a letter added, left out, changed, or two
    // neighbours swapped), those the typed text is the start of ("pferde" of
    // "pferde.de"), those that differ from it only after the last dot ("pferde.com" and
    // "pferde.de"), and the name without a leading "www.". Each once, in file order;
    // nothing for a name the class has.
    QList<QByteArray> suggestionsFor(const QByteArray &serverPart) const;

private:
    void read();

    QByteArray m_iniPath;
    bool m_looked = false;
    FileStamp m_stamp;
    QList<ClassMachine> m_machines;
    QHash<QByteArray, int> m_namesGiven; // lower-cased server name -> machines with it
    quint16 m_port = DefaultPort;
    QByteArray m_badPort;
    FileState m_fileState = FileState::Missing;
    QString m_fileError;
};

} // namespace www
