// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "client/VisitReport.h"

#include "client/Target.h"
#include "protocol/Wire.h"
#include "settings/IniFile.h"
#include "text/Cp1252.h"

#include <QFile>
#include <QLocale>
#include <QStringList>

namespace www {

namespace {

// A message lists this many named servers at most; the panel "Server der Klasse" has
// them all. A class has some thirty, and a rich-text list of many thousand items costs
// seconds to lay out (the item numbering of QTextList grows with the square).
constexpr int kServersListed = 100;

// How much of an answer that is not this web's is shown.
constexpr qsizetype kForeignShown = 64 * 1024;

// Each span builder except link() leaves the target empty; only Link spans carry one, and those
// are what linkTargets() collects.
ReportSpan text(const QString &words)
{
    return {ReportSpan::Kind::Text, words, {}};
}

ReportSpan strong(const QString &words)
{
    return {ReportSpan::Kind::Strong, words, {}};
}

ReportSpan code(const QString &words)
{
    return {ReportSpan::Kind::Code, words, {}};
}

ReportSpan code(const QByteArray &bytes)
{
    return code(fromCp1252(bytes));
}

// The quote marks are not stored in the text; plainText() wraps a Quoted span in „ and “ when it
// turns the report into lines.
ReportSpan quoted(const QByteArray &bytes)
{
    return {ReportSpan::Kind::Quoted, fromCp1252(bytes), {}};
}

// The label is what is shown. The target is raw bytes, opened as if typed into the address line,
// so an address or a "name/path" target both work.
ReportSpan link(const QByteArray &target, const QString &label)
{
    return {ReportSpan::Kind::Link, label, target};
}

// A paragraph is a block with exactly one item, so plainText() turns it into exactly one line,
// however many spans it holds.
ReportBlock paragraph(QList<ReportSpan> spans)
{
    ReportBlock block;
    block.items.append(std::move(spans));
    return block;
}

ReportBlock paragraph(const QString &words)
{
    return paragraph(QList<ReportSpan> {text(words)});
}

// A message has no page lines; the window shows the title and body in place of a page.
VisitReport message(const QString &title, ReportText body)
{
    VisitReport report;
    report.kind = VisitReport::Kind::Message;
    report.title = title;
    report.text = std::move(body);
    return report;
}

// A plain page has no title and no text, so its plainText() is empty: plainText() never reads
// lines.
VisitReport page(const QList<QByteArray> &lines)
{
    VisitReport report;
    report.kind = VisitReport::Kind::Page;
    report.lines = lines;
    return report;
}

// The notice is the title plus a single paragraph; callers that need more blocks build the report
// themselves, as the namesake notice in ReportVisit does.
VisitReport pageWithNotice(const QList<QByteArray> &lines, const QString &title,
                           const QString &explanation)
{
    VisitReport report;
    report.kind = VisitReport::Kind::PageWithNotice;
    report.lines = lines;
    report.title = title;
    report.text.append(paragraph(explanation));
    return report;
}

// A machine as the messages name it among others: "10.0.0.12 (Platz 5)", the address
// alone when www.ini gives no seat.
QString machineLabel(const QByteArray &address, const QByteArray &platz)
{
    return platz.isEmpty() ? fromCp1252(address)
                           : fromCp1252(address) + QStringLiteral(" (Platz ") + fromCp1252(platz)
                                 + QLatin1Char(')');
}

// The other machines of a name given twice, each a link to its start page by address.
QList<ReportSpan> namesakeLinks(const QList<ClassMachine> &machines)
{
    // Separators give "A", "A und B" or "A, B und C". Each link targets the machine's address, so
    // a click reaches that machine and not whichever machine the shared name leads to.
    QList<ReportSpan> spans;
    for (qsizetype i = 0; i < machines.size(); ++i) {
        if (i > 0)
            spans.append(
                text(i + 1 == machines.size() ? QStringLiteral(" und ") : QStringLiteral(", ")));
        spans.append(link(machines[i].address, fromCp1252(machines[i].address)));
        if (!machines[i].platz.isEmpty())
            spans.append(text(QStringLiteral(" (Platz ") + fromCp1252(machines[i].platz)
                              + QLatin1Char(')')));
    }
    return spans;
}

// For a visit of a server name that more than one machine has: which machine answered
// and which others have the name, with links that open those by address. Empty when the
// name is not given twice.
ReportText namesakesText(const Resolution &r)
{
    // An empty result is a valid ReportText. ReportVisit tests it with isEmpty(), and appending it
    // to a body adds no block.
    if (r.namesakes.isEmpty() || r.name.isEmpty())
        return {};
    const QString name = fromCp1252(r.name);
    const QString answered = machineLabel(r.address, r.platz);
    if (r.kind == Resolution::Kind::Name) {
        QList<ReportSpan> spans {text(QStringLiteral("Den Namen ") + name
                                      + QStringLiteral(" haben mehrere Rechner. Geantwortet hat ")
                                      + answered
                                      + QStringLiteral(", der erste mit diesem Namen in www.ini; "
                                                       "den Namen hat auch "))};
        spans.append(namesakeLinks(r.namesakes));
        spans.append(text(QStringLiteral(" – ein Klick öffnet die Startseite dort.")));
        return {paragraph(spans)};
    }
    QList<ReportSpan> spans {text(QStringLiteral("Diese Antwort kommt von ") + answered
                                  + QStringLiteral(". Den Namen ") + name
                                  + QStringLiteral(" hat auch "))};
    spans.append(namesakeLinks(r.namesakes));
    // When nameLeadsTo differs from the answering address, typing the name reaches another
    // machine. When they are equal, this machine is the first one with the name.
    if (r.nameLeadsTo != r.address)
        spans.append(text(QStringLiteral(". Wer ") + name + QStringLiteral(" eingibt, kommt zu ")
                          + fromCp1252(r.nameLeadsTo)
                          + QStringLiteral(", dem ersten mit diesem Namen in www.ini.")));
    else
        spans.append(text(QStringLiteral(". Wer ") + name
                          + QStringLiteral(" eingibt, kommt hierher: Dieser Rechner steht als "
                                           "erster mit dem Namen in www.ini.")));
    return {paragraph(spans)};
}

QString megabytes(qsizetype bytes)
{
    // This uses three significant digits in German form: 1572864 bytes gives 1.5, shown as "1,5
    // MiB", and 10485760 bytes gives "10 MiB".
    return QLocale(QLocale::German).toString(double(bytes) / (1024.0 * 1024.0), 'g', 3)
           + QStringLiteral(" MiB");
}

ReportText classServers(const NameService &names)
{
    // decodeName turns the local 8-bit file path into a QString so it can be shown in a Code span.
    const QString file = QFile::decodeName(names.iniPath());
    // Only the Read state goes on to the list. Each other state returns one paragraph that names
    // the file.
    switch (names.fileState()) {
    case NameService::FileState::Missing:
        return {paragraph({text(QStringLiteral("Die Datei mit den Servernamen der Klasse fehlt: ")),
                           code(file), text(QStringLiteral("."))})};
    case NameService::FileState::Unreadable:
        return {paragraph({text(QStringLiteral("Die Datei mit den Servernamen der Klasse lässt "
                                               "sich nicht lesen: ")),
                           code(file), text(QStringLiteral("."))})};
    case NameService::FileState::TooLarge:
        // This is integer division, so the limit is told in whole MiB, rounded down.
        return {paragraph({text(QStringLiteral("Die Datei mit den Servernamen der Klasse ist zu "
                                               "groß (mehr als %1 MiB) und wird nicht gelesen: ")
                                    .arg(IniFile::MaxFileSize / (1024 * 1024))),
                           code(file), text(QStringLiteral("."))})};
    case NameService::FileState::Read:
        break;
    }
    ReportBlock list;
    list.kind = ReportBlock::Kind::List;
    int named = 0;
    // Unnamed machines are skipped and not counted. Every named machine is counted, even past the
    // limit, so the closing line can say how many are left out: with 130 named machines, 100 are
    // listed, followed by "… und 30 weitere".
    for (const ClassMachine &machine : names.machines()) {
        if (machine.name.isEmpty())
            continue;
        if (++named > kServersListed)
            continue;
        QString rest = QStringLiteral(" – ") + fromCp1252(machine.address);
        if (!machine.platz.isEmpty())
            rest += QStringLiteral(", Platz ") + fromCp1252(machine.platz);
        // A name given twice opens each machine by its address.
        list.items.append({link(names.targetOf(machine), fromCp1252(machine.name)), text(rest)});
    }
    // The list can only be empty when no machine has a name, because the first named machine is
    // always listed.
    if (list.items.isEmpty())
        return {paragraph({text(QStringLiteral("In dieser Klasse hat noch kein Server einen "
                                               "Namen (")),
                           code(file), text(QStringLiteral(")."))})};
    // From here on, the local variable text hides the text() span helper, so text(...) cannot be
    // called later in this function.
    ReportText text {paragraph(QStringLiteral("Die Server der Klasse:")), list};
    if (named > kServersListed)
        text.append(paragraph(QStringLiteral("… und %1 weitere unter „Server der Klasse“ (F9).")
                                  .arg(QLocale(QLocale::German).toString(named - kServersListed))));
    return text;
}

} // namespace

// The title comes first, when there is one. Then each block adds one line per item and one line
// per preformatted line, all joined with '\n'. A page's own lines never appear.
QString VisitReport::plainText() const
{
    QStringList out;
    if (!title.isEmpty())
        out << title;
    for (const ReportBlock &block : text) {
        for (const QList<ReportSpan> &item : block.items) {
            QString line;
            // Spans of an item are concatenated with no separator. A Link contributes only its
            // label, never its target.
            for (const ReportSpan &span : item)
                line += span.kind == ReportSpan::Kind::Quoted
                            ? QStringLiteral("„") + span.text + QStringLiteral("“")
                            : span.text;
            out << line;
        }
        for (const QByteArray &line : block.preformatted)
            out << fromCp1252(line);
    }
    return out.join(QLatin1Char('\n'));
}

// Targets come in reading order (block, then item, then span), including the server links of lists
// built by classServers().
QList<QByteArray> VisitReport::linkTargets() const
{
    QList<QByteArray> targets;
    for (const ReportBlock &block : text)
        for (const QList<ReportSpan> &item : block.items)
            for (const ReportSpan &span : item)
                if (span.kind == ReportSpan::Kind::Link)
                    targets.append(span.target);
    return targets;
}

QString ServerLabel(const Resolution &r)
{
    if (r.kind == Resolution::Kind::Name)
        return fromCp1252(r.name) + QStringLiteral(" (") + fromCp1252(r.address) + QLatin1Char(')');
    if (!r.name.isEmpty())
        return fromCp1252(r.address) + QStringLiteral(" (") + fromCp1252(r.name) + QLatin1Char(')');
    return fromCp1252(r.address);
}

QString TimeoutText(int timeoutMs)
{
    // Six significant digits keep halves and tenths: 2500 ms gives "2,5". The singular is used
    // only at exactly 1.0 second, so 1500 gives "1,5 Sekunden" and 0 gives "0 Sekunden".
    const double seconds = timeoutMs / 1000.0;
    return QLocale(QLocale::German).toString(seconds, 'g', 6)
           + (seconds == 1.0 ? QStringLiteral(" Sekunde") : QStringLiteral(" Sekunden"));
}

QString ResolutionText(const Resolution &r)
{
    const QString server = fromCp1252(r.server);
    switch (r.kind) {
    case Resolution::Kind::NoServer:
        return QStringLiteral("kein Servername");
    case Resolution::Kind::Unknown:
        return server + QStringLiteral(" → unbekannt");
    case Resolution::Kind::Address: {
        QString shown = server + QStringLiteral(" ist eine Adresse");
        if (!r.name.isEmpty())
            shown += QStringLiteral(" (Server ") + fromCp1252(r.name) + QLatin1Char(')');
        return shown;
    }
    case Resolution::Kind::Name: {
        QString shown = server + QStringLiteral(" → ") + fromCp1252(r.address);
        if (!r.alsoNamedSo.isEmpty()) {
            QStringList others;
            for (const QByteArray &address : r.alsoNamedSo)
                others << fromCp1252(address);
            shown += QStringLiteral(" (Name doppelt vergeben, auch ")
                     + others.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        return shown;
    }
    }
    // This is reached only for a kind value outside the enumerators.
    return QString();
}

// The outcome is judged first and the frame kind second. Connection failures return at once.
// Complete and None fall through to the frame switch. TimedOut, ClosedEarly and Stopped fall
// through only for a foreign answer, and TooLarge falls through only for a frame that is not a
// page.
VisitReport ReportVisit(const VisitFacts &facts)
{
    const ResponseFrame &frame = facts.frame;
    const QString server = ServerLabel(facts.resolution);
    const PageRequest::State at = facts.stateAtEnd;
    const bool anything = !frame.lines.isEmpty();
    // What came before the end, when something came, is shown with a notice above it.
    const auto cutShort = [&](const QString &title, const QString &explanation) {
        if (anything && frame.kind == ResponseFrame::Kind::Page)
            return pageWithNotice(frame.lines, title,
                                  explanation
                                      + QStringLiteral(" Gezeigt wird, was bis dahin ankam."));
        return message(title, {paragraph(explanation)});
    };

    // An answer that is not this web's, however it ended, is told as such: that is the
    // news, not how the connection ended.
    const bool foreign = frame.kind == ResponseFrame::Kind::Foreign && !facts.received.isEmpty();
    switch (facts.outcome) {
    case PageRequest::Outcome::Complete:
    case PageRequest::Outcome::None:
        break;
    case PageRequest::Outcome::Refused:
        return message(QStringLiteral("Verbindung abgelehnt"),
                       {paragraph(QStringLiteral("Der Server ") + server
                                  + QStringLiteral(" hat die Verbindung abgelehnt.")),
                        paragraph(QStringLiteral("Auf diesem Rechner wartet kein WWW-Server auf "
                                                 "Port %1. Läuft dort das Programm WWW-Server?")
                                      .arg(facts.port))});
    // This quotes the raw address from the resolution instead of the server label, because that
    // address is the text the network could not find.
    case PageRequest::Outcome::HostNotFound:
        return message(
            QStringLiteral("Rechner nicht gefunden"),
            {paragraph({text(QStringLiteral("Den Rechner ")), quoted(facts.resolution.address),
                        text(QStringLiteral(" findet das Netz nicht. In www.ini steht "
                                            "statt einer Adresse ein "
                                            "Rechnername."))})});
    case PageRequest::Outcome::Unreachable:
        return message(QStringLiteral("Rechner nicht erreichbar"),
                       {paragraph(QStringLiteral("Der Rechner von ") + server
                                  + QStringLiteral(" ist im Netz nicht erreichbar. Ist er "
                                                   "eingeschaltet und mit dem Netz "
                                                   "verbunden?"))});
    case PageRequest::Outcome::Failed:
        return message(QStringLiteral("Fehler bei der Verbindung"),
                       {paragraph(QStringLiteral("Bei der Verbindung zu ") + server
                                  + QStringLiteral(" ist ein Fehler aufgetreten: ")
                                  + facts.errorText + QLatin1Char('.'))});
    // A timeout while still connecting means no connection was ever made, so there is nothing
    // partial to show. Any later state goes through cutShort.
    case PageRequest::Outcome::TimedOut:
        if (foreign)
            break;
        if (at == PageRequest::State::Connecting)
            return message(QStringLiteral("Keine Verbindung"),
                           {paragraph(QStringLiteral("Mit ") + server + QStringLiteral(" kam in ")
                                      + TimeoutText(facts.timeoutMs)
                                      + QStringLiteral(" keine Verbindung zustande. Ist der "
                                                       "Rechner eingeschaltet und mit dem Netz "
                                                       "verbunden?"))});
        return cutShort(QStringLiteral("Keine vollständige Antwort"),
                        QStringLiteral("Der Server ") + server + QStringLiteral(" hat in ")
                            + TimeoutText(facts.timeoutMs)
                            + QStringLiteral(" keine vollständige Antwort geschickt."));
    case PageRequest::Outcome::ClosedEarly:
        if (foreign)
            break;
        return cutShort(QStringLiteral("Antwort unvollständig"),
                        QStringLiteral("Der Server ") + server
                            + QStringLiteral(" hat die Verbindung beendet, bevor die Antwort "
                                             "vollständig war (die Endmarke „<end>“ fehlt)."));
    // The sentence names the phase that was stopped. cutShort still shows any page lines already
    // received.
    case PageRequest::Outcome::Stopped:
        if (foreign)
            break;
        return cutShort(QStringLiteral("Angehalten"),
                        (at == PageRequest::State::Connecting
                             ? QStringLiteral("Der Verbindungsaufbau zu ") + server
                                   + QStringLiteral(" wurde angehalten.")
                             : QStringLiteral("Das Warten auf die Antwort von ") + server
                                   + QStringLiteral(" wurde angehalten."))
                            + QStringLiteral(" „Neu laden“ (F5) fragt noch einmal."));
    // The size told is the bytes received, not the lines: with 2097152 bytes kept, the notice
    // reads "ersten 2 MiB".
    case PageRequest::Outcome::TooLarge:
        if (frame.kind == ResponseFrame::Kind::Page)
            return pageWithNotice(frame.lines, QStringLiteral("Die Seite ist zu groß"),
                                  QStringLiteral("Gezeigt werden nur ihre ersten %1, der Rest "
                                                 "wurde nicht geladen.")
                                      .arg(megabytes(facts.received.size())));
        break; // a foreign answer: told below as what it is
    }

    // This switch is reached for Complete and None, and for the fall-throughs above.
    switch (frame.kind) {
    case ResponseFrame::Kind::Page:
        // page() is used first so the lines are kept; its kind is then raised to PageWithNotice
        // and the multi-paragraph namesake text becomes the notice.
        if (ReportText doubled = namesakesText(facts.resolution); !doubled.isEmpty()) {
            VisitReport report = page(frame.lines);
            report.kind = VisitReport::Kind::PageWithNotice;
            report.title = QStringLiteral("Name doppelt vergeben");
            report.text = std::move(doubled);
            return report;
        }
        return page(frame.lines);
    case ResponseFrame::Kind::NotFound: {
        ReportText body;
        body.append(paragraph(
            {text(QStringLiteral("Der Server ") + server + QStringLiteral(" hat keine Seite ")),
             quoted(facts.target), text(QStringLiteral("."))}));
        body.append(paragraph(
            {text(QStringLiteral("Er meldet: ")), code(NotFoundText(frame.notFoundPath))}));
        body.append(
            paragraph({text(QStringLiteral("Gesucht hat er die Datei ")), code(frame.notFoundPath),
                       text(QStringLiteral(" in seinem Web-Ordner. Eine Adresse, die "
                                           "nicht auf „.txt“ endet, meint die Seite "
                                           "„index.txt“ in diesem Ordner."))}));
        const QByteArray cleaned = CleanServerName(facts.target);
        const qsizetype slash = cleaned.indexOf('/');
        if (facts.resolution.kind == Resolution::Kind::Address && !facts.resolution.name.isEmpty()
            && slash >= 0) {
            // A page path behind an address names a folder called like the address.
            const QByteArray byName = facts.resolution.name + cleaned.mid(slash);
            body.append(paragraph({text(QStringLiteral("Steht vor dem „/“ eine Adresse, sucht "
                                                       "der Server einen Ordner, der so heißt "
                                                       "wie die Adresse. Gemeint war "
                                                       "vielleicht ")),
                                   link(byName, fromCp1252(byName)), text(QStringLiteral("."))}));
        }
        // The page may be on another machine of the same name, which a name never reaches.
        body.append(namesakesText(facts.resolution));
        return message(QStringLiteral("Seite nicht gefunden"), body);
    }
    case ResponseFrame::Kind::Error: {
        ReportText body {paragraph(QStringLiteral("Der Server ") + server
                                   + QStringLiteral(" hat mit „Fehler in Anfrage“ geantwortet: "
                                                    "In der Anfrage stand kein Ziel, das er "
                                                    "verstehen konnte."))};
        // The extra hint is given only when the server was called by its address.
        if (facts.resolution.kind == Resolution::Kind::Address)
            body.append(paragraph(QStringLiteral("Wer einen Server nur mit seiner Adresse "
                                                 "aufruft, bekommt die Startseite seines "
                                                 "Servernamens. Dieser Server hat wohl noch "
                                                 "keinen Servernamen.")));
        return message(QStringLiteral("Fehler in Anfrage"), body);
    }
    case ResponseFrame::Kind::Foreign: {
        ReportBlock answer;
        answer.kind = ReportBlock::Kind::Preformatted;
        // Only the first 64 KiB of the answer are split on '\n'. A trailing '\r' is dropped from
        // each line, so CRLF and LF answers look the same. The cut can end the last line part-way.
        for (const QByteArray &line : facts.received.left(kForeignShown).split('\n'))
            answer.preformatted.append(line.endsWith('\r') ? line.chopped(1) : line);
        return message(QStringLiteral("Keine Seite dieses Webs"),
                       {paragraph(QStringLiteral("Die Antwort von ") + server
                                  + QStringLiteral(" beginnt nicht mit „")
                                  + fromCp1252(kHeaderStart.toByteArray())
                                  + QStringLiteral("…>“. Dort antwortet kein WWW-Server der "
                                                   "Klasse. Sie lautet:")),
                        answer});
    }
    }
    // This is reached only for a frame kind outside the enumerators.
    return page(frame.lines);
}

VisitReport ReportUnresolved(const Resolution &resolution, const NameService &names)
{
    // With no server part at all, the pupil gets an example target and the class list, without the
    // naming advice that follows for an unknown name.
    if (resolution.kind == Resolution::Kind::NoServer) {
        ReportText body {
            paragraph({text(QStringLiteral("Vor dem ersten „/“ muss der Name oder "
                                           "die Adresse eines Servers stehen, zum "
                                           "Beispiel ")),
                       code(QStringLiteral("zoo.de/tiere.txt")), text(QStringLiteral("."))})};
        body.append(classServers(names));
        return message(QStringLiteral("Kein Server angegeben"), body);
    }
    ReportText body {paragraph({text(QStringLiteral("Den Servernamen ")), quoted(resolution.server),
                                text(QStringLiteral(" gibt es in dieser Klasse nicht."))})};
    // A typing error is the usual cause: the names close to it come first, as links.
    if (const QList<QByteArray> close = names.suggestionsFor(resolution.server); !close.isEmpty()) {
        QList<ReportSpan> spans {text(QStringLiteral("Meintest du "))};
        // Suggestions are joined as "A", "A oder B" or "A, B oder C". Each is a link that opens
        // that name.
        for (qsizetype i = 0; i < close.size(); ++i) {
            if (i > 0)
                spans.append(
                    text(i + 1 == close.size() ? QStringLiteral(" oder ") : QStringLiteral(", ")));
            spans.append(link(close[i], fromCp1252(close[i])));
        }
        spans.append(text(QStringLiteral("?")));
        body.append(paragraph(spans));
    }
    body.append(classServers(names));
    body.append(paragraph({strong(QStringLiteral("So bekommt ein Server seinen Namen:")),
                           text(QStringLiteral(" Im Programm WWW-Server den Servernamen eintragen "
                                               "und „Datei › Konfiguration speichern“ wählen. "
                                               "Danach findet ihn dieser Browser sofort."))}));
    // The example uses the first machine in the list, named or not. The literal is used only when
    // the list is empty.
    const QByteArray example =
        names.machines().isEmpty() ? QByteArray("10.0.0.8") : names.machines().front().address;
    body.append(paragraph({text(QStringLiteral("Jeder Server ist auch über die Adresse seines "
                                               "Rechners erreichbar, zum Beispiel ")),
                           code(example), text(QStringLiteral("."))}));
    return message(QStringLiteral("Server „") + fromCp1252(resolution.server)
                       + QStringLiteral("“ unbekannt"),
                   body);
}

VisitReport WelcomeReport(const NameService &names)
{
    // The welcome page is a message: an example of what to type, the class's servers (or why they
    // cannot be listed), and a pointer to the two views.
    ReportText body {paragraph({text(QStringLiteral("Gib oben in die Adresszeile den Namen eines "
                                                    "Servers ein, zum Beispiel ")),
                                code(QStringLiteral("zoo.de")), text(QStringLiteral(" oder ")),
                                code(QStringLiteral("zoo.de/tiere.txt")),
                                text(QStringLiteral(", und drücke die Eingabetaste."))})};
    body.append(classServers(names));
    body.append(paragraph({text(QStringLiteral("Unter „Ansicht“ zeigt das ")),
                           strong(QStringLiteral("Protokoll")),
                           text(QStringLiteral(", was zwischen Browser und Server hin- und "
                                               "hergeht, und ")),
                           strong(QStringLiteral("Server der Klasse")),
                           text(QStringLiteral(" alle Rechner mit ihren Namen."))}));
    return message(QStringLiteral("WWW-Browser"), body);
}

} // namespace www
