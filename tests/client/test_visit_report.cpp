// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "client/VisitReport.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using www::PageRequest;
using www::ReportVisit;
using www::Resolution;
using www::VisitFacts;
using www::VisitReport;
using Outcome = www::PageRequest::Outcome;
using State = www::PageRequest::State;
using Shown = www::VisitReport::Kind;

namespace {

// A whole frame as the tests give it: the "<received from …>" line, an empty line, the two page
// lines, an empty line and "<end>". The cases expect ReportVisit to show exactly kHallo from it.
const QByteArray kPage = "<received from 10.0.0.8 >\r\n\r\nHallo\r\nWelt\r\n\r\n<end>";
// The same frame cut off inside its second page line and without "<end>"; the cases expect the
// lines "Hallo" and the partial "We" (kHalf), so a line the cut leaves unfinished is still shown.
const QByteArray kPartPage = "<received from 10.0.0.8 >\r\n\r\nHallo\r\nWe";
// The not-found answer quotes target and path with a backslash between them;
// "notFound_namesThePathAndTheTarget" expects that line repeated verbatim after "Er meldet:".
const QByteArray kNotFound =
    "<received from 10.0.0.8 >\r\n\r\n<zoo.de\\fehlt.txt not found on this server>\r\n\r\n<end>";
// An answer whose only body line is "Fehler in Anfrage"; the error cases expect that line as the
// report's title and quoted in its text.
const QByteArray kError = "<received from 10.0.0.8 >\r\n\r\nFehler in Anfrage\r\n\r\n\r\n<end>";
// Bytes that do not begin with "<received from"; the cases expect them quoted in the message, with
// the CRLF line ends shown as "\n", whether the request ended closed early or too large.
const QByteArray kForeign = "HTTP/1.1 400 Bad Request\r\nServer: x\r\n";

// A target typed as a server name: server and name are both zoo.de, and the address is the machine
// the name resolved to.
Resolution byName()
{
    Resolution r;
    r.kind = Resolution::Kind::Name;
    r.server = "zoo.de";
    r.address = "10.0.0.8";
    r.name = "zoo.de";
    return r;
}

// A target typed as an address: server and address are both 10.0.0.8. nameThere is the name that
// machine has in the class, empty when it has none; the empty case is the one
// "errorFrameForAnAddress_explainsTheMissingName" expects to be explained.
Resolution byAddress(const QByteArray &nameThere)
{
    Resolution r;
    r.kind = Resolution::Kind::Address;
    r.server = "10.0.0.8";
    r.address = "10.0.0.8";
    r.name = nameThere;
    return r;
}

// One row of the table: the first six fields are the facts given to ReportVisit (outcome, state at
// the end, received bytes, resolution, typed target); the rest are what the report must hold.
struct VisitCase
{
    const char *name;
    Outcome outcome;
    State at;
    QByteArray received;
    Resolution resolution;
    QByteArray target;
    Shown shown;
    QString title;
    QString says;            // a piece of what the pupil reads
    QList<QByteArray> lines; // the page lines shown, if any
    QList<QByteArray> links; // where the links lead
};

// Lets gtest print a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const VisitCase &c, std::ostream *os)
{
    *os << c.name;
}

// Empty fixture; TEST_P and INSTANTIATE_TEST_SUITE_P need a class to attach the table to.
class Visit : public ::testing::TestWithParam<VisitCase>
{
};

// Outcome x state at the end x frame kind: what the pupil is shown.
TEST_P(Visit, reportsWhatHappened)
{
    const VisitCase &c = GetParam();
    VisitFacts facts;
    facts.target = c.target;
    facts.resolution = c.resolution;
    // Port 5080 and 30000 ms are the values the expected texts quote: "auf Port 5080" and "in 30
    // Sekunden".
    facts.port = 5080;
    facts.timeoutMs = 30000;
    facts.outcome = c.outcome;
    facts.stateAtEnd = c.at;
    // A fixed system error text, so the "failed" row can check that it is quoted with a final full
    // stop.
    facts.errorText = QStringLiteral("Netzwerk kaputt");
    facts.received = c.received;
    // The frame counts as complete only for Outcome::Complete, so the partial bodies of time-outs,
    // early closes and too-large pages are parsed as unfinished frames.
    facts.frame = www::ParseResponseFrame(c.received, c.outcome == Outcome::Complete);

    const VisitReport report = ReportVisit(facts);
    EXPECT_EQ(report.kind, c.shown);
    EXPECT_EQ(report.title, c.title);
    // Only a piece of the text is checked, so each row quotes just the sentence that tells its
    // case apart from the others.
    EXPECT_TRUE(report.plainText().contains(c.says)) << report.plainText().toStdString();
    EXPECT_EQ(report.lines, c.lines);
    // Link targets are compared as an ordered list; an empty list means the report offers no link.
    EXPECT_EQ(report.linkTargets(), c.links);
}

// Page lines expected from kPage; kHalf is what kPartPage yields.
const QList<QByteArray> kHallo {"Hallo", "Welt"};
const QList<QByteArray> kHalf {"Hallo", "We"};

// The rows cover each Outcome; Stopped and TimedOut are each split by the state reached
// (connecting, waiting, receiving), and Complete, ClosedEarly and TooLarge by the kind of frame
// that arrived (page, not found, error, foreign).
INSTANTIATE_TEST_SUITE_P(
    Table, Visit,
    ::testing::Values(
        VisitCase {"page",
                   Outcome::Complete,
                   State::Receiving,
                   kPage,
                   byName(),
                   "zoo.de",
                   Shown::Page,
                   QString(),
                   QString(),
                   kHallo,
                   {}},
        VisitCase {
            "notFound_namesThePathAndTheTarget",
            Outcome::Complete,
            State::Receiving,
            kNotFound,
            byName(),
            "zoo.de/fehlt.txt",
            Shown::Message,
            QStringLiteral("Seite nicht gefunden"),
            QStringLiteral("Der Server zoo.de (10.0.0.8) hat keine Seite „zoo.de/fehlt.txt“.\n"
                           "Er meldet: <zoo.de\\fehlt.txt not found on this server>"),
            {},
            {}},
        VisitCase {"notFoundBehindAnAddress_offersTheName",
                   Outcome::Complete,
                   State::Receiving,
                   kNotFound,
                   byAddress("zoo.de"),
                   "10.0.0.8/tiere.txt",
                   Shown::Message,
                   QStringLiteral("Seite nicht gefunden"),
                   QStringLiteral("Gemeint war vielleicht zoo.de/tiere.txt."),
                   {},
                   {"zoo.de/tiere.txt"}},
        VisitCase {"errorFrame",
                   Outcome::Complete,
                   State::Receiving,
                   kError,
                   byName(),
                   "zoo.de",
                   Shown::Message,
                   QStringLiteral("Fehler in Anfrage"),
                   QStringLiteral("hat mit „Fehler in Anfrage“ geantwortet"),
                   {},
                   {}},
        VisitCase {"errorFrameForAnAddress_explainsTheMissingName",
                   Outcome::Complete,
                   State::Receiving,
                   kError,
                   byAddress(QByteArray()),
                   "10.0.0.8",
                   Shown::Message,
                   QStringLiteral("Fehler in Anfrage"),
                   QStringLiteral("Dieser Server hat wohl noch keinen Servernamen."),
                   {},
                   {}},
        VisitCase {"foreign_showsTheAnswer",
                   Outcome::ClosedEarly,
                   State::Receiving,
                   kForeign,
                   byName(),
                   "zoo.de",
                   Shown::Message,
                   QStringLiteral("Keine Seite dieses Webs"),
                   QStringLiteral("beginnt nicht mit „<received from …>“. Dort antwortet kein "
                                  "WWW-Server der Klasse. Sie lautet:\nHTTP/1.1 400 Bad Request\n"
                                  "Server: x"),
                   {},
                   {}},
        VisitCase {"refused",
                   Outcome::Refused,
                   State::Connecting,
                   {},
                   byName(),
                   "zoo.de",
                   Shown::Message,
                   QStringLiteral("Verbindung abgelehnt"),
                   QStringLiteral("wartet kein WWW-Server auf Port 5080"),
                   {},
                   {}},
        VisitCase {"hostNotFound",
                   Outcome::HostNotFound,
                   State::Connecting,
                   {},
                   byName(),
                   "zoo.de",
                   Shown::Message,
                   QStringLiteral("Rechner nicht gefunden"),
                   QStringLiteral("Den Rechner „10.0.0.8“ findet das Netz nicht."),
                   {},
                   {}},
        VisitCase {"unreachable",
                   Outcome::Unreachable,
                   State::Connecting,
                   {},
                   byName(),
                   "zoo.de",
                   Shown::Message,
                   QStringLiteral("Rechner nicht erreichbar"),
                   QStringLiteral("Der Rechner von zoo.de (10.0.0.8)"),
                   {},
                   {}},
        VisitCase {"failed_namesTheSystemsText",
                   Outcome::Failed,
                   State::Waiting,
                   {},
                   byName(),
                   "zoo.de",
                   Shown::Message,
                   QStringLiteral("Fehler bei der Verbindung"),
                   QStringLiteral("ist ein Fehler aufgetreten: Netzwerk kaputt."),
                   {},
                   {}},
        VisitCase {"timedOutConnecting",
                   Outcome::TimedOut,
                   State::Connecting,
                   {},
                   byName(),
                   "zoo.de",
                   Shown::Message,
                   QStringLiteral("Keine Verbindung"),
                   QStringLiteral("kam in 30 Sekunden keine Verbindung zustande"),
                   {},
                   {}},
        VisitCase {"timedOutWithNothing",
                   Outcome::TimedOut,
                   State::Waiting,
                   {},
                   byName(),
                   "zoo.de",
                   Shown::Message,
                   QStringLiteral("Keine vollständige Antwort"),
                   QStringLiteral("hat in 30 Sekunden keine vollständige Antwort geschickt."),
                   {},
                   {}},
        VisitCase {"timedOutHalfWay_showsWhatCame",
                   Outcome::TimedOut,
                   State::Receiving,
                   kPartPage,
                   byName(),
                   "zoo.de",
                   Shown::PageWithNotice,
                   QStringLiteral("Keine vollständige Antwort"),
                   QStringLiteral("Gezeigt wird, was bis dahin ankam."),
                   kHalf,
                   {}},
        VisitCase {"closedEarly",
                   Outcome::ClosedEarly,
                   State::Receiving,
                   kPartPage,
                   byName(),
                   "zoo.de",
                   Shown::PageWithNotice,
                   QStringLiteral("Antwort unvollständig"),
                   QStringLiteral("(die Endmarke „<end>“ fehlt)"),
                   kHalf,
                   {}},
        VisitCase {"stoppedConnecting",
                   Outcome::Stopped,
                   State::Connecting,
                   {},
                   byName(),
                   "zoo.de",
                   Shown::Message,
                   QStringLiteral("Angehalten"),
                   QStringLiteral("Der Verbindungsaufbau zu zoo.de (10.0.0.8) wurde angehalten. "
                                  "„Neu laden“ (F5) fragt noch einmal."),
                   {},
                   {}},
        VisitCase {"stoppedWaiting",
                   Outcome::Stopped,
                   State::Waiting,
                   {},
                   byName(),
                   "zoo.de",
                   Shown::Message,
                   QStringLiteral("Angehalten"),
                   QStringLiteral("Das Warten auf die Antwort von zoo.de (10.0.0.8) wurde "
                                  "angehalten."),
                   {},
                   {}},
        VisitCase {"tooLarge_showsTheFirstPart",
                   Outcome::TooLarge,
                   State::Receiving,
                   kPartPage,
                   byName(),
                   "zoo.de",
                   Shown::PageWithNotice,
                   QStringLiteral("Die Seite ist zu groß"),
                   QStringLiteral("Gezeigt werden nur ihre ersten"),
                   kHalf,
                   {}},
        VisitCase {"tooLargeForeign_isTheForeignAnswer",
                   Outcome::TooLarge,
                   State::Receiving,
                   kForeign,
                   byName(),
                   "zoo.de",
                   Shown::Message,
                   QStringLiteral("Keine Seite dieses Webs"),
                   QStringLiteral("HTTP/1.1 400"),
                   {},
                   {}}));

// The class's servers, as the messages for an unknown name and the welcome list them.
class ClassList : public ::testing::Test
{
protected:
    void writeIni(const QByteArray &bytes)
    {
        // The QFile closes when it goes out of scope at the end of this helper, so the bytes are
        // on disk before a NameService made afterwards reads them.
        QFile file(m_dir.path() + QStringLiteral("/www.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The byte form of the path, as NameService takes it; it names the same file writeIni writes.
    QByteArray iniPath() const { return QFile::encodeName(m_dir.path()) + "/www.ini"; }

    QTemporaryDir m_dir;
};

TEST_F(ClassList, unknownName_listsTheNamedServersAsLinks)
{
    writeIni("[common]\r\n[10.0.0.8]\r\nDomain=zoo.de\r\nPlatz=3\r\n[10.0.0.9]\r\nPlatz=4\r\n"
             "[10.0.0.10]\r\nDomain=schule.de\r\n");
    www::NameService names(iniPath());
    // "zo.de" is one letter short of zoo.de, the case in which the report is expected to suggest
    // zoo.de.
    const Resolution unknown = names.resolve("zo.de");
    ASSERT_EQ(unknown.kind, Resolution::Kind::Unknown);
    const VisitReport report = www::ReportUnresolved(unknown, names);
    EXPECT_EQ(report.kind, Shown::Message);
    EXPECT_EQ(report.title, QStringLiteral("Server „zo.de“ unbekannt"));
    EXPECT_TRUE(report.plainText().contains(QStringLiteral("zoo.de – 10.0.0.8, Platz 3\n"
                                                           "schule.de – 10.0.0.10")))
        << report.plainText().toStdString();
    // First the name it is a typing error of, then the list.
    EXPECT_TRUE(report.plainText().contains(QStringLiteral("\nMeintest du zoo.de?\n")))
        << report.plainText().toStdString();
    // Three targets: zoo.de once for the suggestion and once as the first list entry, then
    // schule.de.
    EXPECT_EQ(report.linkTargets(), (QList<QByteArray> {"zoo.de", "zoo.de", "schule.de"}));
}

TEST_F(ClassList, missingOrNamelessClass_saysSo)
{
    // Made before writeIni, so the file does not exist when it is read.
    www::NameService missing(iniPath());
    missing.refresh();
    EXPECT_TRUE(www::WelcomeReport(missing).plainText().contains(
        QStringLiteral("Die Datei mit den Servernamen der Klasse fehlt: ")));

    // A class whose only machine has no Domain: a file that exists but names no server.
    writeIni("[common]\r\n[10.0.0.9]\r\nPlatz=4\r\n");
    www::NameService nameless(iniPath());
    nameless.refresh();
    const VisitReport welcome = www::WelcomeReport(nameless);
    EXPECT_TRUE(welcome.plainText().contains(
        QStringLiteral("In dieser Klasse hat noch kein Server einen Namen")));
    // With no named server the welcome offers nothing to click.
    EXPECT_TRUE(welcome.linkTargets().isEmpty());
}

TEST(Resolution, textNamesWhatTheNameStandsFor)
{
    // Two further machines with the same name; the text is expected to list their addresses in the
    // order given.
    Resolution doubled = byName();
    doubled.alsoNamedSo = {"10.0.0.10", "10.0.0.11"};
    EXPECT_EQ(
        www::ResolutionText(doubled),
        QStringLiteral("zoo.de → 10.0.0.8 (Name doppelt vergeben, auch 10.0.0.10, 10.0.0.11)"));
    EXPECT_EQ(www::ResolutionText(byAddress("zoo.de")),
              QStringLiteral("10.0.0.8 ist eine Adresse (Server zoo.de)"));
    // Milliseconds become seconds: 1000 gives the singular "1 Sekunde", 2500 gives "2,5 Sekunden"
    // with a decimal comma.
    EXPECT_EQ(www::TimeoutText(1000), QStringLiteral("1 Sekunde"));
    EXPECT_EQ(www::TimeoutText(2500), QStringLiteral("2,5 Sekunden"));
}

// A name that more than one machine has: the page says which machine answered and which
// others have the name, each a link that opens it by address; so does "nicht gefunden",
// where the page may be on the other machine.
TEST(Namesakes, pageAndNotFoundSayWhoAnsweredAndWhoElseHasTheName)
{
    // The second machine that carries zoo.de; its Platz 5 is expected in the texts.
    www::ClassMachine other;
    other.address = "10.0.0.12";
    other.name = "zoo.de";
    other.platz = "5";
    // alsoNamedSo holds the other addresses, namesakes the whole machines, whose Platz the notice
    // quotes.
    Resolution doubled = byName();
    doubled.platz = "3";
    doubled.alsoNamedSo = {"10.0.0.12"};
    doubled.namesakes = {other};

    VisitFacts facts;
    facts.target = "zoo.de";
    facts.resolution = doubled;
    facts.outcome = Outcome::Complete;
    facts.stateAtEnd = State::Receiving;
    facts.received = kPage;
    facts.frame = www::ParseResponseFrame(kPage, true);
    const VisitReport page = ReportVisit(facts);
    // A complete page still comes with a notice, because the name belongs to more than one
    // machine.
    EXPECT_EQ(page.kind, Shown::PageWithNotice);
    EXPECT_EQ(page.title, QStringLiteral("Name doppelt vergeben"));
    EXPECT_EQ(page.lines, kHallo);
    EXPECT_EQ(page.plainText(),
              QStringLiteral("Name doppelt vergeben\nDen Namen zoo.de haben mehrere Rechner. "
                             "Geantwortet hat 10.0.0.8 (Platz 3), der erste mit diesem Namen in "
                             "www.ini; den Namen hat auch 10.0.0.12 (Platz 5) – ein Klick öffnet "
                             "die Startseite dort."));
    // The one link opens the other machine by its address, since typing the name would lead back
    // to 10.0.0.8.
    EXPECT_EQ(page.linkTargets(), QList<QByteArray> {"10.0.0.12"});

    // The same resolution with a not-found answer: the message must also name the other machine,
    // where the page may be.
    facts.target = "zoo.de/fehlt.txt";
    facts.received = kNotFound;
    facts.frame = www::ParseResponseFrame(kNotFound, true);
    const VisitReport missing = ReportVisit(facts);
    EXPECT_EQ(missing.kind, Shown::Message);
    EXPECT_TRUE(missing.plainText().contains(QStringLiteral("den Namen hat auch 10.0.0.12")))
        << missing.plainText().toStdString();
    EXPECT_EQ(missing.linkTargets(), QList<QByteArray> {"10.0.0.12"});

    // Opened by the address of the second machine: it answered, and the name leads to the
    // first.
    Resolution second = byAddress("zoo.de");
    // The second machine reached by its address: both server and address are 10.0.0.12.
    second.server = second.address = "10.0.0.12";
    second.platz = "5";
    www::ClassMachine first;
    first.address = "10.0.0.8";
    first.name = "zoo.de";
    first.platz = "3";
    second.namesakes = {first};
    second.nameLeadsTo = "10.0.0.8";
    facts.target = "10.0.0.12";
    facts.resolution = second;
    facts.received = kPage;
    facts.frame = www::ParseResponseFrame(kPage, true);
    // From here on, byAddress names this report, not the helper above.
    const VisitReport byAddress = ReportVisit(facts);
    EXPECT_EQ(byAddress.kind, Shown::PageWithNotice);
    EXPECT_EQ(byAddress.plainText(),
              QStringLiteral("Name doppelt vergeben\nDiese Antwort kommt von 10.0.0.12 (Platz 5). "
                             "Den Namen zoo.de hat auch 10.0.0.8 (Platz 3). Wer zoo.de eingibt, "
                             "kommt zu 10.0.0.8, dem ersten mit diesem Namen in www.ini."));

    // A name of one machine: the page alone.
    facts.resolution = byName();
    // With a name held by only one machine, the same complete page is shown without a notice.
    EXPECT_EQ(ReportVisit(facts).kind, Shown::Page);
}

TEST_F(ClassList, nameGivenTwice_opensEachMachineByItsAddress)
{
    // "Zoo.de" differs from "zoo.de" only in letter case and is expected to count as the same
    // name.
    writeIni("[10.0.0.8]\r\nDomain=zoo.de\r\n[10.0.0.9]\r\nDomain=tiere.de\r\n"
             "[10.0.0.12]\r\nDomain=Zoo.de\r\nPlatz=5\r\n");
    www::NameService names(iniPath());
    names.refresh();
    // Both machines named zoo.de are linked by address and in file order; tiere.de, held by one
    // machine, stays a name.
    EXPECT_EQ(www::WelcomeReport(names).linkTargets(),
              (QList<QByteArray> {"10.0.0.8", "tiere.de", "10.0.0.12"}));
}

} // namespace
