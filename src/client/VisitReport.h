// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "client/NameService.h"
#include "client/PageRequest.h"
#include "protocol/ResponseFrame.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace www {

// What the browser tells a pupil, as text with a little structure; the window turns it
// into what it shows. Texts are shown as they are (no markup); names and addresses from
// www.ini are in them already, decoded from Windows-1252.
struct ReportSpan
{
    enum class Kind {
        Text,   // plain words
        Strong, // words that stand out
        Code,   // something typed or sent: a name, a path, a protocol text
        Quoted, // a name the pupil typed, in German quotes
        Link,   // opens target when clicked
    };
    Kind kind = Kind::Text;
    QString text;
    QByteArray target; // Link: what it opens, as if typed into the address line
};

// A paragraph, a list (each item one line of spans) or preformatted lines.
struct ReportBlock
{
    enum class Kind { Paragraph, List, Preformatted };
    Kind kind = Kind::Paragraph;
    QList<QList<ReportSpan>> items; // Paragraph: one item; List: one per entry
    QList<QByteArray> preformatted; // Preformatted: raw lines, shown as received
};

using ReportText = QList<ReportBlock>;

// How a visit ended for the pupil: the page, the page with a notice above it (what came
// of a page that did not come whole), or a message in place of a page.
struct VisitReport
{
    enum class Kind { Page, PageWithNotice, Message };
    Kind kind = Kind::Message;
    QString title;           // the message's heading, or the notice's first words
    ReportText text;         // the message, or the rest of the notice
    QList<QByteArray> lines; // Page and PageWithNotice: the page's lines

    // Everything the report says, one block a line, for tests and the screen reader.
    QString plainText() const;
    // The targets of its links, in order.
    QList<QByteArray> linkTargets() const;
};

// What is known when a visit's request has ended.
struct VisitFacts
{
    QByteArray target;     // what was asked for, as sent after "REQUEST:"
    Resolution resolution; // how its server part was resolved
    quint16 port = 0;      // where the request went
    int timeoutMs = 0;     // how long it could take
    PageRequest::Outcome outcome = PageRequest::Outcome::None;
    PageRequest::State stateAtEnd = PageRequest::State::Idle;
    QString errorText;   // Failed: the system's text
    ResponseFrame frame; // the answer taken apart
    QByteArray received; // the bytes of the answer, as far as they were kept
};

// The report of a visit whose request has ended.
VisitReport ReportVisit(const VisitFacts &facts);

// The report of a visit that went nowhere: no server part, or a name the class does not
// have (Resolution::Kind NoServer or Unknown). Lists the class's servers from names.
VisitReport ReportUnresolved(const Resolution &resolution, const NameService &names);

// The first page the browser shows.
VisitReport WelcomeReport(const NameService &names);

// How the status line names the outcome of a look-up, e.g. "zoo.de → 10.0.0.8".
QString ResolutionText(const Resolution &resolution);

// The server as messages name it: "zoo.de (10.0.0.8)", or the address alone.
QString ServerLabel(const Resolution &resolution);

// A time-out in words: "30 Sekunden", "1 Sekunde", "2,5 Sekunden".
QString TimeoutText(int timeoutMs);

} // namespace www
