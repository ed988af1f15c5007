// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "client/LinkFinder.h"

#include <gtest/gtest.h>

using www::LinkFinder;
using www::PageLink;

namespace {

// Checks that LinkFinder, built once from three known server names, finds exactly the expected
// link targets in a table of lines, in order. Every found link's start and length must cut its own
// target out of the line. Two further tests check linkAt at every position of one line and that a
// finder without names still reports dotted addresses.
struct LinkCase
{
    const char *name;
    QByteArray line;
    QList<QByteArray> targets; // the links found, in order
};

// Lets GoogleTest name a failing table row by its case name instead of printing the raw bytes.
void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.name;
}

// The rows expect "tiere.de" and "TiErE.dE" to match "Tiere.de", so names match regardless of
// letter case, and "kiosk" matches without a dot.
const LinkFinder kFinder({"zoo.de", "Tiere.de", "kiosk"});

class Links : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(Links, findsExactlyTheClassTargets)
{
    const LinkCase &c = GetParam();
    QList<QByteArray> found;
    for (const PageLink &link : kFinder.find(c.line)) {
        // The range and the target agree, so that what is underlined is what opens.
        EXPECT_EQ(c.line.mid(link.start, link.length), link.target);
        found << link.target;
    }
    EXPECT_EQ(found, c.targets);
}

// Boundary rows: a name joined to letters or followed by more dots ("zoo.de.com") is no link. A
// closing sentence dot stays outside the target. An address needs exactly four parts of at most
// 255. QByteArrayLiteral keeps the embedded zero byte, which a plain literal would end at.
INSTANTIATE_TEST_SUITE_P(
    Table, Links,
    ::testing::Values(
        LinkCase {"nameAlone", "zoo.de", {"zoo.de"}},
        LinkCase {"nameInText", "Besuche zoo.de oder tiere.de!", {"zoo.de", "tiere.de"}},
        LinkCase {"nameAnyCase", "ZOO.DE und TiErE.dE", {"ZOO.DE", "TiErE.dE"}},
        LinkCase {"nameWithPath", "siehe zoo.de/tiere/affen.txt.", {"zoo.de/tiere/affen.txt"}},
        LinkCase {"nameWithSlashOnly", "zoo.de/", {"zoo.de/"}},
        LinkCase {"dottedAddress", "Server 10.0.0.8 und 10.0.0.9/preise.txt",
                  {"10.0.0.8", "10.0.0.9/preise.txt"}},
        LinkCase {"httpPrefix", "http://zoo.de/a.txt HTTP://10.0.0.8", {"http://zoo.de/a.txt",
                                                                         "HTTP://10.0.0.8"}},
        LinkCase {"nameWithoutDot", "Der kiosk hat auf", {"kiosk"}},
        LinkCase {"punctuationAround", "(zoo.de), \"tiere.de\"; zoo.de: zoo.de?",
                  {"zoo.de", "tiere.de", "zoo.de", "zoo.de"}},
        LinkCase {"germanQuotes", "\x84zoo.de\x93 und \xbbtiere.de\xab", {"zoo.de", "tiere.de"}},
        LinkCase {"tabsAndControlBytesSeparate", QByteArrayLiteral("\tzoo.de\x01tiere.de\0kiosk"),
                  {"zoo.de", "tiere.de", "kiosk"}},
        LinkCase {"partOfAWord", "meinzoo.de zoo.den zoo.de.com kiosks", {}},
        LinkCase {"unknownName", "schule.de/index.txt www.zoo.de", {}},
        LinkCase {"notAnAddress", "10.0.0 10.0.0.8.1 10.0.0.256 1.2.3.4a", {}},
        LinkCase {"pathWithoutServer", "/zoo.de/a.txt", {}},
        LinkCase {"httpAlone", "http:// http://", {}},
        LinkCase {"umlautsStayUnfolded", "ZOO.D\xc9", {}},
        LinkCase {"emptyLine", "", {}}));

TEST(LinkAt, findsTheLinkUnderAPositionOnly)
{
    // "Zu (" is 4 bytes, so the 12-byte target covers indexes 4 to 15 and the closing parenthesis
    // sits at 16.
    const QByteArray line = "Zu (zoo.de/a.txt) gehen";
    const PageLink expected {4, 12, "zoo.de/a.txt"};
    for (qsizetype pos = 0; pos < line.size(); ++pos) {
        SCOPED_TRACE(pos);
        const std::optional<PageLink> link = kFinder.linkAt(line, pos);
        if (pos >= 4 && pos < 16)
            EXPECT_EQ(link, expected);
        else
            EXPECT_FALSE(link.has_value());
    }
}

TEST(LinkAt, withoutNamesOnlyAddressesAreLinks)
{
    const LinkFinder none;
    EXPECT_TRUE(none.find("zoo.de").isEmpty());
    EXPECT_EQ(none.find("10.0.0.8/x").size(), 1);
}

} // namespace
