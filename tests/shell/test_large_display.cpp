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
#include <QSettings>
#include <QTcpSocket>
#include <QToolButton>

namespace {

// Reads the colour set in the palette, not painted pixels, so it works on a hidden window too;
// colours_byPixel checks what is actually drawn.
QColor panelColour(const QFrame *panel)
{
    return panel->palette().color(QPalette::Window);
}

const QColor kLime(0, 255, 0);
const QColor kYellow(255, 255, 0);

// 60 characters, longer than the designed window is wide at any size.
const QByteArray kLongTarget = "fussball.de/bundesliga/tabelle/saison-2025-26/spieltag12.txt";

// The darkest pixel inside a label: the colour its letters are drawn in, as the edges of
// the letters blend it with the panel's brighter colour.
QColor textColourOf(const QImage &picture, const QLabel *label)
{
    // The weights 299, 587 and 114 add up to 1000. White scores 255000, the starting value, so any
    // darker pixel replaces it.
    auto luma = [](const QColor &c) { return 299 * c.red() + 587 * c.green() + 114 * c.blue(); };
    // The label's origin is mapped to window coordinates because the picture is a grab of the
    // whole window.
    const QRect area(label->mapTo(label->window(), QPoint()), label->size());
    QColor darkest(Qt::white);
    // Uses inclusive bounds, since QRect's bottom() and right() are the last row and column inside
    // the rectangle.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (luma(c) < luma(darkest))
                darkest = c;
        }
    return darkest;
}

// Colours that differ by a rounding step at most, as blending may leave one.
bool near(const QColor &actual, const QColor &expected)
{
    // Each channel may differ by up to 2, for example 126 against 128 passes but 125 does not.
    const bool close = std::abs(actual.red() - expected.red()) <= 2
                       && std::abs(actual.green() - expected.green()) <= 2
                       && std::abs(actual.blue() - expected.blue()) <= 2;
    if (!close)
        qWarning("%s is not %s", qPrintable(actual.name()), qPrintable(expected.name()));
    return close;
}

// A pixel of a panel where no text is: the top right corner of its inside.
QColor fillOf(const QImage &picture, const QFrame *panel)
{
    // topRight() is the last column inside the panel. Moving 8 left and 6 down keeps clear of the
    // frame's edge. geometry() is in parent coordinates, so this reads the right pixel only while
    // the panel's parent is the window.
    const QPoint inside = panel->geometry().topRight() + QPoint(-8, 6);
    return picture.pixelColor(inside);
}

// A display that reads the projector mode from preferences, as a second start would.
bool projectorModeAtStart(ShellFixture &f)
{
    // A fresh DisplayState and LargeDisplay read the preferences file anew, so the result shows
    // what was saved, not the live window's state.
    www::DisplayState display;
    return LargeDisplay(display, f.preferencesFile()).projectorMode();
}

} // namespace

class TestLargeDisplay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Reports are captured so that a failure while serving lands in DialogSeam::reports() instead
    // of a box.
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
        // Fixed at the designed 795 by 523, since the minimum and maximum sizes are equal.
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
        // Arial is requested. The final compare only holds where the system resolves Arial to
        // Liberation Sans, so elsewhere the test stops here rather than fails.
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
        // The port is 0 in the settings text, and the port actually listened on is read back
        // through f.port().
        ShellFixture f("www-port=0\r\n", "Domain=server1\r\n");
        f.start();
        ShellFixture::write(f.filesDir + "www/server1/index.txt", "Hallo\r\n");
        LargeDisplay &g = *f.large;
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, f.port());
        QVERIFY(client.waitForConnected(5000));
        // QTRY because the accepted connection is only seen once the event loop has run.
        QTRY_COMPARE(panelColour(panelOf(g, "topPanel")), kYellow);
        QCOMPARE(panelColour(panelOf(g, "bottomPanel")), kYellow);
        QCOMPARE(labelOf(g, "clientLabel")->text(), QStringLiteral("127.0.0.1"));
        // The request label keeps its starting "." until a request arrives.
        QCOMPARE(labelOf(g, "requestLabel")->text(), QStringLiteral("."));

        struct Step
        {
            QByteArray request;
            QString target;
            QString outcome;
        };
        // Each request is "REQUEST:" plus a target. Every reply ends in "\r\n<end>", which is how
        // the loop below knows a step is done.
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
            // QTRY evaluates the whole expression again on each try, so received keeps appending
            // until the reply has arrived in full, however it is split.
            QTRY_VERIFY2((received += client.readAll()).endsWith("\r\n<end>"),
                         step.request.constData());
            QCOMPARE(labelOf(g, "requestLabel")->text(), step.target);
            QCOMPARE(labelOf(g, "responseLabel")->text(), step.outcome);
            // The panels stay yellow through every request while the client stays connected.
            QCOMPARE(panelColour(panelOf(g, "topPanel")), kYellow);
        }

        client.disconnectFromHost();
        // After the disconnect the labels are empty, not the "." they showed at start.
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
        // Checking the switch shows the display at once, as the next line checks without waiting.
        largeDisplaySwitchOf(w)->setChecked(true);
        QVERIFY(g.isVisible());
        QCOMPARE(labelOf(g, "addressLabel")->text(), QStringLiteral("10.0.0.7"));
        QCOMPARE(labelOf(g, "domainLabel")->text(), QStringLiteral("server1"));
        serverNameOf(w)->setText(QStringLiteral("neu.de"));
        // The name is copied when the display is shown, so a later edit does not reach it while it
        // is up.
        QCOMPARE(labelOf(g, "domainLabel")->text(), QStringLiteral("server1"));
        largeDisplaySwitchOf(w)->setChecked(false);
        QVERIFY(!g.isVisible());
        // Hiding the display brings the name up to date with the edited field.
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
        // With Grossanzeige=1 the start turns the display on by itself; with 0 the test checks the
        // switch.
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
        // The close button both hides the display and unchecks the switch in the main window.
        QTest::mouseClick(childOf<QToolButton>(g, "closeButton"), Qt::LeftButton);
        QVERIFY(!g.isVisible());
        QVERIFY(!largeDisplaySwitchOf(w)->isChecked());
        // The main window's activation, and what it set going, do not bring it back.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Posted events are drained so that a late attempt to show the display again would be
        // caught by the checks below.
        QVERIFY(wwwtest::waitForPostedEvents());
        QVERIFY(!g.isVisible());
        QVERIFY(!largeDisplaySwitchOf(w)->isChecked());
    }

    // F11 and a double click toggle projector mode, Esc leaves it; each change is
    // remembered for the next start, and leaving gives the window back its size and place.
    void projectorMode_toggles_data()
    {
        QTest::addColumn<QString>("on");
        QTest::addColumn<QString>("off");
        QTest::newRow("F11, F11") << QStringLiteral("F11") << QStringLiteral("F11");
        QTest::newRow("F11, Esc") << QStringLiteral("F11") << QStringLiteral("Esc");
        QTest::newRow("double click, double click")
            << QStringLiteral("double click") << QStringLiteral("double click");
        QTest::newRow("double click, Esc")
            << QStringLiteral("double click") << QStringLiteral("Esc");
    }

    void projectorMode_toggles()
    {
        QFETCH(QString, on);
        QFETCH(QString, off);
        ShellFixture f;
        f.start();
        LargeDisplay &g = *f.large;
        auto act = [&](const QString &how) {
            if (how == QStringLiteral("F11"))
                QTest::keyClick(&g, Qt::Key_F11);
            else if (how == QStringLiteral("Esc"))
                QTest::keyClick(&g, Qt::Key_Escape);
            else // on a label: it passes the click on
                QTest::mouseDClick(labelOf(g, "responseLabel"), Qt::LeftButton);
        };
        g.showInFront();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // Taken while in the designed mode, so that the position after leaving projector mode can
        // be compared to it.
        const QPoint placed = g.pos();
        QVERIFY(!projectorModeAtStart(f));

        // Esc does nothing to the window as designed.
        QTest::keyClick(&g, Qt::Key_Escape);
        QVERIFY(!g.projectorMode());

        act(on);
        QVERIFY(g.projectorMode());
        QVERIFY(g.windowState() & Qt::WindowFullScreen);
        const QSize screen = g.screen()->geometry().size();
        // QTRY because the window system applies the full-screen size after the state change.
        QTRY_COMPARE(g.size(), screen);
        // screen minus one, since QRect's bottomRight() is the last pixel inside.
        QCOMPARE(panelOf(g, "bottomPanel")->geometry().bottomRight(),
                 QPoint(screen.width() - 1, screen.height() - 1));
        // The change is saved at once, so a fresh start already sees it.
        QVERIFY(projectorModeAtStart(f));

        act(off);
        QVERIFY(!g.projectorMode());
        QVERIFY(!(g.windowState() & Qt::WindowFullScreen));
        QTRY_COMPARE(g.size(), QSize(795, 523));
        QCOMPARE(g.minimumSize(), g.maximumSize());
        QTRY_COMPARE(g.pos(), placed);
        // 241 plus a height of 282 gives 523, so the bottom panel again ends at the window's lower
        // edge.
        QCOMPARE(panelOf(g, "bottomPanel")->geometry(), QRect(0, 241, 795, 282));
        QVERIFY(!projectorModeAtStart(f));
    }

    // Started in projector mode, the display opens full screen; its close button works as
    // in the designed window, and the mode stays for the next showing.
    void projectorMode_closeButtonHidesAndTheModeStays()
    {
        // QSettings lives in its own block so it is destroyed, and its value written out, before
        // f.start() reads the file.
        ShellFixture f;
        {
            QSettings preferences(f.preferencesFile(), QSettings::IniFormat);
            preferences.setValue(QStringLiteral("LargeDisplay/projector"), true);
        }
        f.start();
        ServerWindow &w = *f.form;
        LargeDisplay &g = *f.large;
        // The mode comes from the preferences at start, before the display is ever shown.
        QVERIFY(g.projectorMode());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        largeDisplaySwitchOf(w)->setChecked(true);
        QVERIFY(g.isVisible());
        QTRY_COMPARE(g.size(), g.screen()->geometry().size());
        QTest::mouseClick(childOf<QToolButton>(g, "closeButton"), Qt::LeftButton);
        QVERIFY(!g.isVisible());
        QVERIFY(!largeDisplaySwitchOf(w)->isChecked());
        QVERIFY(g.projectorMode());
        largeDisplaySwitchOf(w)->setChecked(true);
        // Shown again, the display goes straight to full screen because the mode stayed on.
        QVERIFY(g.windowState() & Qt::WindowFullScreen);
        QTRY_COMPARE(g.size(), g.screen()->geometry().size());
    }

    // The picture scales with the screen: the panels fill it, the letters grow by the
    // smaller factor, and a long target shrinks until all of it fits the panel.
    void projectorLayout_scalesWithTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("large");  // the letters' pixels, 64 scaled
        QTest::addColumn<int>("indent"); // the labels' left edge, 48 scaled
        // Both columns follow the smaller of the width and height factors against 795 by 523,
        // rounded. For 1024 by 768: 1024/795 is 1.288 and 768/523 is 1.468, so 64 × 1.288 gives 82
        // and 48 × 1.288 gives 62. For 1920 by 1080 the height wins: 1080/523 is 2.065, which
        // gives 132 and 99.
        QTest::newRow("4:3, 1024 x 768") << QSize(1024, 768) << 82 << 62;
        QTest::newRow("5:4, 1280 x 1024") << QSize(1280, 1024) << 103 << 77;
        QTest::newRow("16:9, 1920 x 1080") << QSize(1920, 1080) << 132 << 99;
        QTest::newRow("designed size") << QSize(795, 523) << 64 << 48;
    }

    void projectorLayout_scalesWithTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(int, large);
        QFETCH(int, indent);
        ShellFixture f;
        f.start();
        LargeDisplay &g = *f.large;
        // The labels are filled directly through the display and DisplayState, so no client
        // connection is needed.
        g.setAddressText("10.0.0.7");
        g.setDomainText("hundeschule.de");
        www::DisplayState &d = f.form->display();
        d.showAccepted("127.0.0.1");
        d.showRequest(kLongTarget);
        d.showOutcome("not found");
        g.setProjectorMode(true);
        // Given an explicit size, the layout is checked independently of the real screen.
        g.layOutProjector(screen);

        QFrame *top = panelOf(g, "topPanel");
        QFrame *bottom = panelOf(g, "bottomPanel");
        QCOMPARE(top->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(top->width(), screen.width());
        // Each panel starts one pixel below the one above it, so the three stack with neither gap
        // nor overlap.
        QCOMPARE(panelOf(g, "stripe")->geometry().top(), top->geometry().bottom() + 1);
        QCOMPARE(bottom->geometry().top(), panelOf(g, "stripe")->geometry().bottom() + 1);
        QCOMPARE(bottom->geometry().bottomRight(), QPoint(screen.width() - 1, screen.height() - 1));
        // The request label is left out, since its size is fitted to its text below.
        for (const char *name :
             {"title", "addressLabel", "domainLabel", "clientLabel", "responseLabel"})
            QCOMPARE(labelOf(g, name)->font().pixelSize(), large);
        for (const char *name :
             {"addressLabel", "domainLabel", "clientLabel", "requestLabel", "responseLabel"})
            QCOMPARE(labelOf(g, name)->x(), indent);
        // The rows keep their order and do not overlap.
        QVERIFY(labelOf(g, "addressLabel")->y() >= labelOf(g, "title")->geometry().bottom());
        QVERIFY(labelOf(g, "domainLabel")->y() >= labelOf(g, "addressLabel")->geometry().bottom());
        QVERIFY(labelOf(g, "requestLabel")->y() > labelOf(g, "clientLabel")->geometry().bottom());
        QVERIFY(labelOf(g, "responseLabel")->y() > labelOf(g, "requestLabel")->geometry().bottom());

        QLabel *request = labelOf(g, "requestLabel");
        QCOMPARE(request->text(), QString::fromLatin1(kLongTarget));
        // The label is as wide as its text, so its right edge marks where the text ends.
        QCOMPARE(request->width(), request->sizeHint().width());
        QVERIFY2(
            request->geometry().right() < bottom->width(),
            qPrintable(QStringLiteral("%1 wide at %2").arg(request->width()).arg(request->x())));
        const int fitted = request->font().pixelSize();
        QVERIFY(fitted < large);
        // Readable from the back: a third of the large letters at least, and shrunk no more
        // than needed, so that it takes most of the width.
        QVERIFY2(fitted * 3 >= large, qPrintable(QString::number(fitted)));
        // The text must reach past nine tenths of the panel's width.
        QVERIFY2(request->geometry().right() > bottom->width() * 9 / 10,
                 qPrintable(QString::number(request->geometry().right())));
    }

    // In projector mode each outcome has a strip of its own colour, never the panel's
    // lime or yellow, with a line in German beside the server's word; the captions are
    // large enough for the back of a room and stand above their rows. The designed window
    // shows none of it.
    void projectorOutcome_ownColourGermanLineLargeCaptions_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("note");
        // The answer kind is carried as an int and cast back with www::AnswerKind in the test.
        for (const QSize screen : {QSize(1024, 768), QSize(1920, 1080)}) {
            const QByteArray size =
                QByteArray::number(screen.width()) + " x " + QByteArray::number(screen.height());
            QTest::newRow(("page, " + size).constData())
                << screen << int(www::AnswerKind::Page) << QStringLiteral("fertig")
                << QStringLiteral("Seite geschickt");
            QTest::newRow(("not found, " + size).constData())
                << screen << int(www::AnswerKind::NotFound) << QStringLiteral("not found")
                << QStringLiteral("Seite nicht gefunden");
            QTest::newRow(("error, " + size).constData())
                << screen << int(www::AnswerKind::Error) << QStringLiteral("fertig")
                << QStringLiteral("Fehler: Anfrage ohne Ziel");
        }
    }
    void projectorOutcome_ownColourGermanLineLargeCaptions()
    {
        QFETCH(QSize, screen);
        QFETCH(int, answer);
        QFETCH(QString, word);
        QFETCH(QString, note);
        ShellFixture f;
        f.start();
        LargeDisplay &g = *f.large;
        g.setAddressText("10.0.0.7");
        g.setDomainText("hundeschule.de");
        www::DisplayState &d = f.form->display();
        d.showAccepted("127.0.0.1");
        d.showRequest("hundeschule.de/kurse.txt");
        d.showOutcome(word.toLatin1(), www::AnswerKind(answer));
        d.showDisconnected(); // green again: the outcome stays, on its own colour
        g.setProjectorMode(true);
        // resize as well as layOutProjector, because grab paints the widget at its actual size.
        g.resize(screen);
        g.layOutProjector(screen);

        const QImage picture = g.grab().toImage();
        auto *strip = g.findChild<QFrame *>(QStringLiteral("outcomeStrip"));
        QLabel *response = labelOf(g, "responseLabel");
        QLabel *outcomeNote = labelOf(g, "outcomeNote");
        QVERIFY(strip->isVisibleTo(&g) && outcomeNote->isVisibleTo(&g));
        QCOMPARE(response->text(), word);
        QCOMPARE(outcomeNote->text(), note);
        const QRect stripArea(strip->mapTo(&g, QPoint()), strip->size());
        QVERIFY(stripArea.contains(QRect(response->mapTo(&g, QPoint()), response->size())));
        QVERIFY(stripArea.contains(QRect(outcomeNote->mapTo(&g, QPoint()), outcomeNote->size())));
        QVERIFY2(outcomeNote->x() > response->geometry().right(), "beside the word");
        // Sampled 4 pixels inside the strip's right edge, at its vertical middle, to read the
        // strip's fill.
        const QColor fill = picture.pixelColor(stripArea.right() - 4, stripArea.center().y());
        QVERIFY2(fill != kLime && fill != kYellow && fill != panelColour(panelOf(g, "bottomPanel")),
                 qPrintable(fill.name()));
        QCOMPARE(fill, strip->palette().color(QPalette::Window));
        QCOMPARE(response->palette().color(QPalette::WindowText), QColor(Qt::white));

        for (const char *name : {"clientCaption", "requestCaption"}) {
            QLabel *caption = labelOf(g, name);
            // At 1080 the caption must be at least 40 pixels; at 768 at least 29, since 28 × 27 is
            // 756.
            QVERIFY2(caption->font().pixelSize() * 27 >= screen.height(),
                     qPrintable(QString::number(caption->font().pixelSize())));
        }
        QVERIFY(labelOf(g, "clientCaption")->geometry().bottom() < labelOf(g, "clientLabel")->y());
        QVERIFY(labelOf(g, "requestCaption")->y() > labelOf(g, "clientLabel")->geometry().bottom());
        QVERIFY(labelOf(g, "requestCaption")->geometry().bottom()
                < labelOf(g, "requestLabel")->y());
        QVERIFY(stripArea.top() > labelOf(g, "requestLabel")->geometry().bottom());
        QVERIFY(stripArea.bottom() < screen.height());

        g.setProjectorMode(false);
        // Back in the designed mode, strip and note are hidden and the word is drawn black again.
        QVERIFY(!strip->isVisibleTo(&g) && !outcomeNote->isVisibleTo(&g));
        QCOMPARE(response->palette().color(QPalette::WindowText), QColor(Qt::black));
    }

    // The panels are lime while idle and yellow while a client is connected, by pixel, in
    // both modes; address and name are grey as designed and black in projector mode.
    void colours_byPixel_data()
    {
        QTest::addColumn<bool>("projector");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QColor>("nameColour");
        QTest::newRow("designed") << false << QSize(795, 523) << QColor(128, 128, 128);
        QTest::newRow("projector 1024 x 768") << true << QSize(1024, 768) << QColor(Qt::black);
        QTest::newRow("projector 1920 x 1080") << true << QSize(1920, 1080) << QColor(Qt::black);
    }

    void colours_byPixel()
    {
        QFETCH(bool, projector);
        QFETCH(QSize, screen);
        QFETCH(QColor, nameColour);
        ShellFixture f;
        f.start();
        LargeDisplay &g = *f.large;
        g.setAddressText("10.0.0.7");
        g.setDomainText("hundeschule.de");
        if (projector) {
            g.setProjectorMode(true);
            g.resize(screen);
            g.layOutProjector(screen);
        }
        // In the designed row no resize happens, so this also checks the window still has its
        // designed size.
        QCOMPARE(g.size(), screen);
        www::DisplayState &d = f.form->display();
        const QFrame *top = panelOf(g, "topPanel");
        const QFrame *bottom = panelOf(g, "bottomPanel");

        QImage picture = g.grab().toImage();
        QCOMPARE(fillOf(picture, top), kLime);
        QCOMPARE(fillOf(picture, bottom), kLime);
        d.showAccepted("127.0.0.1");
        d.showRequest(kLongTarget);
        d.showOutcome("fertig");
        picture = g.grab().toImage();
        QCOMPARE(fillOf(picture, top), kYellow);
        QCOMPARE(fillOf(picture, bottom), kYellow);
        QCOMPARE(picture.pixelColor(g.width() / 2, panelOf(g, "stripe")->geometry().center().y()),
                 QColor(Qt::black));
        // The address and name colours differ between modes: grey as designed, black in projector
        // mode.
        QVERIFY(near(textColourOf(picture, labelOf(g, "addressLabel")), nameColour));
        QVERIFY(near(textColourOf(picture, labelOf(g, "domainLabel")), nameColour));
        QVERIFY(near(textColourOf(picture, labelOf(g, "requestLabel")), Qt::black));
        d.showDisconnected();
        picture = g.grab().toImage();
        QCOMPARE(fillOf(picture, top), kLime);
        QCOMPARE(fillOf(picture, bottom), kLime);
    }

    // Leaving projector mode gives back the designed picture, pixel for pixel.
    void leavingProjectorMode_restoresTheDesignedPicture()
    {
        ShellFixture f;
        f.start();
        LargeDisplay &g = *f.large;
        g.setAddressText("10.0.0.7");
        g.setDomainText("hundeschule.de");
        www::DisplayState &d = f.form->display();
        d.showAccepted("127.0.0.1");
        d.showRequest(kLongTarget);
        // Grabbed before projector mode, with the response label still showing its starting ".".
        const QImage designed = g.grab().toImage();
        g.setProjectorMode(true);
        g.resize(1920, 1080);
        g.layOutProjector(QSize(1920, 1080));
        // The outcome, disconnect and new client are run while in projector mode, so that leaving
        // it has changed state to undo.
        d.showOutcome("not found");
        d.showDisconnected();
        d.showAccepted("127.0.0.1");
        d.showRequest(kLongTarget);
        g.setProjectorMode(false);
        // The new client left the response label empty, so it is set back to the "." it showed
        // when the designed picture was grabbed.
        d.setResponseLabel(".");
        QCOMPARE(g.size(), QSize(795, 523));
        // QImage's == compares format, size and every pixel.
        QCOMPARE(g.grab().toImage(), designed);
    }

    // In projector mode the last request and its outcome stay, marked as the last one,
    // until the next client comes; the designed window empties its labels as before.
    void lastVisit_staysInProjectorModeOnly_data()
    {
        QTest::addColumn<bool>("projector");
        QTest::newRow("designed") << false;
        QTest::newRow("projector") << true;
    }

    void lastVisit_staysInProjectorModeOnly()
    {
        QFETCH(bool, projector);
        ShellFixture f("www-port=0\r\n", "Domain=server1\r\n");
        f.start();
        LargeDisplay &g = *f.large;
        // Only the labels' texts are checked here, so projector mode is set without a layout.
        g.setProjectorMode(projector);
        QLabel *caption = labelOf(g, "clientCaption");
        QLabel *client = labelOf(g, "clientLabel");
        QLabel *request = labelOf(g, "requestLabel");
        QLabel *response = labelOf(g, "responseLabel");

        {
            // The socket lives in its own block so it is gone before the kept or cleared state is
            // checked.
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, f.port());
            QVERIFY(socket.waitForConnected(5000));
            QTRY_COMPARE(panelColour(panelOf(g, "topPanel")), kYellow);
            QByteArray received;
            socket.write("REQUEST:" + kLongTarget);
            QTRY_VERIFY((received += socket.readAll()).endsWith("\r\n<end>"));
            QCOMPARE(caption->text(), QStringLiteral("Anfrage von:"));
            QCOMPARE(request->text(), QString::fromLatin1(kLongTarget));
            QCOMPARE(response->text(), QStringLiteral("not found"));
            socket.disconnectFromHost();
            QTRY_COMPARE(panelColour(panelOf(g, "topPanel")), kLime);
        }
        if (projector) {
            // Once the client has gone, the caption marks the kept row as the last request.
            QCOMPARE(caption->text(), QStringLiteral("Letzte Anfrage von:"));
            QCOMPARE(client->text(), QStringLiteral("127.0.0.1"));
            QCOMPARE(request->text(), QString::fromLatin1(kLongTarget));
            QCOMPARE(response->text(), QStringLiteral("not found"));
        } else {
            QCOMPARE(caption->text(), QStringLiteral("Anfrage von:"));
            for (QLabel *label : {client, request, response})
                QCOMPARE(label->text(), QString());
        }

        // The next client clears it.
        QTcpSocket next;
        // A second client, used to show that a new connection clears what was kept.
        next.connectToHost(QHostAddress::LocalHost, f.port());
        QVERIFY(next.waitForConnected(5000));
        QTRY_COMPARE(panelColour(panelOf(g, "topPanel")), kYellow);
        QCOMPARE(caption->text(), QStringLiteral("Anfrage von:"));
        QCOMPARE(client->text(), QStringLiteral("127.0.0.1"));
        // The new client's request and outcome start empty, in both modes.
        QCOMPARE(request->text(), QString());
        QCOMPARE(response->text(), QString());
    }

    void glyph_hasAColouredAndAGreyImage()
    {
        const QImage enabled = www::DrawExitGlyph(true).toImage();
        const QImage disabled = www::DrawExitGlyph(false).toImage();
        // Both images are 16 by 16 pixels.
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
                // A pixel counts as grey when red, green and blue are equal; fully transparent
                // pixels are skipped.
                if (d.alpha() != 0 && !(d.red() == d.green() && d.green() == d.blue()))
                    greyOnly = false;
            }
        }
        // The enabled image must contain cyan, yellow, black and at least one transparent pixel.
        QVERIFY(cyan && yellow && black && transparent);
        QVERIFY(greyOnly);
        // The doorway is cyan above and yellow below.
        QCOMPARE(enabled.pixelColor(12, 3), QColor(0, 255, 255));
        QCOMPARE(enabled.pixelColor(12, 12), QColor(255, 255, 0));
    }
};

QTEST_MAIN(TestLargeDisplay)
#include "test_large_display.moc"
