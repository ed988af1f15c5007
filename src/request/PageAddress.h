// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QString>

namespace www {

// Under which address the class reaches a page file, found with the mapping the request
// service uses: the target is taken apart and looked up below the web root as a request
// would be (exact names first, then without regard to letter case), and only a target that
// finds this very file counts.
struct PageAddress
{
    enum class Kind {
        Reachable,      // under the server name: target
        OtherServer,    // in the folder of another server name: reachable as target only
        InWebRoot,      // directly in the web root, outside every server's folder
        OutsideWebRoot, // not below the web root at all
        NotAPage,       // its name does not end in ".txt": no request finds it
        NoServerName,   // no server name yet, so no address
        Unsaved,        // the editor is bound to no file
    };
    Kind kind = Kind::Unsaved;
    QByteArray target; // Reachable, OtherServer: what a browser asks for
    QByteArray folder; // where the pages of the server name belong: web root + name + '/'
    QByteArray name;   // the server name, cleaned as a request target is
};

// The address of the page file pagePath, for the server name serverName (as typed). An
// empty pagePath stands for an editor bound to no file (Unsaved). "index.txt" of a folder
// is reached by the folder's name alone.
PageAddress AddressOfPage(const QByteArray &webRoot, const QByteArray &serverName,
                          const QByteArray &pagePath);

// The line that tells the pupil about it, e.g. "Erreichbar als hundeschule.de/tiere.txt"
// or "Nicht erreichbar: Seiten für hundeschule.de gehören in den Ordner …".
QString PageAddressText(const PageAddress &address);

// The folder the pages of serverName belong in (web root + the cleaned name + '/'), or
// empty when the name is empty or cannot be a folder name (a '/', '\' or NUL in it, "."
// or "..").
QByteArray ServerFolder(const QByteArray &webRoot, const QByteArray &serverName);

// The page a request for serverName alone finds (the "index.txt" of its folder, found as
// the request service finds it), or empty when there is none yet.
QByteArray StartPageOf(const QByteArray &webRoot, const QByteArray &serverName);

// The folder that requests for serverName reach, when there is one: the one spelt like the
// name, else the first in byte order whose name differs from it in letter case only, as
// the request service looks it up. Empty when there is none (or the name cannot be one).
QByteArray ExistingServerFolder(const QByteArray &webRoot, const QByteArray &serverName);

} // namespace www
