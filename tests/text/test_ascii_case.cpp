// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "text/AsciiCase.h"

#include <gtest/gtest.h>

namespace {

// One table row: two byte strings and whether they must count as equal when only the case of ASCII
// letters is ignored.
struct CaseRow
{
    const char *name;
    QByteArray a;
    QByteArray b;
    bool equal;
};

// GoogleTest prints a parameter through this overload in failure messages, so a failing row shows
// up by its name instead of as raw bytes.
void PrintTo(const CaseRow &row, std::ostream *os)
{
    *os << row.name;
}

// Only A-Z and a-z pair up: Windows-1252 umlauts and the bytes that sit 32 apart from a
// letter ('@' and '`', '[' and '{') must stay different.
const CaseRow kRows[] = {
    {"sameText", "Domain", "Domain", true},
    {"otherCase", "DOMAIN", "domain", true},
    {"umlautsKeepTheirCase", "\xe4", "\xc4", false},
    {"neighboursOfTheLetters", "@[", "`{", false},
    {"lengthsDiffer", "www", "www-port", false},
    {"emptyTexts", "", "", true},
    {"nulInside", QByteArray("a\0b", 3), QByteArray("A\0B", 3), true},
};

class AsciiCaseRows : public testing::TestWithParam<CaseRow>
{
};

TEST_P(AsciiCaseRows, equalityAndPrefixAgree)
{
    const CaseRow &row = GetParam();
    EXPECT_EQ(www::EqualsIgnoringAsciiCase(row.a, row.b), row.equal);
    EXPECT_EQ(www::EqualsIgnoringAsciiCase(row.b, row.a), row.equal);
    // Adding "tail" to a turns b into a prefix candidate that has to match the same way equality
    // does. For lengthsDiffer, "wwwtail" does not start with "www-port", which gives false. For
    // emptyTexts, "tail" starts with the empty text, which gives true.
    EXPECT_EQ(www::StartsWithIgnoringAsciiCase(row.a + "tail", row.b), row.equal);
    // Both mappings must leave bytes such as 0xE4 or '@' alone. Otherwise unequal rows would end
    // up with the same upper or lower form.
    EXPECT_EQ(www::AsciiUpper(row.a) == www::AsciiUpper(row.b), row.equal);
    EXPECT_EQ(www::AsciiLower(row.a) == www::AsciiLower(row.b), row.equal);
}

// Each row's name becomes its test name, so names must stay unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Rows, AsciiCaseRows, testing::ValuesIn(kRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AsciiCase, prefixLongerThanText_isNoPrefix)
{
    // The letters agree, but a prefix longer than the text can never match.
    EXPECT_FALSE(www::StartsWithIgnoringAsciiCase("REQ", "request"));
    EXPECT_TRUE(www::StartsWithIgnoringAsciiCase("request:x", "REQUEST"));
}

TEST(AsciiCase, changesOnlyAsciiLetters)
{
    // Only z changes here. The braces and the bytes 0xE4 and 0xFC stay the same.
    EXPECT_EQ(www::AsciiUpper("index.txt \xe4\xfc{z}"), QByteArray("INDEX.TXT \xe4\xfc{Z}"));
    EXPECT_EQ(www::AsciiLower("ZOO.DE \xc4\xdc[Z]"), QByteArray("zoo.de \xc4\xdc[z]"));
}

} // namespace
