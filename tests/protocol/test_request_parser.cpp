// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "protocol/RequestParser.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// QByteArray from a literal that may hold NUL bytes.
template <qsizetype N>
QByteArray b(const char (&literal)[N])
{
    // N - 1 drops only the literal's closing NUL, so NUL bytes inside are kept. For example,
    // b("a\0b.txt") is 7 bytes.
    return QByteArray(literal, N - 1);
}

struct ParseCase
{
    // Case label that also names the generated test.
    const char *name;
    // Raw bytes as they arrive from the client.
    QByteArray received;
    // Address compared with the target.
    QByteArray localAddress;
    // Name that replaces the target when it matches the address.
    QByteArray serverName;
    // Expected request flag.
    bool isRequest;
    // Expected target.
    QByteArray target;
    // Expected mapped path.
    QByteArray mappedPath;
};

// Makes gtest print only the case name when a case fails, not the raw byte fields.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

// The server's own address used by most cases.
const QByteArray kAddr = b("10.0.0.7");
// The server's name used by most cases.
const QByteArray kName = b("server1");

// Every byte is spelled out: "\\" is one backslash, "\r\n" is CR LF.
const ParseCase kCases[] = {
    // The worked examples for this server (10.0.0.7, server1).
    {"plainName", b("REQUEST:server1"), kAddr, kName, true, b("server1"), b("server1\\index.txt")},
    {"lowerPrefixAndHttp", b("request:http://server1/docs/"), kAddr, kName, true,
     b("server1/docs/"), b("server1\\docs\\index.txt")},
    {"pageKeepsItsCase", b("REQUEST:HTTP://server1/docs/a.Txt"), kAddr, kName, true,
     b("server1/docs/a.Txt"), b("server1\\docs\\a.Txt")},
    {"ownAddress", b("REQUEST:10.0.0.7"), kAddr, kName, true, b("server1"),
     b("server1\\index.txt")},
    {"ownAddressWithPath", b("REQUEST:10.0.0.7/a.txt"), kAddr, kName, true, b("10.0.0.7/a.txt"),
     b("10.0.0.7\\a.txt")},
    {"slash", b("REQUEST:/"), kAddr, kName, true, b("/"), b("\\index.txt")},
    {"emptyTarget", b("REQUEST:"), kAddr, kName, true, b(""), b("")},
    {"noColonPrefixOnly", b("REQUEST"), kAddr, kName, true, b("REQUEST"), b("REQUEST\\index.txt")},
    {"otherPrefix", b("GET:server1"), kAddr, kName, false, b("server1"), b("server1\\index.txt")},

    // Request flag: tested on the text as received.
    {"emptyText", b(""), kAddr, kName, false, b(""), b("")},
    {"leadingBlank", b(" REQUEST:server1"), kAddr, kName, false, b("server1"),
     b("server1\\index.txt")},
    {"mixedCasePrefix", b("rEqUeSt:server1"), kAddr, kName, true, b("server1"),
     b("server1\\index.txt")},
    {"longerWord", b("REQUESTS:server1"), kAddr, kName, true, b("server1"),
     b("server1\\index.txt")},
    {"tooShort", b("REQUES"), kAddr, kName, false, b("REQUES"), b("REQUES\\index.txt")},
    {"umlautIsNoLetter", b("R\xC9QUEST:x"), kAddr, kName, false, b("x"), b("x\\index.txt")},

    // Empty after cleaning.
    {"blanksOnly", b("REQUEST:    "), kAddr, kName, true, b(""), b("")},
    {"httpAlone", b("REQUEST:HTTP://"), kAddr, kName, true, b(""), b("")},
    {"httpAloneMixedCaseBlanks", b("REQUEST:  hTtP://  "), kAddr, kName, true, b(""), b("")},

    // Cleaning happens once.
    {"blankAfterHttpStays", b("REQUEST:http:// server1"), kAddr, kName, true, b(" server1"),
     b(" server1\\index.txt")},
    {"secondHttpStays", b("REQUEST:http://http://server1"), kAddr, kName, true, b("http://server1"),
     b("http:\\\\server1\\index.txt")},
    {"tabIsNoBlank", b("REQUEST:\tserver1"), kAddr, kName, true, b("\tserver1"),
     b("\tserver1\\index.txt")},

    // Colons.
    {"noColonWholeText", b("hello world"), kAddr, kName, false, b("hello world"),
     b("hello world\\index.txt")},
    {"secondColonStays", b("REQUEST:server1:8080/a.txt"), kAddr, kName, true,
     b("server1:8080/a.txt"), b("server1:8080\\a.txt")},
    {"portAfterHttp", b("REQUEST:http://server1:5080/"), kAddr, kName, true, b("server1:5080/"),
     b("server1:5080\\index.txt")},
    {"twoMessagesTogether", b("REQUEST:a.txtREQUEST:b.txt"), kAddr, kName, true,
     b("a.txtREQUEST:b.txt"), b("a.txtREQUEST:b.txt")},

    // Own address: only the bare remainder, byte for byte.
    {"emptyAddressMatchesEmptyRest", b("REQUEST:"), b(""), kName, true, b("server1"),
     b("server1\\index.txt")},
    {"emptyAddressNoColon", b("REQUEST"), b(""), kName, true, b("REQUEST"),
     b("REQUEST\\index.txt")},
    {"addressWithBlankBefore", b("REQUEST: 10.0.0.7"), kAddr, kName, true, b("10.0.0.7"),
     b("10.0.0.7\\index.txt")},
    {"addressWithBlankAfter", b("REQUEST:10.0.0.7 "), kAddr, kName, true, b("10.0.0.7"),
     b("10.0.0.7\\index.txt")},
    {"addressBehindHttp", b("REQUEST:http://10.0.0.7"), kAddr, kName, true, b("10.0.0.7"),
     b("10.0.0.7\\index.txt")},
    {"addressComparedWithCase", b("REQUEST:MYHOST"), b("myhost"), kName, true, b("MYHOST"),
     b("MYHOST\\index.txt")},

    // The server name that replaces the address is cleaned too.
    {"serverNameBlanks", b("REQUEST:10.0.0.7"), kAddr, b("  server1  "), true, b("server1"),
     b("server1\\index.txt")},
    {"serverNameHttp", b("REQUEST:10.0.0.7"), kAddr, b("HTTP://server1"), true, b("server1"),
     b("server1\\index.txt")},
    {"serverNameHttpOnly", b("REQUEST:10.0.0.7"), kAddr, b(" http:// "), true, b(""), b("")},
    {"serverNameEmpty", b("REQUEST:10.0.0.7"), kAddr, b(""), true, b(""), b("")},

    // Page or directory: the last four characters.
    {"shortTarget", b("REQUEST:txt"), kAddr, kName, true, b("txt"), b("txt\\index.txt")},
    {"oneChar", b("REQUEST:a"), kAddr, kName, true, b("a"), b("a\\index.txt")},
    {"threeCharsOfExtension", b("REQUEST:.tx"), kAddr, kName, true, b(".tx"), b(".tx\\index.txt")},
    {"extensionAlone", b("REQUEST:.txt"), kAddr, kName, true, b(".txt"), b(".txt")},
    {"upperExtension", b("REQUEST:server1/A.TXT"), kAddr, kName, true, b("server1/A.TXT"),
     b("server1\\A.TXT")},
    {"mixedExtension", b("REQUEST:server1/b.tXt"), kAddr, kName, true, b("server1/b.tXt"),
     b("server1\\b.tXt")},
    {"txtThenSlashIsDirectory", b("REQUEST:server1/a.txt/"), kAddr, kName, true,
     b("server1/a.txt/"), b("server1\\a.txt\\index.txt")},
    {"otherExtension", b("REQUEST:server1/a.html"), kAddr, kName, true, b("server1/a.html"),
     b("server1\\a.html\\index.txt")},

    // Separators.
    {"trailingBackslash", b("REQUEST:server1\\"), kAddr, kName, true, b("server1\\"),
     b("server1\\index.txt")},
    {"backslashAlone", b("REQUEST:\\"), kAddr, kName, true, b("\\"), b("\\index.txt")},
    {"runsNotMerged", b("REQUEST:server1//docs\\\\"), kAddr, kName, true, b("server1//docs\\\\"),
     b("server1\\\\docs\\\\index.txt")},
    {"dotDotKept", b("REQUEST:server1/../x.txt"), kAddr, kName, true, b("server1/../x.txt"),
     b("server1\\..\\x.txt")},

    // Control and 8-bit bytes go through unchanged.
    {"crLfKept", b("REQUEST:server1\r\n"), kAddr, kName, true, b("server1\r\n"),
     b("server1\r\n\\index.txt")},
    {"crLfAfterPage", b("REQUEST:a.txt\r\n"), kAddr, kName, true, b("a.txt\r\n"),
     b("a.txt\r\n\\index.txt")},
    {"nulKept", b("REQUEST:a\0b.txt"), kAddr, kName, true, b("a\0b.txt"), b("a\0b.txt")},
    {"eightBit", b("REQUEST:m\xFCller/\xE4\x80\xFF.txt"), kAddr, kName, true,
     b("m\xFCller/\xE4\x80\xFF.txt"), b("m\xFCller\\\xE4\x80\xFF.txt")},
    {"eightBitNotUpperCased", b("REQUEST:a.tx\xF4"), kAddr, kName, true, b("a.tx\xF4"),
     b("a.tx\xF4\\index.txt")},
};

// The table expects isRequest when the first seven bytes equal "REQUEST" in any ASCII case, so
// "REQUESTS" counts but "REQUES" and " REQUEST" do not. The flag does not change how the target is
// found.
class ParseRequestTable : public testing::TestWithParam<ParseCase>
{
};

} // namespace

// Each field is checked on its own, so a case can fail on the target and on the mapped path
// separately.
TEST_P(ParseRequestTable, givesFlagTargetAndMappedPath)
{
    const ParseCase &c = GetParam();
    const www::ParsedRequest result = www::ParseRequest(c.received, c.localAddress, c.serverName);
    // Only the first seven received bytes decide the flag.
    EXPECT_EQ(result.isRequest, c.isRequest);
    EXPECT_EQ(result.target, c.target);
    // '/' becomes '\' and other bytes stay. A target whose last four bytes are ".txt" in any ASCII
    // case stays a page. Any other target gets "\index.txt", or "index.txt" after a trailing
    // separator. An empty target maps to an empty path.
    EXPECT_EQ(result.mappedPath, c.mappedPath);
}

// Each generated test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, ParseRequestTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ParseCase> &info) {
                             // The name field becomes the test's name suffix.
                             return std::string(info.param.name);
                         });
