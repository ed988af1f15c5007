// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "BrowserFixture.h"

#include "browser/ProtocolView.h"
#include "classroom/Announcement.h"

#include <QAction>
#include <QCompleter>
#include <QDockWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTreeWidget>
#include <QUdpSocket>

#include "settings/IniFile.h"

#include <sys/stat.h>
#include <unistd.h>

using wwwtest::BrowserFixture;

namespace {

// Listening on port 0 makes the system pick a free port. The server closes again when probe goes
// out of scope, so a connection to the returned port is refused unless something else takes it in
// the meantime.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // closed again when probe goes
}

// Goes through BrowserFixture::child, which ends the run with qFatal when no QAction of that
// object name exists.
QAction *action(BrowserFixture &f, const char *name)
{
    return f.child<QAction>(name);
}

} // namespace

class TestBrowserWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void page_isShownDecodedWithTheLookupAndOneRequest()
    {
        BrowserFixture f;
        // The bytes are "Grüße" in Windows-1252, a 0x01 control, a tab, 'x', the undefined byte
        // 0x81 and CR LF. The expected text shows both 0x01 and 0x81 as U+FFFD, keeps the tab and
        // drops the closing line end.
        f.page("zoo.de/zeichen.txt", "Gr\xfc\xdf"
                                     "e\x01\tx\x81\r\n");
        f.start();
        // The blanks around the target are trimmed, but the typed case "Zoo.DE" is kept in the
        // resolution, the title, the address line and the server's log, where the path appears
        // with a backslash.
        f.visit("  Zoo.DE/zeichen.txt ");
        QCOMPARE(f.shown(), QStringLiteral("pageView"));
        QCOMPARE(f.pageText(), QStringLiteral(u"Grüße\uFFFD\tx\uFFFD"));
        QCOMPARE(f.resolution(), QStringLiteral(u"Zoo.DE → 127.0.0.1"));
        QCOMPARE(f.window->windowTitle(), QStringLiteral(u"Zoo.DE/zeichen.txt – WWW-Browser"));
        QCOMPARE(f.child<QLineEdit>("addressEdit")->text(), QStringLiteral("Zoo.DE/zeichen.txt"));
        // Exactly one log line: the name lookup does not show up as a request of its own.
        QCOMPARE(f.log, (QList<QByteArray> {"127.0.0.1  Zoo.DE\\zeichen.txt"}));
        // With a name that only one machine has, the notice bar stays hidden (compare the
        // duplicate-name test below).
        QVERIFY(!f.child<QWidget>("noticeBar")->isVisible());
    }

    void answersThatAreNoPage_areToldAsWhatTheyAre_data()
    {
        QTest::addColumn<QByteArray>("target");
        // serverName becomes the fixture server's own name through f.inputs.name. The empty name
        // in row errorFrame is the case "noch keinen Servernamen".
        QTest::addColumn<QByteArray>("serverName");
        QTest::addColumn<QStringList>("says");
        QTest::newRow("notFound")
            << QByteArray("zoo.de/fehlt.txt") << QByteArray("zoo.de")
            << QStringList {QStringLiteral("Seite nicht gefunden"),
                            QStringLiteral("Der Server zoo.de (127.0.0.1) hat keine Seite"),
                            QStringLiteral("<zoo.de\\fehlt.txt not found on this server>")};
        QTest::newRow("folderWithoutIndex")
            << QByteArray("zoo.de/leer") << QByteArray("zoo.de")
            << QStringList {QStringLiteral("zoo.de\\leer\\index.txt")};
        QTest::newRow("pathBehindAnAddress")
            << QByteArray("127.0.0.1/affen.txt") << QByteArray("zoo.de")
            << QStringList {QStringLiteral("Seite nicht gefunden"),
                            QStringLiteral("vielleicht zoo.de/affen.txt")};
        QTest::newRow("errorFrame")
            << QByteArray("127.0.0.1") << QByteArray()
            << QStringList {QStringLiteral("Fehler in Anfrage"),
                            QStringLiteral("noch keinen Servernamen")};
    }
    void answersThatAreNoPage_areToldAsWhatTheyAre()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, serverName);
        QFETCH(QStringList, says);
        BrowserFixture f;
        f.inputs.name = serverName;
        f.start();
        f.visit(target);
        // Complete: the exchange itself went through, and it is the answer's content that puts the
        // message view in place of the page.
        QCOMPARE(f.window->request().outcome(), www::PageRequest::Outcome::Complete);
        QCOMPARE(f.shown(), QStringLiteral("messageView"));
        for (const QString &text : says)
            QVERIFY2(f.messageText().contains(text), qPrintable(f.messageText()));
    }

    void failures_sayWhatHappened_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<bool>("closedPort");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("resolution");
        QTest::newRow("refused") << QByteArray("zoo.de") << true
                                 << QStringLiteral("Der Server zoo.de (127.0.0.1) hat die "
                                                   "Verbindung abgelehnt.")
                                 << QStringLiteral(u"zoo.de → 127.0.0.1");
        // By address, the resolution line turns round: the address comes first and the server name
        // follows in brackets.
        QTest::newRow("refusedByAddress") << QByteArray("127.0.0.2/x.txt") << true
                                          << QStringLiteral("Der Server 127.0.0.2 (tiere.de) hat "
                                                            "die Verbindung abgelehnt.")
                                          << QStringLiteral("127.0.0.2 ist eine Adresse (Server "
                                                            "tiere.de)");
        QTest::newRow("unknownName") << QByteArray("schule.de/a.txt") << false
                                     << QStringLiteral(u"Den Servernamen „schule.de“ gibt es in "
                                                       u"dieser Klasse nicht.")
                                     << QStringLiteral(u"schule.de → unbekannt");
        QTest::newRow("noServer") << QByteArray("http:///a.txt") << false
                                  << QStringLiteral("Kein Server angegeben")
                                  << QStringLiteral("kein Servername");
    }
    void failures_sayWhatHappened()
    {
        QFETCH(QByteArray, target);
        QFETCH(bool, closedPort);
        QFETCH(QString, says);
        QFETCH(QString, resolution);
        BrowserFixture f;
        www::BrowserWindow::Options options;
        // The window is pointed at the port that closedPort just freed, so the connection is
        // refused.
        if (closedPort)
            options.port = ::closedPort();
        f.start(options);
        f.visit(target);
        QCOMPARE(f.shown(), QStringLiteral("messageView"));
        QVERIFY2(f.messageText().contains(says), qPrintable(f.messageText()));
        QCOMPARE(f.resolution(), resolution);
        // None of these rows reaches the fixture's server, so its log stays empty.
        QVERIFY(f.log.isEmpty());
    }

    void unknownName_listsTheClassAndFindsANameSavedMeanwhile()
    {
        BrowserFixture f;
        f.start();
        f.visit("kiosk.de");
        const QString text = f.messageText();
        QVERIFY(text.contains(QStringLiteral("zoo.de – 127.0.0.1, Platz 3")));
        QVERIFY(text.contains(QStringLiteral("tiere.de – 127.0.0.2, Platz 4")));
        QVERIFY(text.contains(QStringLiteral(u"Konfiguration speichern")));

        // A classmate saves the name; the very next visit finds it.
        f.writeIni("[127.0.0.3]\r\nDomain=Kiosk.de\r\n");
        f.page("Kiosk.de/index.txt", "Eis und Brause\r\n");
        f.window->reload();
        f.waitIdle();
        QCOMPARE(f.shown(), QStringLiteral("pageView"));
        QCOMPARE(f.resolution(), QStringLiteral(u"kiosk.de → 127.0.0.3"));
    }

    void unknownName_namesOfTheClassAreLinks()
    {
        BrowserFixture f;
        f.start();
        f.visit("kiosk.de");
        auto *message = f.child<QTextBrowser>("messageView");
        const QString html = message->toHtml();
        // The anchors number the class's servers in list order: "#t1" is the second, tiere.de,
        // which the resolution below confirms.
        QVERIFY(html.contains(QStringLiteral("href=\"#t1\"")));
        Q_EMIT message->anchorClicked(QUrl(QStringLiteral("#t1"))); // what a click gives
        f.waitIdle();
        QCOMPARE(f.resolution(), QStringLiteral(u"tiere.de → 127.0.0.2"));
    }

    // A www.ini that is not read: the window says why where the servers are listed, and
    // pages are still visited by address.
    void settingsFileNotRead_saysWhyAndVisitsByAddress_data()
    {
        QTest::addColumn<bool>("pipe"); // a named pipe; else a file beyond the bound
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("welcome");
        QTest::newRow("namedPipe") << true << QStringLiteral("www.ini nicht lesbar: ")
                                   << QStringLiteral("lässt sich nicht lesen: ");
        QTest::newRow("tooLarge") << false << QStringLiteral("www.ini zu groß (mehr als 16 MiB): ")
                                  << QStringLiteral("ist zu groß (mehr als 16 MiB) und wird "
                                                    "nicht gelesen: ");
    }
    void settingsFileNotRead_saysWhyAndVisitsByAddress()
    {
        QFETCH(bool, pipe);
        QFETCH(QString, source);
        QFETCH(QString, welcome);
        BrowserFixture f;
        const QByteArray ini = f.iniPath();
        if (pipe) {
            QVERIFY(QFile::remove(QFile::decodeName(ini)));
            QCOMPARE(::mkfifo(ini.constData(), 0644), 0);
        } else {
            // truncate grows the file to one byte past IniFile::MaxFileSize, padded with zero
            // bytes.
            QCOMPARE(::truncate(ini.constData(), off_t(www::IniFile::MaxFileSize + 1)), 0);
        }
        www::BrowserWindow::Options options;
        options.port = f.port;
        f.start(options);
        const QString file = QFile::decodeName(ini);
        // The label gives the reason followed by the full path, and the server list stays empty.
        QCOMPARE(f.child<QLabel>("serversSource")->text(), source + file);
        QVERIFY2(f.messageText().contains(welcome + file), qPrintable(f.messageText()));
        QCOMPARE(f.child<QTreeWidget>("serverList")->topLevelItemCount(), 0);

        // With no names known, an address still reaches the fixture's server and shows its start
        // page.
        f.visit("127.0.0.1");
        QCOMPARE(f.shown(), QStringLiteral("pageView"));
        QVERIFY(f.pageText().startsWith(QStringLiteral("Willkommen im Zoo")));
    }

    // A message lists a hundred servers of a large class and says how many more the
    // panel has; the panel lists them all.
    void largeClass_messageListsAHundredAndCountsTheRest()
    {
        BrowserFixture f;
        QByteArray more;
        // 150 more sections plus zoo.de and tiere.de make 152 servers. The message lists zoo.de,
        // tiere.de and schule0 to schule97, which are 100, and counts the remaining 152 - 100 =
        // 52.
        for (int i = 0; i < 150; ++i)
            more += "[10.1.0." + QByteArray::number(i) + "]\r\nDomain=schule"
                    + QByteArray::number(i) + ".de\r\n";
        f.writeIni(more);
        f.start();
        const QString text = f.messageText();
        QVERIFY(text.contains(QStringLiteral("schule97.de – 10.1.0.97")));
        QVERIFY(!text.contains(QStringLiteral("schule98.de")));
        QVERIFY2(text.contains(QStringLiteral("… und 52 weitere unter „Server der Klasse“ (F9).")),
                 qPrintable(text));
        QCOMPARE(f.child<QTreeWidget>("serverList")->topLevelItemCount(), 152);
    }

    void duplicateName_firstWinsAndTheStatusLineSaysSo()
    {
        BrowserFixture f;
        // A second section claims the same name in other case. The first section in the file wins,
        // and the resolution names the other address.
        f.writeIni("[127.0.0.9]\r\nDomain=ZOO.de\r\n");
        f.start();
        f.visit("zoo.de");
        QCOMPARE(f.shown(), QStringLiteral("pageView"));
        QCOMPARE(f.resolution(),
                 QStringLiteral(u"zoo.de → 127.0.0.1 (Name doppelt vergeben, auch 127.0.0.9)"));
    }

    // A page of a name that two machines have says so, with the other machine as a link;
    // the class list opens the second one by its address, not by the name that leads to
    // the first.
    void duplicateName_pageSaysWhoAnsweredAndTheListOpensEachMachine()
    {
        BrowserFixture f;
        f.writeIni("[127.0.0.9]\r\nDomain=ZOO.de\r\nPlatz=9\r\n");
        f.start();
        f.visit("zoo.de");
        QCOMPARE(f.shown(), QStringLiteral("pageView"));
        auto *notice = f.child<QLabel>("noticeBar");
        QVERIFY(notice->isVisible());
        QVERIFY2(notice->text().contains(QStringLiteral("Geantwortet hat 127.0.0.1 (Platz 3)")),
                 qPrintable(notice->text()));
        Q_EMIT notice->linkActivated(QStringLiteral("#t0"));
        f.waitIdle();
        QCOMPARE(f.child<QLineEdit>("addressEdit")->text(), QStringLiteral("127.0.0.9"));

        action(f, "actionServers")->trigger();
        auto *list = f.child<QTreeWidget>("serverList");
        QTRY_COMPARE(list->topLevelItemCount(), 3);
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(1));
        QTest::keyClick(list, Qt::Key_Return);
        f.waitIdle();
        QCOMPARE(f.child<QLineEdit>("addressEdit")->text(), QStringLiteral("tiere.de"));
        list->setCurrentItem(list->topLevelItem(2));
        QTest::keyClick(list, Qt::Key_Return);
        f.waitIdle();
        // Row 2 opens by address, because its name would lead to 127.0.0.1.
        QCOMPARE(f.child<QLineEdit>("addressEdit")->text(), QStringLiteral("127.0.0.9"));
        QCOMPARE(f.resolution(), QStringLiteral("127.0.0.9 ist eine Adresse (Server ZOO.de)"));
    }

    // The class list marks a name given twice in the list itself, shows every column
    // whole, and (with the class's switch on) who is online, from listening only.
    void serverList_marksDoubleNamesAndWhoIsOnline()
    {
        BrowserFixture f;
        // Binding to port 0 and closing again borrows a free UDP port for the class's
        // announcements.
        QUdpSocket probe; // a free UDP port for the class
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        const quint16 classPort = probe.localPort();
        probe.close();
        f.writeIni("[127.0.0.9]\r\nDomain=ZOO.de\r\nPlatz=Fensterreihe hinten links\r\n");
        QByteArray ini = wwwtest::readFile(QFile::decodeName(f.iniPath()));
        // Klassenansicht=1 and klassen-port are put at the top of [common], so they belong to that
        // section whatever writeIni placed after it.
        ini.replace("[common]\r\n", "[common]\r\nKlassenansicht=1\r\nklassen-port="
                                        + QByteArray::number(classPort) + "\r\n");
        QVERIFY(wwwtest::writeFile(QFile::decodeName(f.iniPath()), ini));
        www::BrowserWindow &w = f.start();
        action(f, "actionServers")->trigger();
        auto *list = f.child<QTreeWidget>("serverList");
        QTRY_COMPARE(list->topLevelItemCount(), 3);
        // Both holders of the name are marked "(doppelt)" and keep their own spelling. The tooltip
        // of the second names the address of the first.
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("zoo.de (doppelt)"));
        QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("tiere.de"));
        QCOMPARE(list->topLevelItem(2)->text(1), QStringLiteral("ZOO.de (doppelt)"));
        QVERIFY(list->topLevelItem(2)->toolTip(1).contains(QStringLiteral("127.0.0.1")));
        // Column 3 is the online column, shown when the class switch is on.
        QVERIFY(!list->isColumnHidden(3));
        // No column cut: each is as wide as its widest entry, and all fit the panel.
        int total = 0;
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < list->topLevelItemCount(); ++row) {
                const int needed =
                    list->fontMetrics().horizontalAdvance(list->topLevelItem(row)->text(column));
                // Each column must be at least as wide as the pixel width of every entry in it,
                // measured with the list's own font.
                QVERIFY2(list->header()->sectionSize(column) >= needed,
                         qPrintable(list->topLevelItem(row)->text(column)));
            }
            total += list->header()->sectionSize(column);
        }
        // QTRY, because the viewport's width may change as the panel settles.
        QTRY_VERIFY(total <= list->viewport()->width());

        // 127.0.0.2 announces itself: it is online, the others not.
        QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral("– nein"));
        www::Announcement presence;
        presence.address = "127.0.0.2";
        presence.serverName = "tiere.de";
        QUdpSocket sender;
        QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
        // One announcement sent to the class port changes row 1 only; row 0, with no announcement
        // of its own, stays "– nein".
        sender.writeDatagram(www::FormatAnnouncement(presence), QHostAddress::LocalHost, classPort);
        QTRY_COMPARE(list->topLevelItem(1)->text(3), QStringLiteral("● ja"));
        QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("– nein"));
        // w is kept only as a named result of start; nothing below uses it.
        Q_UNUSED(w);
    }

    // Without the class's switch there is nothing to hear, and no online column.
    void serverList_withoutTheClassSwitch_hasNoOnlineColumn()
    {
        BrowserFixture f;
        f.start();
        action(f, "actionServers")->trigger();
        auto *list = f.child<QTreeWidget>("serverList");
        QTRY_COMPARE(list->topLevelItemCount(), 2);
        QVERIFY(list->isColumnHidden(3));
    }

    void linkClick_opensTheOtherServer_andHoverShowsTheTarget()
    {
        BrowserFixture f;
        f.start();
        f.visit("zoo.de");
        auto *view = f.child<www::PageView>("pageView");
        // Line 1 reads "Tiere gibt es bei tiere.de/affen.txt."
        const QPoint onLink = view->linkPoint(1, 18);
        QTest::mouseMove(view->viewport(), onLink);
        // Hovering shows the link's target in the status bar and turns the cursor into a pointing
        // hand.
        QTRY_COMPARE(f.window->statusBar()->currentMessage(), QStringLiteral("tiere.de/affen.txt"));
        QCOMPARE(view->viewport()->cursor().shape(), Qt::PointingHandCursor);

        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onLink);
        f.waitIdle();
        QCOMPARE(f.resolution(), QStringLiteral(u"tiere.de → 127.0.0.2"));
        // "Zur\xfc" "ck" decodes to "Zurück"; CR LF becomes a line break, and the closing one is
        // dropped.
        QCOMPARE(f.pageText(), QStringLiteral(u"Affen\nZurück zu zoo.de"));

        // A click beside the link, or a drag across it, opens nothing: once what they set
        // going has run, and a visit they started would have ended, the next visit is the
        // only one the server sees.
        const int before = f.log.size();
        // Column 3 lies inside "Tiere", before the link; the drag starts at column 10, on the
        // blank after "gibt".
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->linkPoint(1, 3));
        const QPoint start = view->linkPoint(1, 10);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
        QTest::mouseMove(view->viewport(), start + QPoint(40, 0));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, start + QPoint(40, 0));
        // Lets whatever the clicks and the drag posted run first, so a visit they started would
        // already be in the log before the visit below.
        QVERIFY(wwwtest::waitForPostedEvents());
        f.waitIdle();
        f.visit("tiere.de/affen.txt");
        // Only the explicit visit adds a line; a request from the click or the drag would add one
        // more.
        QCOMPARE(f.log.mid(before), QList<QByteArray> {"127.0.0.1  tiere.de\\affen.txt"});
    }

    void keyboardOnly_addressLineLinkAndServerList()
    {
        BrowserFixture f;
        f.start();
        auto *address = f.child<QLineEdit>("addressEdit");
        // Ctrl+L reaches the address line only while the window is active, which
        // BrowserFixture::start waits for.
        QTest::keyClick(f.window.get(), Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY(address->hasFocus());
        QTest::keyClicks(address, QStringLiteral("zoo.de"));
        QTest::keyClick(address, Qt::Key_Return);
        f.waitIdle();
        QCOMPARE(f.shown(), QStringLiteral("pageView"));

        // Tab to the page, put the caret on the link, Return opens it.
        auto *view = f.child<www::PageView>("pageView");
        // Tab from the address line moves the focus to the page view.
        QTest::keyClick(address, Qt::Key_Tab);
        QTRY_VERIFY(view->hasFocus());
        QTextCursor caret = view->textCursor();
        // Position 20 of block 1 lies inside "tiere.de/affen.txt" (columns 18 to 35), so Return at
        // the caret follows that link.
        caret.setPosition(view->document()->findBlockByNumber(1).position() + 20);
        view->setTextCursor(caret);
        QTest::keyClick(view, Qt::Key_Return);
        f.waitIdle();
        QCOMPARE(f.resolution(), QStringLiteral(u"tiere.de → 127.0.0.2"));

        // F9 opens the class's servers; Return on one opens its start page.
        QTest::keyClick(f.window.get(), Qt::Key_F9);
        auto *list = f.child<QTreeWidget>("serverList");
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->topLevelItemCount(), 2);
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(0));
        QTest::keyClick(list, Qt::Key_Return);
        f.waitIdle();
        QCOMPARE(f.child<QLineEdit>("addressEdit")->text(), QStringLiteral("zoo.de"));
        QCOMPARE(f.shown(), QStringLiteral("pageView"));
    }

    void backAndForward_requestThePagesAgain()
    {
        BrowserFixture f;
        f.start();
        // With an empty history, Back is disabled.
        QVERIFY(!action(f, "actionBack")->isEnabled());
        f.visit("zoo.de");
        f.visit("tiere.de/affen.txt");
        QVERIFY(action(f, "actionBack")->isEnabled());
        QVERIFY(!action(f, "actionForward")->isEnabled());

        // Alt+Left goes back and requests zoo.de again. Back then becomes disabled and Forward
        // enabled.
        QTest::keyClick(f.window.get(), Qt::Key_Left, Qt::AltModifier);
        f.waitIdle();
        QCOMPARE(f.child<QLineEdit>("addressEdit")->text(), QStringLiteral("zoo.de"));
        QVERIFY(f.pageText().startsWith(QStringLiteral("Willkommen im Zoo")));
        QVERIFY(!action(f, "actionBack")->isEnabled());
        QVERIFY(action(f, "actionForward")->isEnabled());

        QTest::keyClick(f.window.get(), Qt::Key_Right, Qt::AltModifier);
        f.waitIdle();
        QVERIFY(f.pageText().startsWith(QStringLiteral("Affen")));
        // F5 reloads the page now shown, tiere.de/affen.txt.
        QTest::keyClick(f.window.get(), Qt::Key_F5);
        f.waitIdle();
        // Every visit is a request of its own: the server saw all four.
        QCOMPARE(f.log.size(), 5);

        // A new visit after going back drops what lay ahead.
        f.window->goBack();
        f.waitIdle();
        f.visit("zoo.de/index.txt");
        QVERIFY(!action(f, "actionForward")->isEnabled());
    }

    void delayedAnswer_showsWaitingAndEscStops()
    {
        // The real server, holding every answer back by its display delay.
        // A build dependency of this test: missing, it is a fault of the build, never a skip.
        const QString serverd = QStringLiteral(WWW_SERVERD);
        QVERIFY2(QFileInfo(serverd).isExecutable(),
                 qPrintable(QStringLiteral("www-serverd is not built at ") + serverd));
        BrowserFixture f;
        const quint16 port = closedPort();
        // Grossanzeige=1 with delay=20000 sets the display delay the server holds answers back by,
        // so the answer is still outstanding when Esc is pressed.
        QVERIFY(wwwtest::writeFile(QFile::decodeName(f.iniPath()),
                                   "[common]\r\nwww-port=" + QByteArray::number(port)
                                       + "\r\nGrossanzeige=1\r\ndelay=20000\r\n"
                                         "[127.0.0.1]\r\nDomain=zoo.de\r\n"));
        QProcess server;
        server.start(serverd, {QStringLiteral("--config-dir"), QFile::decodeName(f.root + "config"),
                               QStringLiteral("--files-dir"), QFile::decodeName(f.state.filesDir),
                               QStringLiteral("127.0.0.1")});
        QVERIFY(server.waitForStarted());
        QByteArray said;
        // The output is collected across the polls until "Listening..." appears; said also serves
        // as the failure text, within 10 s.
        QTRY_VERIFY2_WITH_TIMEOUT((said += server.readAllStandardError()).contains("Listening..."),
                                  said.constData(), 10000);

        f.start();
        f.window->open("zoo.de");
        // While waiting, Stop is enabled, the notice bar names the server and the busy indicator
        // shows.
        QTRY_COMPARE(f.window->request().state(), www::PageRequest::State::Waiting);
        QVERIFY(action(f, "actionStop")->isEnabled());
        QTRY_VERIFY(f.child<QLabel>("noticeBar")->text().contains(QStringLiteral("Warte auf zoo.de")));
        QVERIFY(f.child<QWidget>("busyIndicator")->isVisible());

        // Esc stops at once: the outcome is checked right after the key press, with no wait.
        QTest::keyClick(f.window.get(), Qt::Key_Escape);
        QCOMPARE(f.window->request().outcome(), www::PageRequest::Outcome::Stopped);
        QCOMPARE(f.shown(), QStringLiteral("messageView"));
        QVERIFY(f.messageText().contains(QStringLiteral("Das Warten auf die Antwort von zoo.de "
                                                        "(127.0.0.1) wurde angehalten.")));
        QVERIFY(!action(f, "actionStop")->isEnabled());
        QVERIFY(!f.child<QWidget>("busyIndicator")->isVisible());
        // The server is killed and reaped before the fixture's directory, which it reads, is
        // removed.
        server.kill();
        server.waitForFinished();
    }

    void noAnswerInTime_isATimeout()
    {
        QTcpServer silent; // accepts and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        BrowserFixture f;
        www::BrowserWindow::Options options;
        options.port = silent.serverPort();
        // A 300 ms timeout appears in the message as "0,3 Sekunden", with a German decimal comma.
        options.timeoutMs = 300;
        f.start(options);
        f.visit("zoo.de");
        QCOMPARE(f.window->request().outcome(), www::PageRequest::Outcome::TimedOut);
        QVERIFY2(f.messageText().contains(QStringLiteral("hat in 0,3 Sekunden keine vollständige "
                                                         "Antwort geschickt")),
                 qPrintable(f.messageText()));
    }

    void foreignServer_isToldAsNoPageOfThisWeb()
    {
        QTcpServer http; // another kind of server on the class's port
        QVERIFY(http.listen(QHostAddress::LocalHost, 0));
        // Answers the first bytes it gets with an HTTP status line and closes: a server of another
        // kind on the class's port.
        QObject::connect(&http, &QTcpServer::newConnection, [&http] {
            QTcpSocket *s = http.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                s->write("HTTP/1.1 400 Bad Request\r\n\r\n");
                s->disconnectFromHost();
            });
        });
        BrowserFixture f;
        www::BrowserWindow::Options options;
        options.port = http.serverPort();
        f.start(options);
        f.visit("zoo.de");
        // The reply is not an answer of this web, and the connection closes before one is
        // complete: ClosedEarly. The message quotes the bytes that came.
        QCOMPARE(f.window->request().outcome(), www::PageRequest::Outcome::ClosedEarly);
        QCOMPARE(f.shown(), QStringLiteral("messageView"));
        QVERIFY(f.messageText().contains(QStringLiteral("Keine Seite dieses Webs")));
        QVERIFY(f.messageText().contains(QStringLiteral("HTTP/1.1 400 Bad Request")));
    }

    void hugePage_isCutWithANoticeAndTheWindowStaysUsable()
    {
        BrowserFixture f;
        QByteArray big;
        const QByteArray line = "Zeile mit Text und einem Link zoo.de/index.txt zum Zoo\r\n";
        // Each line is 56 bytes, so about ten million bytes make some 187000 lines.
        while (big.size() < 10 * 1024 * 1024)
            big += line;
        f.page("zoo.de/gross.txt", big);
        f.start();
        f.visit("zoo.de/gross.txt");
        // The page is cut: the outcome is TooLarge, yet the page view shows what arrived, with "zu
        // groß" in the notice bar.
        QCOMPARE(f.window->request().outcome(), www::PageRequest::Outcome::TooLarge);
        QCOMPARE(f.shown(), QStringLiteral("pageView"));
        QVERIFY(f.child<QLabel>("noticeBar")->text().contains(QStringLiteral("zu groß")));
        auto *view = f.child<www::PageView>("pageView");
        QVERIFY(view->blockCount() > 50000);
        // In each line, "zoo.de/index.txt" spans columns 30 to 45, so column 31 of block 3 must
        // still be a link in the cut page.
        QVERIFY(view->linkAt(view->document()->findBlockByNumber(3).position() + 31).has_value());
        // The next visit works as usual.
        f.visit("zoo.de");
        QVERIFY(f.pageText().startsWith(QStringLiteral("Willkommen")));
    }

    void protocol_showsTheBytesWithLineEndsAndTheMoments()
    {
        BrowserFixture f;
        f.start();
        // F12 shows the protocol dock; it is open before the visit so it records that visit.
        QTest::keyClick(f.window.get(), Qt::Key_F12);
        QTRY_VERIFY(f.child<QDockWidget>("protocolDock")->isVisible());
        f.visit("zoo.de");
        const QString text = f.child<www::ProtocolView>("protocolView")->toPlainText();
        // "REQUEST:zoo.de" is 8 + 6 = 14 bytes, sent without a line end. Received line ends are
        // written as "CRLF", and "<end>" marks the end of the answer.
        for (const QString &part :
             {QStringLiteral(u"Namensauflösung: zoo.de → 127.0.0.1"),
              QStringLiteral("Verbindung mit 127.0.0.1, Port %1 hergestellt nach").arg(f.port),
              QStringLiteral("Gesendet (14 Bytes, ohne Zeilenende)"),
              QStringLiteral("REQUEST:zoo.de\n"),
              QStringLiteral("<received from 127.0.0.1 >CRLF\nCRLF\nWillkommen im ZooCRLF\n"),
              QStringLiteral("tiere.de/affen.txt.CRLF\nCRLF\n<end>\nVerbindung getrennt."),
              QStringLiteral("erstes Byte nach"), QStringLiteral("Endmarke nach")}) {
            QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" not in:\n") + text));
        }
        // An unknown name never connects; the protocol says so.
        f.visit("kiosk.de");
        QVERIFY(f.child<www::ProtocolView>("protocolView")
                    ->toPlainText()
                    .contains(QStringLiteral("Keine Verbindung aufgebaut.")));
    }

    void findInPage_selectsTheMatchAndGoesRound()
    {
        BrowserFixture f;
        f.start();
        f.visit("zoo.de");
        QTest::keyClick(f.window.get(), Qt::Key_F, Qt::ControlModifier);
        auto *edit = f.child<QLineEdit>("findEdit");
        QTRY_VERIFY(edit->isVisible());
        // Typing "zoo" already selects "Zoo", so the search ignores case and runs as the text is
        // typed.
        QTest::keyClicks(edit, QStringLiteral("zoo"));
        auto *view = f.child<www::PageView>("pageView");
        QCOMPARE(view->textCursor().selectedText(), QStringLiteral("Zoo"));
        // The page has only this one "Zoo", so Return wraps round to the same match and says it
        // started again from the top.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(view->textCursor().selectedText(), QStringLiteral("Zoo")); // only one
        QCOMPARE(f.child<QLabel>("findStatus")->text(), QStringLiteral("vom Anfang her weitergesucht"));
        // The search text becomes "zoox", which the page lacks.
        QTest::keyClicks(edit, QStringLiteral("x"));
        QCOMPARE(f.child<QLabel>("findStatus")->text(), QStringLiteral("nicht gefunden"));
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!edit->isVisible());
    }

    void preferences_keepSizeAndAddressesButNeverTouchWwwIni()
    {
        BrowserFixture f;
        const QByteArray iniBefore = wwwtest::readFile(QFile::decodeName(f.iniPath()));
        f.start();
        f.window->resize(777, 555);
        f.visit("zoo.de");
        f.visit("tiere.de/affen.txt");
        // Closing the window saves its size and the visited addresses to the preferences file the
        // fixture put under root.
        f.window->close();
        f.window.reset();

        f.start();
        QCOMPARE(f.window->size(), QSize(777, 555));
        auto *address = f.child<QLineEdit>("addressEdit");
        auto *model = address->completer()->model();
        QCOMPARE(model->rowCount(), 2);
        // The completer lists the two addresses, the most recent one first.
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("tiere.de/affen.txt"));
        // It opens nothing on its own at start.
        QCOMPARE(f.shown(), QStringLiteral("messageView"));
        // The fixture's server outlives the window, so its log still holds only the two visits
        // made before the restart.
        QCOMPARE(f.log.size(), 2);
        QCOMPARE(wwwtest::readFile(QFile::decodeName(f.iniPath())), iniBefore);
    }
};

// QTEST_MAIN creates a full application object, which the window and its widgets need.
QTEST_MAIN(TestBrowserWindow)
#include "test_browser_window.moc"
