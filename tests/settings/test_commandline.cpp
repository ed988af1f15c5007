// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// The value rules of every program's command line. How the programs apply them (exit
// statuses, messages) is tested on the built programs in tests/tools.

#include "settings/CommandLine.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

// One row of the port table: the text handed to ParsePort and what it must give back, where
// nullopt means the text is refused.
struct PortRow
{
    const char *text;
    std::optional<quint16> port;
};

// Carries no state of its own; INSTANTIATE_TEST_SUITE_P turns each PortRow into one test.
class PortRule : public testing::TestWithParam<PortRow>
{
};

TEST_P(PortRule, decimalFromOneTo65535Only)
{
    // Streaming the text names the failing row in the output, since the rows have no names of
    // their own.
    EXPECT_EQ(www::ParsePort(GetParam().text), GetParam().port) << GetParam().text;
}

// Leading zeros are allowed ("080" gives 80), but signs, blanks, suffixes, hex and the empty text
// are not. The bounds 1 and 65535 are inclusive. The 23-digit row must be refused rather than
// overflow into a port that happens to fit.
INSTANTIATE_TEST_SUITE_P(
    Rows, PortRule,
    testing::Values(PortRow {"5080", 5080}, PortRow {"1", 1}, PortRow {"65535", 65535},
                    PortRow {"080", 80}, PortRow {"0", std::nullopt},
                    PortRow {"65536", std::nullopt}, PortRow {"-5", std::nullopt},
                    PortRow {"+80", std::nullopt}, PortRow {" 80", std::nullopt},
                    PortRow {"80tcp", std::nullopt}, PortRow {"0x1A2B", std::nullopt},
                    PortRow {"", std::nullopt}, PortRow {"99999999999999999999999", std::nullopt}));

// One row of the seconds table; nullopt means the text is refused.
struct SecondsRow
{
    const char *text;
    std::optional<double> seconds;
};

class SecondsRule : public testing::TestWithParam<SecondsRow>
{
};

TEST_P(SecondsRule, decimalAboveZeroAtMostADay)
{
    // The optional<double> values are compared exactly, which holds because every accepted row is
    // an exact binary fraction such as 0.5 or 0.25.
    EXPECT_EQ(www::ParseSeconds(GetParam().text), GetParam().seconds) << GetParam().text;
}

// "86400" is accepted and "86400.5" is refused, so one day is the inclusive top. Exponent forms
// are refused even when in range ("1e2" would be 100). A bare "." is refused, while ".25" and "2."
// are accepted.
INSTANTIATE_TEST_SUITE_P(
    Rows, SecondsRule,
    testing::Values(SecondsRow {"10", 10.0}, SecondsRow {"0.5", 0.5}, SecondsRow {".25", 0.25},
                    SecondsRow {"2.", 2.0}, SecondsRow {"86400", 86400.0},
                    SecondsRow {"0", std::nullopt}, SecondsRow {"0.000", std::nullopt},
                    SecondsRow {"86400.5", std::nullopt}, SecondsRow {"1e10", std::nullopt},
                    SecondsRow {"1e2", std::nullopt}, SecondsRow {"-1", std::nullopt},
                    SecondsRow {"inf", std::nullopt}, SecondsRow {"nan", std::nullopt},
                    SecondsRow {"1,5", std::nullopt}, SecondsRow {".", std::nullopt},
                    SecondsRow {"", std::nullopt}, SecondsRow {"1.2.3", std::nullopt}));

// The bounds passed to ParseWholeNumber are inclusive at both ends: 1 and 100000 pass, 0 and
// 100001 do not.
TEST(WholeNumberRule, boundsAndOverflow)
{
    EXPECT_EQ(www::ParseWholeNumber("1", 1, 100000), 1);
    EXPECT_EQ(www::ParseWholeNumber("100000", 1, 100000), 100000);
    EXPECT_EQ(www::ParseWholeNumber("100001", 1, 100000), std::nullopt);
    EXPECT_EQ(www::ParseWholeNumber("0", 1, 100000), std::nullopt);
    // 2^62 = 4611686018427387904 is used as both the text and the upper bound, so a value this
    // large must come back exactly.
    const qint64 big = qint64(1) << 62;
    EXPECT_EQ(www::ParseWholeNumber("4611686018427387904", 1, big), big);
    // Past the top of qint64: refused, never wrapped round to a small number.
    EXPECT_EQ(www::ParseWholeNumber("18446744073709551617", 1, big), std::nullopt);
    // This is qint64's maximum plus one, so it is refused even when the allowed top is the largest
    // qint64.
    EXPECT_EQ(www::ParseWholeNumber("9223372036854775808", 1, std::numeric_limits<qint64>::max()),
              std::nullopt);
}

} // namespace
