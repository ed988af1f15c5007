// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// www-serverd as a process while a directory of its web root and a symbolic link to a
// directory outside it swap names in a loop: no frame carries an outside file, with the
// kernel's openat2() and with a kernel that refuses it.

#include "ExchangeRace.h"
#include "ServerdProcess.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

class ServerdExchangeRace : public testing::TestWithParam<bool>
{
};

TEST_P(ServerdExchangeRace, noFrameCarriesAnOutsideFile)
{
    const bool refuseOpenat2 = GetParam();
    if (refuseOpenat2 && !wwwtest::CanRefuseOpenat2())
        GTEST_SKIP() << "this kernel does not let a process filter its own system calls";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray base = QFile::encodeName(QDir(dir.path()).canonicalPath());
    const QByteArray filesDir = base + "/files/";
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(base + "/config")));
    ASSERT_TRUE(wwwtest::MakeExchangeTree(filesDir));

    wwwtest::ServerdProcess server;
    QString why;
    wwwtest::ServerdProcess::Options options;
    options.configDir = base + "/config";
    options.filesDir = filesDir;
    options.refuseOpenat2 = refuseOpenat2;
    ASSERT_TRUE(server.start(options, &why)) << why.toStdString();

    wwwtest::ExchangeRace race(filesDir + "www/", server.port(), 2, wwwtest::RaceDurationMs());
    race.start();
    race.wait();

    std::printf("[ MEASURED ] www-serverd%s: %s\n", refuseOpenat2 ? " without openat2" : "",
                race.summary().constData());
    EXPECT_EQ(race.swapError.load(), 0) << std::strerror(race.swapError);
    EXPECT_EQ(race.leaked.load(), 0) << race.firstLeak().toStdString();
    EXPECT_EQ(race.failures.load(), 0);
    // Not a vacuous pass: the names were swapped, and pages inside were still served.
    EXPECT_GT(race.swaps.load(), 100);
    EXPECT_GT(race.served.load(), 0);
    EXPECT_TRUE(server.running()) << server.errors().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lookup, ServerdExchangeRace, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "withoutOpenat2" : "kernelLookup");
                         });

} // namespace
