// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/PageAddress.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using www::AddressOfPage;
using www::PageAddress;
using Kind = www::PageAddress::Kind;

namespace {

// One row of the table: the server name and page handed to AddressOfPage, and the kind, target and
// text expected back.
struct AddressCase
{
    const char *name;
    QByteArray serverName; // as typed
    // Relative to m_base; an empty value is passed on as a null QByteArray, which the row
    // "unboundEditor_saysWhereToSave" expects to give Kind::Unsaved.
    QByteArray page;       // below the temporary directory; empty: unbound
    Kind kind;
    // Empty for every kind but Reachable and OtherServer, where it is the address a request would
    // use.
    QByteArray target;
    // The placeholder is replaced at run time because the temporary directory's path differs on
    // each run.
    QString text; // with <root> for the web root
};

// GoogleTest calls this overload to print a parameter in failure messages, so a failing row shows
// its name instead of a dump of its bytes.
void PrintTo(const AddressCase &c, std::ostream *os)
{
    *os << c.name;
}

// Each row runs against a fresh temporary tree, so rows cannot see files written by another.
class Address : public ::testing::TestWithParam<AddressCase>
{
protected:
    void SetUp() override
    {
        // Ends in '/', so file names below can be appended directly; encodeName gives the same
        // bytes the lookup works with.
        m_base = QFile::encodeName(m_dir.path()) + '/';
        // Zoo.DE/Affen.TXT and zoo.de/affen.txt differ only in letter case, so the letter-case
        // rows need a case-sensitive file system; anderswo/ lies beside www/, not in it, for the
        // outside-the-web-root row.
        for (const char *file : {"www/hundeschule.de/tiere.txt", "www/hundeschule.de/index.txt",
                                 "www/hundeschule.de/ags/index.txt", "www/Zoo.DE/Affen.TXT",
                                 "www/zoo.de/affen.txt", "www/schule.de/plan.txt", "www/index.txt",
                                 "www/hundeschule.de/bild.png", "anderswo/seite.txt"})
            ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(m_base + file), "x"));
    }

    wwwtest::TemporaryDir m_dir;
    QByteArray m_base;
};

// Checks all three outputs of one row: the kind, the target a request would use, and the text
// shown for it.
TEST_P(Address, isWhatARequestFinds)
{
    const AddressCase &c = GetParam();
    const QByteArray root = m_base + "www/";
    // The web root ends in "www/" with a slash, as ServerFolder below is also given.
    const PageAddress address =
        AddressOfPage(root, c.serverName, c.page.isEmpty() ? QByteArray() : m_base + c.page);
    EXPECT_EQ(address.kind, c.kind);
    EXPECT_EQ(address.target, c.target);
    QString expected = c.text;
    // For example "Ordner <root>hundeschule.de/" becomes the temporary path followed by
    // "www/hundeschule.de/".
    expected.replace(QStringLiteral("<root>"), QFile::decodeName(root));
    EXPECT_EQ(www::PageAddressText(address), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Address,
    ::testing::Values(
        AddressCase {"pageInTheRightFolder", "hundeschule.de", "www/hundeschule.de/tiere.txt",
                     Kind::Reachable, "hundeschule.de/tiere.txt",
                     QStringLiteral("Erreichbar als hundeschule.de/tiere.txt")},
        AddressCase {"indexIsTheFoldersName", "hundeschule.de", "www/hundeschule.de/index.txt",
                     Kind::Reachable, "hundeschule.de",
                     QStringLiteral("Erreichbar als hundeschule.de")},
        AddressCase {"indexOfASubfolder", "hundeschule.de", "www/hundeschule.de/ags/index.txt",
                     Kind::Reachable, "hundeschule.de/ags",
                     QStringLiteral("Erreichbar als hundeschule.de/ags")},
        AddressCase {"nameTypedWithBlanksAndHttp", "  http://hundeschule.de ",
                     "www/hundeschule.de/tiere.txt", Kind::Reachable, "hundeschule.de/tiere.txt",
                     QStringLiteral("Erreichbar als hundeschule.de/tiere.txt")},
        // The exact name wins where two differ only in letter case, as in a request.
        AddressCase {"letterCase_exactFileFirst", "zoo.de", "www/zoo.de/affen.txt", Kind::Reachable,
                     "zoo.de/affen.txt", QStringLiteral("Erreichbar als zoo.de/affen.txt")},
        // Named as the pupil typed the server name: the lookup's second try, without regard
        // to letter case, finds the folder (of "Zoo.DE" and "zoo.de" the first in byte order).
        AddressCase {"letterCase_otherSpelling", "ZOO.DE", "www/Zoo.DE/Affen.TXT", Kind::Reachable,
                     "ZOO.DE/Affen.TXT", QStringLiteral("Erreichbar als ZOO.DE/Affen.TXT")},
        // "zoo.de" names the exact folder first, so the other spelling's page is found only
        // by the folder's own spelling.
        AddressCase {"letterCase_shadowed", "zoo.de", "www/Zoo.DE/Affen.TXT", Kind::Reachable,
                     "Zoo.DE/Affen.TXT", QStringLiteral("Erreichbar als Zoo.DE/Affen.TXT")},
        AddressCase {"inTheWebRoot", "hundeschule.de", "www/index.txt", Kind::InWebRoot, "",
                     QStringLiteral("Nicht erreichbar: Seiten für hundeschule.de gehören in den "
                                    "Ordner <root>hundeschule.de/")},
        AddressCase {"inAnotherServersFolder", "hundeschule.de", "www/schule.de/plan.txt",
                     Kind::OtherServer, "schule.de/plan.txt",
                     QStringLiteral("Erreichbar als schule.de/plan.txt, nicht unter "
                                    "hundeschule.de: Seiten für hundeschule.de gehören in den "
                                    "Ordner <root>hundeschule.de/")},
        AddressCase {"outsideTheWebRoot", "hundeschule.de", "anderswo/seite.txt",
                     Kind::OutsideWebRoot, "",
                     QStringLiteral("Nicht erreichbar: Seiten für hundeschule.de gehören in den "
                                    "Ordner <root>hundeschule.de/")},
        AddressCase {"notATextFile", "hundeschule.de", "www/hundeschule.de/bild.png",
                     Kind::NotAPage, "",
                     QStringLiteral("Nicht erreichbar: Nur Dateien, deren Name auf .txt endet, "
                                    "sind Seiten.")},
        AddressCase {"noServerName", "", "www/hundeschule.de/tiere.txt", Kind::NoServerName, "",
                     QStringLiteral("Noch keine Adresse: Trage einen Servernamen ein.")},
        AddressCase {"unboundEditor_saysWhereToSave", "hundeschule.de", "", Kind::Unsaved, "",
                     QStringLiteral("Seiten für hundeschule.de gehören in den Ordner "
                                    "<root>hundeschule.de/ (die Startseite heißt index.txt).")},
        AddressCase {"nameThatIsNoFolder", "zoo.de/tiere", "www/index.txt", Kind::InWebRoot, "",
                     QStringLiteral("Nicht erreichbar: Die Datei liegt in keinem Ordner eines "
                                    "Servers.")}));

TEST(ServerFolder, isTheCleanedNameBelowTheWebRoot)
{
    EXPECT_EQ(www::ServerFolder("/w/www/", " HTTP://zoo.de "), QByteArray("/w/www/zoo.de/"));
    // Each of these names, whether empty, blanks only, a dot name or one with either kind of
    // slash, yields an empty QByteArray instead of a folder; the bad name is printed with any
    // failure.
    for (const char *bad : {"", "  ", "..", ".", "a/b", "a\\b"})
        EXPECT_EQ(www::ServerFolder("/w/www/", bad), QByteArray()) << bad;
}

} // namespace
