// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "desk/EditorLine.h"
#include "desk/PageMove.h"

#include "protocol/RequestParser.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using www::ComposeEditorLine;
using www::EditorLine;
using www::EditorLineFacts;
using www::JudgeServerName;
using www::MoveOffer;
using www::PageAddress;
using www::RosterEntry;
using Kind = www::PageAddress::Kind;
using Tone = www::EditorLine::Tone;

namespace {

// This machine is 10.0.0.7; zoo.de is 10.0.0.5's, first in the file.
QList<RosterEntry> classNaming(const QByteArray &ownName)
{
    return {{"10.0.0.5", "zoo.de", "3"}, {"10.0.0.7", ownName, "7"}};
}

struct LineCase
{
    const char *name;
    QByteArray typed;
    Kind kind;
    QByteArray target;
    std::optional<QList<RosterEntry>> roster;
    QByteArray saved;
    bool folderReached;
    bool startPageMissing;
    // Stays empty when no pages are left behind; the test body widens a non-empty value to a full
    // folder path with a trailing slash.
    QByteArray pagesLeftIn; // below /w/www/
    // Compared exactly with the composed text, so every space, period and dash counts.
    QString says;
    Tone tone;
};

// gtest calls this to print a failing row, so the report shows the row's name instead of a dump of
// its fields.
void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.name;
}

class Line : public ::testing::TestWithParam<LineCase>
{
};

// EditorLineFacts is filled by hand here, so ComposeEditorLine is checked without the disk scan
// that GatherEditorLineFacts performs.
TEST_P(Line, saysWhereTheClassFindsThePage)
{
    const LineCase &c = GetParam();
    EditorLineFacts facts;
    facts.page.kind = c.kind;
    facts.page.target = c.target;
    // The page name and folder both come from the typed text: for "lena.de" the folder is
    // "/w/www/lena.de/", as the expected texts quote it.
    facts.page.name = www::CleanRequestTarget(c.typed);
    facts.page.folder = www::ServerFolder("/w/www/", c.typed);
    // The own address matches the second roster entry of classNaming, so a name listed there
    // counts as this machine's.
    facts.name = JudgeServerName(c.roster, "10.0.0.7", c.typed, c.saved);
    facts.folderReached = c.folderReached;
    facts.startPageMissing = c.startPageMissing;
    // For example "Lenas Seite" becomes "/w/www/Lenas Seite/", which the
    // unboundWithPagesLeftBehind text repeats word for word.
    if (!c.pagesLeftIn.isEmpty())
        facts.pagesLeftIn = "/w/www/" + c.pagesLeftIn + '/';
    const EditorLine line = ComposeEditorLine(facts);
    EXPECT_EQ(line.text, c.says);
    EXPECT_EQ(line.tone, c.tone);
}

// kNotYet is appended whenever the typed name is missing from the class list, and kNoStart
// whenever the start page is missing. The table builds the longer expected lines from these two
// pieces.
const QString kNotYet = QStringLiteral("lena.de steht noch nicht in der Klassenliste (www.ini). "
                                       "„Datei › Konfiguration speichern“ trägt den Namen ein.");
const QString kNoStart = QStringLiteral(
    "Unter lena.de allein sieht die Klasse die Startseite index.txt – die fehlt noch.");

// Across the rows, Tone::Good appears only for a reachable page with nothing more to say. A
// missing start page or an unlisted name gives Plain. A name that is not or no longer reached, or
// that another machine holds, gives Warning.
INSTANTIATE_TEST_SUITE_P(
    Table, Line,
    ::testing::Values(
        LineCase {"reached",
                  "lena.de",
                  Kind::Reachable,
                  "lena.de/hobbys.txt",
                  classNaming("lena.de"),
                  "lena.de",
                  true,
                  false,
                  {},
                  QStringLiteral("Erreichbar als lena.de/hobbys.txt"),
                  Tone::Good},
        // The start page: reached pages are told, and that the bare name finds nothing.
        LineCase {"reached_startPageMissing",
                  "lena.de",
                  Kind::Reachable,
                  "lena.de/Startseite.txt",
                  classNaming("lena.de"),
                  "lena.de",
                  true,
                  true,
                  {},
                  QStringLiteral("Erreichbar als lena.de/Startseite.txt. ") + kNoStart,
                  Tone::Plain},
        LineCase {"unbound_startPageMissing_notYet",
                  "lena.de",
                  Kind::Unsaved,
                  "",
                  classNaming(""),
                  "",
                  true,
                  true,
                  {},
                  QStringLiteral("Seiten für lena.de gehören in den Ordner /w/www/lena.de/. ")
                      + kNoStart + QLatin1Char(' ') + kNotYet,
                  Tone::Plain},
        LineCase {"unbound_startPageThere",
                  "lena.de",
                  Kind::Unsaved,
                  "",
                  classNaming("lena.de"),
                  "lena.de",
                  true,
                  false,
                  {},
                  QStringLiteral("Seiten für lena.de gehören in den Ordner /w/www/lena.de/ (die "
                                 "Startseite heißt index.txt)."),
                  Tone::Plain},
        // The name is not in www.ini: no address is named that no browser reaches.
        LineCase {"typedNotSaved",
                  "lena.de",
                  Kind::Reachable,
                  "lena.de/hobbys.txt",
                  classNaming("Lenas Seite"),
                  "Lenas Seite",
                  true,
                  false,
                  {},
                  QStringLiteral("Noch nicht erreichbar: ") + kNotYet,
                  Tone::Plain},
        LineCase {"noLongerInTheList",
                  "lena.de",
                  Kind::Reachable,
                  "lena.de/hobbys.txt",
                  QList<RosterEntry> {},
                  "lena.de",
                  true,
                  false,
                  {},
                  QStringLiteral("Nicht mehr erreichbar: Dein Servername lena.de steht nicht mehr "
                                 "in der Klassenliste (www.ini). „Datei › Konfiguration "
                                 "speichern“ trägt ihn wieder ein."),
                  Tone::Warning},
        LineCase {"doubledWhileTyping",
                  "zoo.de",
                  Kind::Reachable,
                  "zoo.de/affen.txt",
                  classNaming("lena.de"),
                  "lena.de",
                  true,
                  false,
                  {},
                  QStringLiteral("Nicht erreichbar: Den Namen zoo.de hat schon 10.0.0.5 (Platz "
                                 "3): Wer zoo.de eingibt, kommt nicht hierher. Wähle einen "
                                 "anderen Namen."),
                  Tone::Warning},
        LineCase {"doubledAndFirst",
                  "zoo.de",
                  Kind::Reachable,
                  "zoo.de/affen.txt",
                  QList<RosterEntry> {{"10.0.0.7", "zoo.de", ""}, {"10.0.0.9", "zoo.de", ""}},
                  "zoo.de",
                  true,
                  false,
                  {},
                  QStringLiteral("Erreichbar als zoo.de/affen.txt. Den Namen zoo.de hat auch "
                                 "10.0.0.9: Unter zoo.de findet die Klasse nur diesen Rechner, "
                                 "den anderen nicht."),
                  Tone::Warning},
        // Renamed and saved: the old name leads nowhere any more.
        LineCase {"leftInTheOldFolder", "lena.de", Kind::OtherServer, "Lenas Seite/hobbys.txt",
                  classNaming("lena.de"), "lena.de", false, true, "Lenas Seite",
                  QStringLiteral("Nicht erreichbar: Unter Lenas Seite findet die Klasse diesen "
                                 "Server nicht. Seiten für lena.de gehören in den Ordner "
                                 "/w/www/lena.de/."),
                  Tone::Warning},
        // Renamed, not saved yet: www.ini still leads the old name here.
        LineCase {"oldFolderStillReached", "lena.de", Kind::OtherServer, "Lenas Seite/hobbys.txt",
                  classNaming("Lenas Seite"), "Lenas Seite", true, true, "Lenas Seite",
                  QStringLiteral("Erreichbar als Lenas Seite/hobbys.txt, nicht unter lena.de: "
                                 "Seiten für lena.de gehören in den Ordner /w/www/lena.de/"),
                  Tone::Warning},
        LineCase {"unboundWithPagesLeftBehind", "lena.de", Kind::Unsaved, "",
                  classNaming("lena.de"), "lena.de", true, true, "Lenas Seite",
                  QStringLiteral("Seiten für lena.de gehören in den Ordner /w/www/lena.de/. ")
                      + kNoStart
                      + QStringLiteral(" Die Seiten von Lenas Seite liegen noch im Ordner "
                                       "/w/www/Lenas Seite/."),
                  Tone::Plain},
        LineCase {"webRootAndDoubled",
                  "zoo.de",
                  Kind::InWebRoot,
                  "",
                  classNaming(""),
                  "",
                  true,
                  true,
                  {},
                  QStringLiteral("Nicht erreichbar: Seiten für zoo.de gehören in den Ordner "
                                 "/w/www/zoo.de/. Den Namen zoo.de hat schon 10.0.0.5 (Platz 3): "
                                 "Wer zoo.de eingibt, kommt nicht hierher. Wähle einen anderen "
                                 "Namen."),
                  Tone::Warning},
        LineCase {"noServerName",
                  "",
                  Kind::NoServerName,
                  "",
                  classNaming(""),
                  "",
                  true,
                  false,
                  {},
                  QStringLiteral("Noch keine Adresse: Trage einen Servernamen ein."),
                  Tone::Plain},
        // www.ini could not be read: the line speaks as it always did.
        LineCase {"classListUnknown",
                  "lena.de",
                  Kind::Reachable,
                  "lena.de/hobbys.txt",
                  std::nullopt,
                  "",
                  true,
                  false,
                  {},
                  QStringLiteral("Erreichbar als lena.de/hobbys.txt"),
                  Tone::Good}));

// A web root on disk: what the line finds there, and moving the pages after a rename.
class OnDisk : public ::testing::Test
{
protected:
    // The web root is "www/" below a fresh temporary directory. It ends in a slash, so the helpers
    // can append relative paths to it directly.
    void SetUp() override { m_root = QFile::encodeName(m_dir.path()) + "/www/"; }
    // An ASSERT inside a void helper ends only the helper, not the test. The test goes on after a
    // failed write, but the failure is still reported. The default content "x" is enough to make a
    // file non-empty.
    void file(const QByteArray &relative, const QByteArray &bytes = "x")
    {
        ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(m_root + relative), bytes));
    }
    // mkpath also creates any missing parent folders, so nested relative paths work in one call.
    void folder(const QByteArray &relative)
    {
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(m_root + relative)));
    }
    bool exists(const QByteArray &relative) const
    {
        return QFile::exists(QFile::decodeName(m_root + relative));
    }
    wwwtest::TemporaryDir m_dir;
    QByteArray m_root;
};

// The pages still lie in the folder of the old name, while the saved and typed name is already the
// new one.
TEST_F(OnDisk, renamedServer_linesAndOffersTheMove)
{
    file("Lenas Seite/hobbys.txt");
    file("Lenas Seite/bilder/index.txt");
    folder("lena.de"); // made by the save dialog's question
    // GatherEditorLineFacts reads the disk under webRoot, unlike the table test, which fills in
    // the facts itself.
    www::EditorLineInputs in;
    in.webRoot = m_root;
    in.ownAddress = "10.0.0.7";
    in.typedName = "lena.de";
    in.savedName = "lena.de";
    in.pageFile = m_root + "Lenas Seite/hobbys.txt";
    in.roster = classNaming("lena.de");
    // The page's folder is not the listed name, so it counts as another server's and is not
    // reached. The new folder has no index.txt, so the start page is missing.
    const EditorLineFacts facts = www::GatherEditorLineFacts(in);
    EXPECT_EQ(facts.page.kind, Kind::OtherServer);
    EXPECT_FALSE(facts.folderReached);
    EXPECT_TRUE(facts.startPageMissing);
    // A move is offered because the old folder holds pages and the new folder exists but is empty.
    ASSERT_TRUE(facts.move);
    EXPECT_EQ(facts.move->from, "Lenas Seite");
    EXPECT_EQ(facts.move->to, "lena.de");
    EXPECT_EQ(www::MoveOfferText(*facts.move), QStringLiteral("Seiten nach lena.de verschieben"));

    // Not to a name another machine has.
    www::EditorLineInputs doubled = in;
    // The move is refused only because the first roster entry holds zoo.de; an unheld name like
    // zoo2.de gets the offer again.
    doubled.typedName = "zoo.de";
    EXPECT_FALSE(www::GatherEditorLineFacts(doubled).move);
    doubled.typedName = "zoo2.de";
    EXPECT_TRUE(www::GatherEditorLineFacts(doubled).move);

    // The editor's file follows the move; the folder is moved whole.
    QByteArray moved;
    QString error;
    // MovePages reports the editor file's new path through moved, so the open page can follow the
    // folder.
    ASSERT_TRUE(www::MovePages(m_root, *facts.move, in.pageFile, &moved, &error))
        << error.toStdString();
    EXPECT_EQ(moved, m_root + "lena.de/hobbys.txt");
    EXPECT_TRUE(exists("lena.de/bilder/index.txt"));
    // The old folder is moved as a whole, subfolders included, so nothing of it remains.
    EXPECT_FALSE(exists("Lenas Seite"));

    // With the moved path, the page is reachable and no offer is made, because the old folder no
    // longer exists.
    in.pageFile = moved;
    const EditorLineFacts after = www::GatherEditorLineFacts(in);
    EXPECT_EQ(after.page.kind, Kind::Reachable);
    EXPECT_FALSE(after.move);
    EXPECT_EQ(ComposeEditorLine(after).text,
              QStringLiteral("Erreichbar als lena.de/hobbys.txt. Unter lena.de allein sieht die "
                             "Klasse die Startseite index.txt – die fehlt noch."));
    // An index.txt in the new folder is enough to clear startPageMissing on the next gathering.
    file("lena.de/index.txt");
    EXPECT_FALSE(www::GatherEditorLineFacts(in).startPageMissing);
}

struct OfferCase
{
    const char *name;
    QList<QByteArray> files; // below www/; a name ending in '/' is an empty folder
    // The name the pages were saved under before the rename.
    QByteArray earlier;
    QByteArray typed;
    std::optional<QByteArray> from; // nothing: no offer
    QByteArray to;
};

void PrintTo(const OfferCase &c, std::ostream *os)
{
    *os << c.name;
}

class Offer : public ::testing::TestWithParam<OfferCase>
{
protected:
    wwwtest::TemporaryDir m_dir;
};

// Builds the listed files below a fresh www/ folder, then asks OfferToMovePages whether to move
// pages from the earlier name to the typed one.
TEST_P(Offer, onlyWhenTheOldFolderHasPagesAndTheNewOneNone)
{
    const OfferCase &c = GetParam();
    const QByteArray root = QFile::encodeName(m_dir.path()) + "/www/";
    QDir().mkpath(QFile::decodeName(root));
    for (const QByteArray &file : c.files) {
        // A trailing slash marks an empty folder to create instead of a file.
        if (file.endsWith('/'))
            ASSERT_TRUE(QDir().mkpath(QFile::decodeName(root + file)));
        else
            ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(root + file), "x"));
    }
    const std::optional<MoveOffer> offer = www::OfferToMovePages(root, c.earlier, c.typed);
    // ASSERT stops the test on a mismatch, so *c.from is dereferenced only when a value was
    // expected.
    ASSERT_EQ(offer.has_value(), c.from.has_value());
    if (offer) {
        EXPECT_EQ(offer->from, *c.from);
        EXPECT_EQ(offer->to, c.to);
    }
}

// Taken together, the rows offer a move only when several things hold. The earlier name's folder
// must hold a page such as a.txt, not only an image, and it may be found in any letter case. The
// typed name is trimmed, must not contain a slash, and must differ in more than letter case. The
// target folder must be missing or empty of any file. Offer.to takes the spelling of an empty
// folder that already exists.
INSTANTIATE_TEST_SUITE_P(
    Table, Offer,
    ::testing::Values(
        OfferCase {"newFolderMissing", {"alt.de/a.txt"}, "alt.de", "neu.de", "alt.de", "neu.de"},
        OfferCase {
            "newFolderEmpty", {"alt.de/a.txt", "neu.de/"}, "alt.de", "neu.de", "alt.de", "neu.de"},
        // Requests for Neu.de reach the empty neu.de: the pages go there, under its spelling.
        OfferCase {"newFolderEmptyInOtherCase",
                   {"alt.de/a.txt", "neu.de/"},
                   "alt.de",
                   "Neu.de",
                   "alt.de",
                   "neu.de"},
        OfferCase {"oldFolderFoundInOtherCase",
                   {"Alt.DE/sub/a.TXT"},
                   "alt.de",
                   " neu.de ",
                   "Alt.DE",
                   "neu.de"},
        OfferCase {"newFolderHasAPage",
                   {"alt.de/a.txt", "neu.de/b.txt"},
                   "alt.de",
                   "neu.de",
                   std::nullopt,
                   {}},
        OfferCase {"newFolderHasOtherFiles",
                   {"alt.de/a.txt", "neu.de/bild.png"},
                   "alt.de",
                   "neu.de",
                   std::nullopt,
                   {}},
        OfferCase {
            "oldFolderWithoutPages", {"alt.de/bild.png"}, "alt.de", "neu.de", std::nullopt, {}},
        OfferCase {
            "onlyTheLetterCaseChanged", {"alt.de/a.txt"}, "alt.de", "ALT.de", std::nullopt, {}},
        OfferCase {"newNameNoFolderName", {"alt.de/a.txt"}, "alt.de", "neu.de/x", std::nullopt, {}},
        OfferCase {"noOldFolder", {"anders.de/a.txt"}, "alt.de", "neu.de", std::nullopt, {}}));

// The move replaces nothing but an empty folder, and on a failure nothing has moved.
TEST_F(OnDisk, moveNeverReplaces)
{
    // The target already holds a file, so the move must fail and leave both files with their own
    // contents.
    file("alt.de/a.txt", "alt");
    file("neu.de/b.txt", "neu");
    QByteArray moved;
    QString error;
    // An empty page file means no open editor file has to follow the move.
    EXPECT_FALSE(www::MovePages(m_root, {"alt.de", "neu.de"}, QByteArray(), &moved, &error));
    EXPECT_EQ(error, QStringLiteral("Die Seiten lassen sich nicht von alt.de nach neu.de "
                                    "verschieben: Im Ordner neu.de liegt schon etwas"));
    EXPECT_EQ(wwwtest::readFile(QFile::decodeName(m_root + "alt.de/a.txt")), "alt");
    EXPECT_EQ(wwwtest::readFile(QFile::decodeName(m_root + "neu.de/b.txt")), "neu");

    // A symbolic link of the new name is no empty folder either, and stays.
    ASSERT_EQ(::symlink("alt.de", (m_root + "link.de").constData()), 0);
    EXPECT_FALSE(www::MovePages(m_root, {"alt.de", "link.de"}, QByteArray(), &moved, &error));
    EXPECT_TRUE(QFileInfo(QFile::decodeName(m_root + "link.de")).isSymLink());
    EXPECT_TRUE(exists("alt.de/a.txt"));

    // A page outside the moved folder keeps its path.
    file("anders.de/c.txt");
    ASSERT_TRUE(
        www::MovePages(m_root, {"alt.de", "frei.de"}, m_root + "anders.de/c.txt", &moved, &error));
    EXPECT_EQ(moved, m_root + "anders.de/c.txt");
    EXPECT_TRUE(exists("frei.de/a.txt"));
}

} // namespace
