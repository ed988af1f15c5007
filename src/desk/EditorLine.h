// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "desk/PageMove.h"
#include "desk/ServerName.h"
#include "request/PageAddress.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace www {

// What the desktop program knows when it tells the pupil, in the line under the editor,
// where the page in the editor is reached.
struct EditorLineFacts
{
    PageAddress page;  // AddressOfPage of the editor's file for the typed name
    NameStanding name; // JudgeServerName of the typed name
    // For a page in another name's folder (PageAddress::Kind::OtherServer): a browser
    // asking for that folder's name comes to this machine (NameLeadsTo).
    bool folderReached = true;
    // A request for the typed name alone finds no page: the folder has no "index.txt".
    bool startPageMissing = false;
    // Moving the pages of an earlier name to the typed name, when it is offered, and the
    // folder (a path ending with '/') they are still in; empty otherwise.
    std::optional<MoveOffer> move;
    QByteArray pagesLeftIn;
};

// What the desktop program has in hand for the line.
struct EditorLineInputs
{
    QByteArray webRoot;
    QByteArray ownAddress; // LocalAddress, the name of this machine's section in www.ini
    QByteArray typedName;  // the server name field
    QByteArray savedName;  // the name last found in www.ini at start or written there
    QByteArray pageFile;   // the editor's file; empty when it is bound to none
    // The name before the last rename whose folder held pages; empty when there was none.
    QByteArray earlierName;
    // The machines of www.ini; nothing when it could not be read.
    std::optional<QList<RosterEntry>> roster;
};

// Looks at the web root and judges the name: the facts of the line. The move is offered
// for the earlier name's folder, else for the folder of another name the editor's page
// lies in, and never to a name another machine has.
EditorLineFacts GatherEditorLineFacts(const EditorLineInputs &inputs);

struct EditorLine
{
    enum class Tone {
        Plain,   // where pages belong, what is still to do
        Good,    // the page is reached under the name, and nothing is amiss
        Warning, // the page is not reached, or the name is another machine's too
    };
    QString text;
    Tone tone = Tone::Plain;
};

// The line never names an address that no browser of the class reaches: "Erreichbar als"
// only where the name leads to this machine in www.ini (or www.ini could not be read);
// otherwise it says why not and what to do. Then, where they apply: that the start page
// the class sees under the bare name is "index.txt" and still missing, which machines
// have the name too, that the name is not yet or no longer in www.ini, and where the
// pages of an earlier name still are.
EditorLine ComposeEditorLine(const EditorLineFacts &facts);

} // namespace www
