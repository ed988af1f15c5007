// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace www {

// Moving the pages along when the server is renamed: the folder of the earlier name goes
// to the new name, inside the web root.
struct MoveOffer
{
    QByteArray from; // the folder of the earlier name below the web root, as it is spelt there
    QByteArray to;   // the new name, cleaned as a request target: the folder it will have
};

// Offered when the folder that requests for earlierName reach holds pages, the typed name
// can be a folder name, and the folder requests for it would reach is missing or empty (and
// is not that same folder, as after a change of letter case only).
std::optional<MoveOffer> OfferToMovePages(const QByteArray &webRoot, const QByteArray &earlierName,
                                          const QByteArray &typedName);

// Whether the folder that requests for name reach holds pages: after a rename from name,
// it is the earlier name whose pages may move.
bool PagesUnderName(const QByteArray &webRoot, const QByteArray &name);

// Moves the folder (MoveFolderBelow: one rename that replaces nothing but an empty folder)
// and gives the path the editor's file has afterwards: pageFile itself when it did not lie
// in the moved folder. On failure returns false with *error set, and nothing moved.
bool MovePages(const QByteArray &webRoot, const MoveOffer &offer, const QByteArray &pageFile,
               QByteArray *movedPageFile, QString *error);

// The text of the offer in the line under the editor: "Seiten nach lena.de verschieben".
QString MoveOfferText(const MoveOffer &offer);

} // namespace www
