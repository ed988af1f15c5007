// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "settings/LocalAddress.h"

#include <QHostAddress>

#include <gtest/gtest.h>

using namespace www;

namespace {

// Turns address texts into QHostAddress values so the table below can be written as text.
QList<QHostAddress> addresses(std::initializer_list<const char *> texts)
{
    QList<QHostAddress> result;
    for (const char *text : texts)
        result.append(QHostAddress(QString::fromLatin1(text)));
    return result;
}

// lookup stands for the addresses from the host-name lookup and interfaces for those on the
// network interfaces; expected is the result joined by CRLF.
struct ListCase
{
    const char *name;
    QList<QHostAddress> lookup;
    QList<QHostAddress> interfaces;
    QByteArray expected;
};

void PrintTo(const ListCase &c, std::ostream *os)
{
    *os << c.name;
}

class AddressList : public ::testing::TestWithParam<ListCase>
{
};

TEST_P(AddressList, isBuiltFromInterfacesInLookupOrder)
{
    const ListCase &c = GetParam();
    // BuildAddressList takes both lists as arguments, so these rows need no real network.
    EXPECT_EQ(BuildAddressList(c.lookup, c.interfaces), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressList,
    ::testing::Values(
        ListCase {"nothingFound", {}, {}, ""},
        ListCase {"singleAddress", addresses({"10.0.0.7"}), addresses({"127.0.0.1", "10.0.0.7"}),
                  "10.0.0.7"},
        ListCase {"debianLookupLoopbackIsDropped", addresses({"127.0.1.1"}),
                  addresses({"127.0.0.1", "192.168.1.20"}), "192.168.1.20"},
        ListCase {"lookupOrderFirstThenInterfaceOrder", addresses({"10.0.0.9", "10.0.0.7"}),
                  addresses({"127.0.0.1", "10.0.0.5", "10.0.0.7", "10.0.0.9"}),
                  "10.0.0.9\r\n10.0.0.7\r\n10.0.0.5"},
        ListCase {"lookupAddressNotOnAnyInterfaceLeftOut", addresses({"203.0.113.4"}),
                  addresses({"10.0.0.7"}), "10.0.0.7"},
        ListCase {"ipv6Ignored", addresses({"fe80::1", "10.0.0.7"}),
                  addresses({"::1", "fe80::1", "10.0.0.7", "10.0.0.8"}), "10.0.0.7\r\n10.0.0.8"},
        ListCase {"duplicatesOnce", {}, addresses({"10.0.0.7", "10.0.0.7"}), "10.0.0.7"},
        ListCase {"loopbackOnlyWhenNothingElse", addresses({"127.0.1.1"}),
                  addresses({"127.0.0.1", "::1"}), "127.0.0.1"},
        ListCase {"noInterfacesReportedLookupServes",
                  addresses({"127.0.1.1", "10.1.1.1"}),
                  {},
                  "127.0.1.1\r\n10.1.1.1"}),
    [](const ::testing::TestParamInfo<ListCase> &info) { return std::string(info.param.name); });

// args stands for the command-line arguments, discovered for what the discovery callback returns,
// and selectCalled for whether the selection callback must be asked.
struct DetermineCase
{
    const char *name;
    QByteArrayList args;
    QByteArray discovered;
    bool selectCalled;
    QByteArray expected;
};

void PrintTo(const DetermineCase &c, std::ostream *os)
{
    *os << c.name;
}

class Determine : public ::testing::TestWithParam<DetermineCase>
{
};

// The two lambdas stand in for the choice and the discovery, so the test can count how often each
// is called and what the choice was offered.
TEST_P(Determine, takesArgumentOrDiscoveryOrChoice)
{
    const DetermineCase &c = GetParam();
    int discoverCalls = 0;
    QByteArrayList selectedFrom;
    const QByteArray result = DetermineLocalAddress(
        c.args,
        [&](const QByteArray &list) {
            selectedFrom.append(list);
            return QByteArray("chosen");
        },
        [&] {
            ++discoverCalls;
            return c.discovered;
        });
    EXPECT_EQ(result, c.expected);
    // Discovery runs exactly once when there are no arguments, and never when there are.
    EXPECT_EQ(discoverCalls, c.args.isEmpty() ? 1 : 0);
    if (c.selectCalled)
        EXPECT_EQ(selectedFrom, QByteArrayList {c.discovered});
    else
        EXPECT_TRUE(selectedFrom.isEmpty());
}

// The first argument is returned byte for byte, even when it is empty or has blanks, and the rest
// are ignored. A discovered list with a single entry, or none, is returned without asking. Any CR
// in it, even a lone "\r", counts as several entries: the selection callback then gets the whole
// list, and its answer is returned.
INSTANTIATE_TEST_SUITE_P(
    Cases, Determine,
    ::testing::Values(DetermineCase {"argumentTakenUnchanged",
                                     {" Rechner 7\xe4 ", "more"},
                                     "10.0.0.1\r\n10.0.0.2",
                                     false,
                                     " Rechner 7\xe4 "},
                      DetermineCase {"emptyArgumentStillAnArgument", {""}, "10.0.0.1", false, ""},
                      DetermineCase {"oneAddressWithoutDialog", {}, "10.0.0.1", false, "10.0.0.1"},
                      DetermineCase {"nothingFoundGivesEmptyWithoutDialog", {}, "", false, ""},
                      DetermineCase {
                          "severalAddressesAskTheUser", {}, "10.0.0.1\r\n10.0.0.2", true, "chosen"},
                      DetermineCase {"anyCrAsks", {}, "a\rb", true, "chosen"}),
    [](const ::testing::TestParamInfo<DetermineCase> &info) {
        return std::string(info.param.name);
    });

// This runs on the real machine, so the list may be empty; the loop then has nothing to check.
TEST(GetLocalAddressesTest, givesDottedIPv4JoinedByCrLf)
{
    const QByteArray list = GetLocalAddresses();
    // Splitting on LF and chopping a trailing CR accepts each CRLF-separated entry without
    // depending on how many there are.
    const QByteArrayList entries = list.isEmpty() ? QByteArrayList() : list.split('\n');
    for (const QByteArray &entry : entries) {
        const QByteArray address = entry.endsWith('\r') ? entry.chopped(1) : entry;
        QHostAddress parsed;
        EXPECT_TRUE(parsed.setAddress(QString::fromLatin1(address))) << address.toStdString();
        EXPECT_EQ(parsed.protocol(), QAbstractSocket::IPv4Protocol);
    }
    // CRLF only separates entries: it never starts or ends the list.
    EXPECT_FALSE(list.startsWith("\r\n"));
    EXPECT_FALSE(list.endsWith("\r\n"));
}

} // namespace
