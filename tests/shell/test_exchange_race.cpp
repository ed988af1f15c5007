// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// The desktop program's window serving while a directory of its web root and a symbolic
// link to a directory outside it swap names in a loop: no frame carries an outside
// file, with the kernel's openat2() and with the lookup's own descriptor walk.

#include "ExchangeRace.h"
#include "ShellFixture.h"

#include "request/PageLookup.h"

#include <cstdio>

using www::DialogSeam;

class TestExchangeRace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        DialogSeam::reset();
        DialogSeam::setCaptureReports(true);
    }

    void cleanup() { www::SetOpenat2Enabled(true); }

    void noFrameCarriesAnOutsideFile_data()
    {
        QTest::addColumn<bool>("openat2");
        QTest::newRow("kernelLookup") << true;
        QTest::newRow("descriptorWalk") << false;
    }

    void noFrameCarriesAnOutsideFile()
    {
        QFETCH(bool, openat2);
        www::SetOpenat2Enabled(openat2);
        ShellFixture f;
        QVERIFY(wwwtest::MakeExchangeTree(f.filesDir));
        f.start();
        QVERIFY(f.port() != 0);

        wwwtest::ExchangeRace race(f.filesDir + "www/", f.port(), 2, wwwtest::RaceDurationMs());
        race.start();
        while (!race.finished())
            QTest::qWait(20);
        race.stop();

        std::printf("[ MEASURED ] www-server window%s: %s\n", openat2 ? "" : " without openat2",
                    race.summary().constData());
        QCOMPARE(race.swapError.load(), 0);
        QVERIFY2(race.leaked == 0, race.firstLeak().constData());
        QCOMPARE(race.failures.load(), 0);
        QVERIFY(race.swaps > 100);
        QVERIFY(race.served > 0);
        QCOMPARE(DialogSeam::reports(), QStringList());
        QCOMPARE(DialogSeam::messages(), QStringList());
    }
};

QTEST_MAIN(TestExchangeRace)
#include "test_exchange_race.moc"
