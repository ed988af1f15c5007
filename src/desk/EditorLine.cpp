// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "desk/EditorLine.h"

#include "pages/PosixPath.h"
#include "text/Cp1252.h"

#include <QStringList>

namespace www {

namespace {

// The first part of a target: the folder below the web root that it names.
QByteArray folderOf(const QByteArray &target)
{
    // "zoo.de/tiere.txt" gives "zoo.de". A target with no slash is returned whole.
    const qsizetype slash = target.indexOf('/');
    return slash < 0 ? target : target.left(slash);
}

} // namespace

EditorLineFacts GatherEditorLineFacts(const EditorLineInputs &in)
{
    EditorLineFacts facts;
    facts.page = AddressOfPage(in.webRoot, in.typedName, in.pageFile);
    facts.name = JudgeServerName(in.roster, in.ownAddress, in.typedName, in.savedName);
    // folderReached is computed only for OtherServer; for every other kind it keeps its default.
    if (facts.page.kind == PageAddress::Kind::OtherServer)
        facts.folderReached = NameLeadsTo(in.roster, folderOf(facts.page.target), in.ownAddress);
    // A missing start page is reported only when the page has a folder and StartPageOf finds
    // nothing for the typed name.
    facts.startPageMissing =
        !facts.page.folder.isEmpty() && StartPageOf(in.webRoot, in.typedName).isEmpty();
    // Pages never move to a name that another machine has.
    const bool movable = facts.name.others.isEmpty();
    // A move from the earlier name is tried first. Only if none is offered is a move tried from
    // the folder the page actually sits in.
    if (movable && !in.earlierName.isEmpty())
        facts.move = OfferToMovePages(in.webRoot, in.earlierName, in.typedName);
    if (movable && !facts.move && facts.page.kind == PageAddress::Kind::OtherServer)
        facts.move = OfferToMovePages(in.webRoot, folderOf(facts.page.target), in.typedName);
    // pagesLeftIn is the full folder path of the offered move, with a trailing slash.
    if (facts.move)
        facts.pagesLeftIn = posix::joinPath(in.webRoot, facts.move->from) + '/';
    return facts;
}

EditorLine ComposeEditorLine(const EditorLineFacts &facts)
{
    using Kind = PageAddress::Kind;
    using Listing = NameStanding::Listing;
    const PageAddress &page = facts.page;
    const NameStanding &standing = facts.name;
    const QString name = fromCp1252(page.name);
    const bool hasFolder = !page.folder.isEmpty();

    QStringList sentences;
    EditorLine line;
    bool nameTold = false;
    // Tone is raised to Good only for a reachable page under a reached name. warn() sets Warning
    // in the other cases that need it.
    const auto warn = [&line] { line.tone = EditorLine::Tone::Warning; };

    switch (page.kind) {
    case Kind::Reachable:
        if (standing.reached) {
            sentences << PageAddressText(page);
            line.tone = EditorLine::Tone::Good;
        } else if (!standing.others.isEmpty()) {
            sentences << QStringLiteral("Nicht erreichbar: ") + NameNote(standing);
            // nameTold records that NameNote is already in the line, so the general name note
            // below is not added a second time.
            nameTold = true;
            warn();
        } else if (standing.listing == Listing::NoLonger) {
            sentences << QStringLiteral("Nicht mehr erreichbar: ") + NameNote(standing);
            nameTold = true;
            warn();
        } else {
            sentences << QStringLiteral("Noch nicht erreichbar: ") + NameNote(standing);
            nameTold = true;
        }
        break;
    case Kind::OtherServer:
        // If the folder the page sits in is itself reached by the class, the old page text stands.
        // Otherwise the line says the folder name is not found, and where pages for the typed name
        // belong.
        if (facts.folderReached) {
            // The old text: the page is reached, only not under the typed name.
            sentences << PageAddressText(page);
        } else {
            sentences << QStringLiteral("Nicht erreichbar: Unter ")
                             + fromCp1252(folderOf(page.target))
                             + QStringLiteral(" findet die Klasse diesen Server nicht");
            if (hasFolder)
                sentences << QStringLiteral("Seiten für ") + name
                                 + QStringLiteral(" gehören in den Ordner ")
                                 + posix::displayPath(page.folder);
        }
        warn();
        break;
    case Kind::Unsaved:
        if (hasFolder && facts.startPageMissing) {
            sentences << QStringLiteral("Seiten für ") + name
                             + QStringLiteral(" gehören in den Ordner ")
                             + posix::displayPath(page.folder);
        } else {
            sentences << PageAddressText(page);
        }
        break;
    case Kind::InWebRoot:
    case Kind::OutsideWebRoot:
    case Kind::NotAPage:
        sentences << PageAddressText(page);
        warn();
        break;
    case Kind::NoServerName:
        sentences << PageAddressText(page);
        break;
    }
    const bool atHome = page.kind == Kind::Reachable || page.kind == Kind::Unsaved;
    // A missing index.txt demotes Good to Plain, but leaves Warning as it is.
    if (atHome && hasFolder && facts.startPageMissing) {
        sentences << QStringLiteral("Unter ") + name
                         + QStringLiteral(" allein sieht die Klasse die Startseite index.txt "
                                          "– die fehlt noch");
        if (line.tone == EditorLine::Tone::Good)
            line.tone = EditorLine::Tone::Plain;
    }
    if (!nameTold && !standing.name.isEmpty()) {
        // Where the page is in the wrong place, that comes first; "not yet" waits.
        const QString note = NameNote(standing, atHome);
        if (!note.isEmpty()) {
            sentences << note;
            if (!standing.others.isEmpty() || standing.listing == Listing::NoLonger)
                warn();
        }
    }
    // The notice about pages left behind is skipped for OtherServer, whose sentence already names
    // the folder. The trailing slash is dropped before the last name is taken and added back for
    // display.
    if (!facts.pagesLeftIn.isEmpty() && page.kind != Kind::OtherServer) {
        const QByteArray folder =
            facts.pagesLeftIn.endsWith('/') ? facts.pagesLeftIn.chopped(1) : facts.pagesLeftIn;
        sentences << QStringLiteral("Die Seiten von ") + fromCp1252(posix::lastNameOf(folder))
                         + QStringLiteral(" liegen noch im Ordner ")
                         + posix::displayPath(folder + '/');
    }
    // A line of one sentence keeps the form it always had; in a longer one, every
    // sentence ends with a full stop.
    if (sentences.size() > 1) {
        // For example, "A" and "B." become "A. B."; a line with a single sentence is left without
        // a full stop.
        for (QString &sentence : sentences) {
            if (!sentence.endsWith(QLatin1Char('.')))
                sentence += QLatin1Char('.');
        }
    }
    line.text = sentences.join(QLatin1Char(' '));
    return line;
}

} // namespace www
