// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "desk/PageMove.h"

#include "pages/PosixPath.h"
#include "pages/ServerFolders.h"
#include "protocol/RequestParser.h"
#include "request/PageAddress.h"
#include "text/Cp1252.h"

namespace www {

namespace {

// The last name of a folder path that ends with '/'.
QByteArray folderName(const QByteArray &folder)
{
    return posix::lastNameOf(folder.endsWith('/') ? folder.chopped(1) : folder);
}

} // namespace

bool PagesUnderName(const QByteArray &webRoot, const QByteArray &name)
{
    const QByteArray folder = ExistingServerFolder(webRoot, name);
    return !folder.isEmpty()
           && ContentOfFolder(webRoot, folderName(folder)) == FolderContent::Pages;
}

std::optional<MoveOffer> OfferToMovePages(const QByteArray &webRoot, const QByteArray &earlierName,
                                          const QByteArray &typedName)
{
    const QByteArray from = ExistingServerFolder(webRoot, earlierName);
    if (from.isEmpty() || ServerFolder(webRoot, typedName).isEmpty())
        return std::nullopt;
    const QByteArray to = ExistingServerFolder(webRoot, typedName);
    if (!to.isEmpty()) {
        if (posix::canonicalPath(to) == posix::canonicalPath(from)
            || ContentOfFolder(webRoot, folderName(to)) != FolderContent::Empty)
            return std::nullopt;
    }
    MoveOffer offer {folderName(from), CleanRequestTarget(typedName)};
    if (ContentOfFolder(webRoot, offer.from) != FolderContent::Pages)
        return std::nullopt;
    // An empty folder that requests for the typed name reach (perhaps spelt in another
    // letter case) gives way to the pages under its own spelling: a second folder beside
    // it would catch the requests spelt like it.
    if (!to.isEmpty())
        offer.to = folderName(to);
    return offer;
}

bool MovePages(const QByteArray &webRoot, const MoveOffer &offer, const QByteArray &pageFile,
               QByteArray *movedPageFile, QString *error)
{
    // Where the editor's file lies, taken before the move (afterwards the old path is gone).
    const QByteArray oldFolder = posix::canonicalPath(posix::joinPath(webRoot, offer.from));
    const QByteArray page = pageFile.isEmpty() ? QByteArray() : posix::canonicalPath(pageFile);
    if (!MoveFolderBelow(webRoot, offer.from, offer.to, error))
        return false;
    *movedPageFile = pageFile;
    if (!oldFolder.isEmpty() && page.startsWith(oldFolder + '/'))
        *movedPageFile = posix::joinPath(webRoot, offer.to) + page.mid(oldFolder.size());
    return true;
}

QString MoveOfferText(const MoveOffer &offer)
{
    return QStringLiteral("Seiten nach ") + fromCp1252(offer.to) + QStringLiteral(" verschieben");
}

} // namespace www
