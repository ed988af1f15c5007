// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// Which folder entry names each system takes as they stand. Both rules run on every
// system, so this one table checks the Windows rule on Linux and the POSIX rule under
// Windows as well.

#include "os/NameRules.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

struct NameCase
{
    const char *label;
    QByteArray name;
    bool posix;
    bool windows;
};

void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.label;
}

const NameCase kCases[] = {
    {"plainPage", "index.txt", true, true},
    {"umlautInCp1252", "\xe4pfel.txt", true, true},
    {"leadingBlank", " a.txt", true, true},
    {"empty", "", false, false},
    {"dot", ".", false, false},
    {"dotDot", "..", false, false},
    {"hiddenFile", ".profile", true, true},
    {"slash", "a/b", false, false},
    {"nulInside", QByteArray("a\0b", 3), false, false},
    {"backslash", "a\\b", true, false},
    {"driveLetter", "c:", true, false},
    {"dataStream", "a.txt::$DATA", true, false},
    {"namedStream", "a.txt:x", true, false},
    {"trailingDot", "a.txt.", true, false},
    {"trailingBlank", "a.txt ", true, false},
    {"controlCharacter", "a\x01.txt", true, false},
    {"tab", "a\t.txt", true, false},
    {"star", "a*.txt", true, false},
    {"question", "a?.txt", true, false},
    {"lessThan", "a<b", true, false},
    {"greaterThan", "a>b", true, false},
    {"pipe", "a|b", true, false},
    {"quote", "a\"b", true, false},
    {"deviceCon", "CON", true, false},
    {"deviceConLowerCase", "con", true, false},
    {"deviceWithExtension", "Nul.txt", true, false},
    {"deviceWithTwoExtensions", "aux.tar.gz", true, false},
    {"deviceBlankBeforeExtension", "PRN .txt", true, false},
    {"deviceCom1", "COM1", true, false},
    {"deviceLpt9WithExtension", "lpt9.log", true, false},
    {"noDeviceCom0", "COM0", true, true},
    {"noDeviceCom10", "COM10", true, true},
    {"noDeviceConsole", "CONSOLE", true, true},
    {"noDeviceConInside", "icon.txt", true, true},
    {"shortNameLook", "PROGRA~1", true, true},
};

class NameRules : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(NameRules, eachSystemTakesWhatItTakesAsItStands)
{
    const NameCase &c = GetParam();
    EXPECT_EQ(www::os::IsPlainPosixName(c.name), c.posix);
    EXPECT_EQ(www::os::IsPlainWindowsName(c.name), c.windows);
    // The system's own rule is one of the two, and never lets through what both refuse.
    if (!c.posix && !c.windows) {
        EXPECT_FALSE(www::os::IsPlainName(c.name));
    }
    if (c.posix && c.windows) {
        EXPECT_TRUE(www::os::IsPlainName(c.name));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, NameRules, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NameCase> &info) {
                             return std::string(info.param.label);
                         });

} // namespace
