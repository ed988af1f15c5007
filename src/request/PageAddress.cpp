// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/PageAddress.h"

#include "os/UniqueFd.h"
#include "pages/PosixPath.h"
#include "protocol/RequestParser.h"
#include "request/PageLookup.h"
#include "text/AsciiCase.h"
#include "text/Cp1252.h"

#include <QByteArrayList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace www {

namespace {

// Compares device and inode, following symbolic links, so two spellings or links of one file count
// as the same; an empty path, such as a lookup that found nothing, never matches.
bool sameFile(const QByteArray &a, const QByteArray &b)
{
    struct stat first;
    struct stat second;
    return !a.isEmpty() && !b.isEmpty() && ::stat(a.constData(), &first) == 0
           && ::stat(b.constData(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

// Case-insensitive, so "A.TXT" counts as a page.
bool endsWithTxt(QByteArrayView name)
{
    return name.size() >= 4 && EqualsIgnoringAsciiCase(name.last(4), ".txt");
}

// Whether a request for target finds the file at page.
bool finds(const QByteArray &webRoot, const QByteArray &target, const QByteArray &page)
{
    // Only a target whose resolved path is this very file counts, not one that merely resembles
    // its path.
    return sameFile(ResolvePagePath(webRoot, MapTargetToPath(target)), page);
}

} // namespace

// The cleaned name must be one path component; "." and ".." would lead to the web root or above
// it.
QByteArray ServerFolder(const QByteArray &webRoot, const QByteArray &serverName)
{
    const QByteArray name = CleanRequestTarget(serverName);
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\\')
        || name.contains('\0'))
        return {};
    return posix::joinPath(webRoot, name) + '/';
}

QByteArray StartPageOf(const QByteArray &webRoot, const QByteArray &serverName)
{
    // Names that cannot be a folder yield no start page, even though the lookup might resolve
    // something for them.
    if (ServerFolder(webRoot, serverName).isEmpty())
        return {};
    return ResolvePagePath(webRoot, MapTargetToPath(CleanRequestTarget(serverName)));
}

QByteArray ExistingServerFolder(const QByteArray &webRoot, const QByteArray &serverName)
{
    const QByteArray folder = ServerFolder(webRoot, serverName);
    if (folder.isEmpty())
        return {};
    // A request for the name alone finds the folder's "index.txt"; the folder is the one
    // that lookup walks into, whether or not the page is there yet.
    const QByteArray name = CleanRequestTarget(serverName);
    struct stat info;
    // The folder spelt exactly like the cleaned name is preferred whenever it is a directory.
    if (::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return folder;
    QByteArray found;
    const UniqueFd root(::open(webRoot.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The listing gets a duplicate, because closedir() closes the descriptor it was given while
    // root still owns its own.
    DIR *listing = root.valid() ? ::fdopendir(::dup(root.get())) : nullptr;
    if (!listing)
        return {};
    // Keeps the smallest name in byte order among case-insensitive matches that are directories.
    // With "Hund.de" and "hund.de" both present, "Hund.de" wins because 'H' sorts before 'h'.
    // Names not below the current best skip the fstatat() call.
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray candidate(entry->d_name);
        if (!EqualsIgnoringAsciiCase(candidate, name) || (!found.isEmpty() && candidate >= found))
            continue;
        if (::fstatat(root.get(), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode))
            found = candidate;
    }
    ::closedir(listing);
    return found.isEmpty() ? QByteArray() : posix::joinPath(webRoot, found) + '/';
}

PageAddress AddressOfPage(const QByteArray &webRoot, const QByteArray &serverName,
                          const QByteArray &pagePath)
{
    PageAddress address;
    address.name = CleanRequestTarget(serverName);
    address.folder = ServerFolder(webRoot, serverName);
    const auto is = [&](PageAddress::Kind kind, const QByteArray &target = {}) {
        address.kind = kind;
        address.target = target;
        return address;
    };
    if (pagePath.isEmpty())
        return is(PageAddress::Kind::Unsaved);

    // Both paths are made canonical, so links and ".." cannot hide whether the page lies below the
    // web root; canonicalPath gives empty for a file that does not exist.
    const QByteArray root = posix::canonicalPath(webRoot);
    const QByteArray page = posix::canonicalPath(pagePath);
    if (page.isEmpty())
        return is(PageAddress::Kind::Unsaved); // bound, but not written yet or gone
    if (root.isEmpty() || !page.startsWith(root.endsWith('/') ? root : root + '/'))
        return is(PageAddress::Kind::OutsideWebRoot);
    // Splits the part below the root into names. With root "/srv/www" and page
    // "/srv/www/hund.de/a.txt", the rest "/hund.de/a.txt" splits into "", "hund.de", "a.txt", and
    // the empty first name is dropped. A root ending in '/' leaves no leading empty name to drop.
    const QByteArrayList names = page.mid(root.size()).split('/').mid(root.endsWith('/') ? 0 : 1);
    // A single name means the file lies directly in the web root.
    if (names.size() < 2)
        return is(PageAddress::Kind::InWebRoot);
    if (!endsWithTxt(names.last()))
        return is(PageAddress::Kind::NotAPage);
    if (address.name.isEmpty())
        return is(PageAddress::Kind::NoServerName);

    // A folder's "index.txt" is what a request for the folder alone finds.
    QByteArrayList path = names;
    // The pair "hund.de", "index.txt" becomes "hund.de" alone, so the empty rest gives the target
    // "hund.de".
    if (EqualsIgnoringAsciiCase(path.last(), "index.txt"))
        path.removeLast();
    const QByteArray rest = path.mid(1).join('/');
    const QByteArray byFolder = rest.isEmpty() ? path.first() : path.first() + '/' + rest;
    // When the folder matches the name in any letter case, the name as the pupil typed it is tried
    // first, giving "Hund.de/a.txt" rather than the folder's own "hund.de/a.txt".
    if (EqualsIgnoringAsciiCase(path.first(), address.name)) {
        const QByteArray byName = rest.isEmpty() ? address.name : address.name + '/' + rest;
        if (finds(webRoot, byName, pagePath))
            return is(PageAddress::Kind::Reachable, byName);
    }
    // The folder's own spelling is the fallback; it is Reachable when it matches the name ignoring
    // case, otherwise the page belongs to another server.
    if (finds(webRoot, byFolder, pagePath))
        return is(EqualsIgnoringAsciiCase(path.first(), address.name)
                      ? PageAddress::Kind::Reachable
                      : PageAddress::Kind::OtherServer,
                  byFolder);
    // A name no request can spell (blanks at its ends, a NUL), or one that another file
    // of the same name in another letter case comes before.
    return is(PageAddress::Kind::InWebRoot);
}

QString PageAddressText(const PageAddress &address)
{
    const QString name = fromCp1252(address.name);
    const QString target = fromCp1252(address.target);
    // Empty when the server name cannot be a folder, so every message below has a variant without
    // the folder hint.
    const QString belongs = address.folder.isEmpty()
                                ? QString()
                                : QStringLiteral("Seiten für ") + name
                                      + QStringLiteral(" gehören in den Ordner ")
                                      + posix::displayPath(address.folder);
    switch (address.kind) {
    case PageAddress::Kind::Reachable:
        return QStringLiteral("Erreichbar als ") + target;
    case PageAddress::Kind::OtherServer:
        return QStringLiteral("Erreichbar als ") + target + QStringLiteral(", nicht unter ") + name
               + (belongs.isEmpty() ? QString() : QStringLiteral(": ") + belongs);
    case PageAddress::Kind::InWebRoot:
    case PageAddress::Kind::OutsideWebRoot:
        if (belongs.isEmpty())
            return QStringLiteral("Nicht erreichbar: Die Datei liegt in keinem Ordner eines "
                                  "Servers.");
        return QStringLiteral("Nicht erreichbar: ") + belongs;
    case PageAddress::Kind::NotAPage:
        return QStringLiteral("Nicht erreichbar: Nur Dateien, deren Name auf .txt endet, sind "
                              "Seiten.");
    case PageAddress::Kind::NoServerName:
        return QStringLiteral("Noch keine Adresse: Trage einen Servernamen ein.");
    // Unsaved with a valid folder says where pages belong. With no name at all it asks for one. A
    // name that cannot be a folder gives an empty line.
    case PageAddress::Kind::Unsaved:
        if (belongs.isEmpty())
            return address.name.isEmpty()
                       ? QStringLiteral("Noch keine Adresse: Trage einen Servernamen ein.")
                       : QString();
        return belongs + QStringLiteral(" (die Startseite heißt index.txt).");
    }
    return QString();
}

} // namespace www
