// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "ShellFixture.h"

#include "request/DisplayState.h"
#include "shell/ExitGlyph.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTcpSocket>
#include <QToolButton>

namespace {

QColor panelColour(const QFrame *panel)
{
    return panel->palette().color(QPalette::Window);
}

const QColor kLime(0, 255, 0);
const QColor kYellow(255, 255, 0);

} // namespace

class TestLargeDisplay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        www::DialogSeam::reset();
        www::DialogSeam::setCaptureReports(true);
    }

    void window_isFixedWithoutCloseButtonAndStartsGreen()
    {
        ShellFixture f;
        f.start();
        LargeDisplay &g = *f.large;
        QCOMPARE(g.size(), QSize(795, 523));
        QCOMPARE(g.minimumSize(), g.maximumSize());
        QCOMPARE(g.windowTitle(), QStringLiteral("WWW-Server"));
        const Qt::WindowFlags flags = g.windowFlags();
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));
        QVERIFY(!(flags & Qt::WindowSystemMenuHint));
        QVERIFY(!(flags & Qt::WindowMinMaxButtonsHint));
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(!g.isVisible());
        QCOMPARE(panelColour(panelOf(g, "topPanel")), kLime);
        QCOMPARE(panelColour(panelOf(g, "bottomPanel")), kLime);
        QCOMPARE(panelColour(panelOf(g, "stripe")), QColor(Qt::black));
        for (QLabel *label :
             {labelOf(g, "clientLabel"), labelOf(g, "requestLabel"), labelOf(g, "responseLabel")})
            QCOMPARE(label->text(), QStringLiteral("."));
        QCOMPARE(labelOf(g, "addressLabel")->font().pixelSize(), 64);
        QCOMPARE(labelOf(g, "addressLabel")->font().family(), QStringLiteral("Arial"));
        if (!QFontInfo(labelOf(g, "addressLabel")->font())
                 .family()
                 .startsWith(QStringLiteral("Liberation Sans")))
            QSKIP("fonts-liberation is not installed: Arial falls back to another face");
        QCOMPARE(QFontInfo(labelOf(g, "addressLabel")->font()).family(),
                 QStringLiteral("Liberation Sans"));
    }

    // The state table, driven by real connections.
    void labelsAndColours_followTheConnections()
    {
        ShellFixture f("www-port=0\r\n", "Domain=server1\r\n");
        f.start();
        ShellFixture::write(f.filesDir + "www/server1/index.txt", "Hallo\r\n");
        LargeDisplay &g = *f.large;
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, f.port());
        QVERIFY(client.waitForConnected(5000));
        QTRY_COMPARE(panelColour(panelOf(g, "topPanel")), kYellow);
        QCOMPARE(panelColour(panelOf(g, "bottomPanel")), kYellow);
        QCOMPARE(labelOf(g, "clientLabel")->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(labelOf(g, "requestLabel")->text(), QStringLiteral("."));

        struct Step
        {
            QByteArray request;
            QString target;
            QString outcome;
        };
        const Step steps[] = {
            {"REQUEST:missing", QStringLiteral("missing"), QStringLiteral("not found")},
            {"REQUEST:server1", QStringLiteral("server1"), QStringLiteral("fertig")},
            {"REQUEST:", QString(), QStringLiteral("fertig")},
            // The own address stands for the server name.
            {"REQUEST:10.0.0.7", QStringLiteral("server1"), QStringLiteral("fertig")},
        };
        for (const Step &step : steps) {
            QByteArray received;
            client.write(step.request);
            QTRY_VERIFY2((received += client.readAll()).endsWith("\r\n<end>"),
                         step.request.constData());
            QCOMPARE(labelOf(g, "requestLabel")->text(), step.target);
            QCOMPARE(labelOf(g, "responseLabel")->text(), step.outcome);
            QCOMPARE(panelColour(panelOf(g, "topPanel")), kYellow);
        }

        client.disconnectFromHost();
        QTRY_COMPARE(panelColour(panelOf(g, "topPanel")), kLime);
        QCOMPARE(panelColour(panelOf(g, "bottomPanel")), kLime);
        for (QLabel *label :
             {labelOf(g, "clientLabel"), labelOf(g, "requestLabel"), labelOf(g, "responseLabel")})
            QCOMPARE(label->text(), QString());
    }

    void cbGrossClick_copiesAddressAndNameAtThatMoment()
    {
        ShellFixture f("www-port=0\r\n", "Domain=server1\r\n");
        f.start();
        ServerWindow &w = *f.form;
        LargeDisplay &g = *f.large;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        largeDisplaySwitchOf(w)->setChecked(true);
        QVERIFY(g.isVisible());
        QCOMPARE(labelOf(g, "addressLabel")->text(), QStringLiteral("10.0.0.7"));
        QCOMPARE(labelOf(g, "domainLabel")->text(), QStringLiteral("server1"));
        serverNameOf(w)->setText(QStringLiteral("neu.de"));
        QCOMPARE(labelOf(g, "domainLabel")->text(), QStringLiteral("server1"));
        largeDisplaySwitchOf(w)->setChecked(false);
        QVERIFY(!g.isVisible());
        QCOMPARE(labelOf(g, "domainLabel")->text(), QStringLiteral("neu.de"));
    }

    void speedButton1_hidesUnchecksAndBringsTheMainWindowBack_data()
    {
        QTest::addColumn<QByteArray>("grossanzeige");
        QTest::newRow("large display off at start") << QByteArrayLiteral("0");
        QTest::newRow("large display on at start") << QByteArrayLiteral("1");
    }

    void speedButton1_hidesUnchecksAndBringsTheMainWindowBack()
    {
        QFETCH(QByteArray, grossanzeige);
        ShellFixture f("www-port=0\r\nGrossanzeige=" + grossanzeige + "\r\n");
        f.start();
        ServerWindow &w = *f.form;
        LargeDisplay &g = *f.large;
        w.show();
        if (grossanzeige == "0") {
            QVERIFY(QTest::qWaitForWindowActive(&w));
            largeDisplaySwitchOf(w)->setChecked(true);
        }
        // Either way shown by cbGrossClick, and active.
        QTRY_VERIFY(g.isVisible());
        QVERIFY(largeDisplaySwitchOf(w)->isChecked());
        QVERIFY(QTest::qWaitForWindowActive(&g));
        QCOMPARE(childOf<QToolButton>(g, "closeButton")->toolTip(),
                 QStringLiteral("Grossanzeige schließen"));
        QTest::mouseClick(childOf<QToolButton>(g, "closeButton"), Qt::LeftButton);
        QVERIFY(!g.isVisible());
        QVERIFY(!largeDisplaySwitchOf(w)->isChecked());
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::qWait(50);
        QVERIFY(!g.isVisible());
        QVERIFY(!largeDisplaySwitchOf(w)->isChecked());
    }

    void glyph_hasAColouredAndAGreyImage()
    {
        const QImage enabled = www::DrawExitGlyph(true).toImage();
        const QImage disabled = www::DrawExitGlyph(false).toImage();
        QCOMPARE(enabled.size(), QSize(16, 16));
        QCOMPARE(disabled.size(), QSize(16, 16));
        bool cyan = false, yellow = false, black = false, greyOnly = true, transparent = false;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QColor c = enabled.pixelColor(x, y);
                cyan |= c == QColor(0, 255, 255);
                yellow |= c == QColor(255, 255, 0);
                black |= c == QColor(0, 0, 0);
                transparent |= c.alpha() == 0;
                const QColor d = disabled.pixelColor(x, y);
                if (d.alpha() != 0 && !(d.red() == d.green() && d.green() == d.blue()))
                    greyOnly = false;
            }
        }
        QVERIFY(cyan && yellow && black && transparent);
        QVERIFY(greyOnly);
        // The doorway is cyan above and yellow below.
        QCOMPARE(enabled.pixelColor(12, 3), QColor(0, 255, 255));
        QCOMPARE(enabled.pixelColor(12, 12), QColor(255, 255, 0));
    }
};

QTEST_MAIN(TestLargeDisplay)
#include "test_large_display.moc"
