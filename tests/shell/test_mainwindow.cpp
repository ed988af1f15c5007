// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "LoopbackPeer.h"
#include "ShellFixture.h"

#include "classroom/Announcement.h"
#include "classroom/ClassListener.h"
#include "request/PendingEvents.h"
#include "text/Cp1252.h"

#include "shell/RequestLogView.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

using www::Answer;
using www::DialogSeam;

namespace {

const QString kEmptyCaption =
    QStringLiteral("WWW-Server ") + QString(98, QLatin1Char(' ')) + QStringLiteral(" 18.02.02/Hx.");

quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::AnyIPv4, 0))
        return 0;
    return probe.serverPort();
}

void rightClick(RequestLogView *list)
{
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(10, 10));
}

// The window's painted pixels where the list is, as the screen shows them.
QImage shownPixels(QWidget &window, RequestLogView *list)
{
    const QPoint at = list->mapTo(&window, QPoint(0, 0));
    return window.screen()
        ->grabWindow(window.winId(), at.x(), at.y(), list->width(), list->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The list painted anew, whole.
QImage repaintedPixels(RequestLogView *list)
{
    return list->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        DialogSeam::reset();
        DialogSeam::setCaptureReports(true);
    }

    void startUp_setsTheWindowAndListens()
    {
        const quint16 port = freePort();
        ShellFixture f("www-port=" + QByteArray::number(port) + "\r\ndelay=-5\r\n",
                       "Domain=server1\r\nPlatz=P3\r\n");
        f.start();
        ServerWindow &w = *f.form;
        QCOMPARE(DialogSeam::reports(), QStringList());
        QCOMPARE(w.windowTitle(), kEmptyCaption);
        QCOMPARE(w.windowTitle().size(), 122);
        QCOMPARE(w.panelText(0), QStringLiteral("10.0.0.7:%1").arg(port));
        QCOMPARE(w.panelText(1), QStringLiteral("Listening..."));
        QCOMPARE(editorOf(w)->toPlainText(), QString());
        QCOMPARE(serverNameOf(w)->text(), QStringLiteral("server1"));
        QCOMPARE(seatOf(w)->text(), QStringLiteral("P3"));
        QCOMPARE(delayOf(w)->value(), -5);
        const www::ServerState &s = w.state();
        QCOMPARE(s.localAddress, QByteArrayLiteral("10.0.0.7"));
        QCOMPARE(s.configDir, f.configDir);
        QCOMPARE(s.iniPath, f.configDir + "www.ini");
        QCOMPARE(s.webRoot, f.filesDir + "www/");
        QCOMPARE(s.port, qint32(port));
        QVERIFY(!w.settingsChanged());
        QVERIFY(!w.pageStore().pagesSaved);
        QVERIFY(w.startPending());
        QVERIFY(startTimerOf(w)->isActive());
        QCOMPARE(startTimerOf(w)->interval(), 300);
        QCOMPARE(w.service().socket().listeningPort(), port);

        // Fixed size, minimise and close but no maximise.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(w.windowFlags() & Qt::WindowCloseButtonHint);

        // The one tick clears the pending start and stops the timer for good.
        w.show();
        QTRY_VERIFY(!w.startPending());
        QVERIFY(!startTimerOf(w)->isActive());
    }

    void portInUse_endsStartUpWithTheSocketError()
    {
        QTcpServer occupant;
        QVERIFY(occupant.listen(QHostAddress::AnyIPv4, 0));
        ShellFixture f("www-port=" + QByteArray::number(occupant.serverPort()) + "\r\n",
                       "Platz=P3\r\n");
        f.start();
        ServerWindow &w = *f.form;
        QCOMPARE(DialogSeam::reports().size(), 1);
        const QString report = DialogSeam::reports().first();
        QVERIFY2(report.startsWith(QStringLiteral("Windows-Socket-Fehler: ")), qPrintable(report));
        QVERIFY2(report.endsWith(QStringLiteral(" (98), auf API 'bind'")), qPrintable(report));
        QCOMPARE(w.windowTitle(), QStringLiteral("Form2"));
        QCOMPARE(editorOf(w)->toPlainText(), QStringLiteral("Memo3"));
        QCOMPARE(w.panelText(0), QStringLiteral("10.0.0.7:%1").arg(occupant.serverPort()));
        QCOMPARE(w.panelText(1), QString());
        QVERIFY(!startTimerOf(w)->isActive());
        QVERIFY(!w.startPending());
        // The seat's design text was replaced, so the close query will ask.
        QVERIFY(w.settingsChanged());
        QVERIFY(!w.service().socket().isActive());
    }

    void caption_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << QByteArray() << 122;
        QTest::newRow("short") << QByteArrayLiteral("/srv/www/a.txt") << 122;
        QTest::newRow("98 characters") << QByteArray(98, 'x') << 122;
        QTest::newRow("120 characters, never cut") << QByteArray(120, 'y') << 144;
        QTest::newRow("8-bit name") << QByteArrayLiteral("/tmp/\xE4.txt") << 122;
    }

    void caption()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, length);
        ShellFixture f;
        f.start();
        f.form->setPageFile(name);
        const QString caption = f.form->windowTitle();
        QCOMPARE(caption.size(), length);
        QVERIFY(caption.startsWith(QStringLiteral("WWW-Server ") + www::fromCp1252(name)));
        QVERIFY(caption.endsWith(QStringLiteral(" 18.02.02/Hx.")));
    }

    void clearLog_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("yes clears") << Answer::Yes << 0;
        QTest::newRow("no keeps") << Answer::No << 2;
        QTest::newRow("closed keeps") << Answer::Cancel << 2;
    }

    void clearLog()
    {
        QFETCH(Answer, answer);
        QFETCH(int, left);
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        w.show();
        w.requestLog().append("127.0.0.1  a\\index.txt");
        w.requestLog().append("not found");
        const QString status = w.panelText(1);
        DialogSeam::setNextAnswer(answer);
        rightClick(requestLogOf(w));
        QCOMPARE(DialogSeam::questions(),
                 QStringList {QStringLiteral("Anzeige der Anfragen löschen ?")});
        QCOMPARE(w.requestLog().count(), left);
        QCOMPARE(w.panelText(1), status);
    }

    void clearLog_otherButtonsAskNothing()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        w.show();
        w.requestLog().append("x");
        QTest::mouseClick(requestLogOf(w)->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
        QTest::mouseClick(requestLogOf(w)->viewport(), Qt::MiddleButton, {}, QPoint(10, 5));
        QCOMPARE(DialogSeam::questions(), QStringList());
        QCOMPARE(w.requestLog().count(), 1);
    }

    // The real question box: Escape keeps the log, Enter clears it, also on an empty log.
    void clearLog_realBox()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        w.show();
        for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return)}) {
            w.requestLog().append("y");
            QTimer::singleShot(50, &w, [key] {
                QWidget *box = QApplication::activeModalWidget();
                QVERIFY(box);
                QTest::keyClick(box, Qt::Key(key));
            });
            rightClick(requestLogOf(w));
            QCOMPARE(w.requestLog().count(), key == Qt::Key_Escape ? 1 : 0);
        }
    }

    void settingsChanged_followsEveryTextChange()
    {
        ShellFixture f("www-port=0\r\n", "Domain=server1\r\nPlatz=P3\r\n");
        f.start();
        ServerWindow &w = *f.form;
        QVERIFY(!w.settingsChanged());
        serverNameOf(w)->setText(QStringLiteral("server1")); // equal text: no change
        seatOf(w)->setText(QStringLiteral("P3"));
        QVERIFY(!w.settingsChanged());
        w.show();
        seatOf(w)->setFocus();
        QTest::keyClick(seatOf(w), Qt::Key_X);
        QTest::keyClick(seatOf(w), Qt::Key_Backspace);
        QCOMPARE(seatOf(w)->text(), QStringLiteral("P3"));
        QVERIFY(w.settingsChanged());
        actionOf(w, "saveConfiguration")->trigger(); // saving clears the mark
        serverNameOf(w)->setText(QStringLiteral("server2"));
        QVERIFY(w.settingsChanged());
    }

    void delayField_isUnboundedAndReadsNonNumbersAsZero()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        QCOMPARE(delayOf(w)->minimum(), std::numeric_limits<int>::min());
        QCOMPARE(delayOf(w)->maximum(), std::numeric_limits<int>::max());
        QCOMPARE(delayOf(w)->toolTip(), QStringLiteral("nur wirksam bei Großanzeige"));
        w.show();
        delayOf(w)->setFocus();
        delayOf(w)->selectAll();
        QTest::keyClicks(delayOf(w), QStringLiteral("-250"));
        QCOMPARE(w.displayDelayMs(), -250);
        delayOf(w)->selectAll();
        QTest::keyClicks(delayOf(w), QStringLiteral("-"));
        QCOMPARE(w.displayDelayMs(), 0);
    }

    void layout_namesTextsAndFocusOrder()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        QStringList items;
        for (QAction *action : fileMenuOf(w)->actions())
            items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(fileMenuOf(w)->title(), QStringLiteral("&Datei"));
        QCOMPARE(items,
                 (QStringList {QStringLiteral("&Neu"), QStringLiteral("Ö&ffnen ..."),
                               QStringLiteral("&Speichern"), QStringLiteral("Speichern &unter ..."),
                               QStringLiteral("-"), QStringLiteral("&Konfiguration speichern"),
                               QStringLiteral("-"), QStringLiteral("&Beenden")}));
        // The panels (383 pixels high) and the line with the page's address below them,
        // three lines of text high.
        QCOMPARE(w.centralWidget()->size(), QSize(632, 425));
        QCOMPARE(statusBarOf(w)->height(), 19);
        QCOMPARE(childOf<QLabel>(w, "listeningPanel")->width(), 120);
        // Every control a test or another part looks up carries its name.
        for (const char *name :
             {"editorPanel", "editorCaption", "pageEditor", "serverNameCaption", "serverName",
              "seatCaption", "seat", "logPanel", "logCaption", "requestLog", "delayPanel",
              "delayCaption", "largeDisplaySwitch", "displayDelay", "statusBar"})
            QVERIFY2(w.findChild<QWidget *>(QString::fromLatin1(name)), name);
        QCOMPARE(requestLogOf(w)->geometry(), QRect(24, 32, 233, 241));
        QCOMPARE(requestLogOf(w)->currentRow(), -1);

        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editorOf(w)));
        QList<QWidget *> order;
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order.append(QApplication::focusWidget());
        }
        QCOMPARE(order, (QList<QWidget *> {serverNameOf(w), seatOf(w), requestLogOf(w),
                                           largeDisplaySwitchOf(w), delayOf(w)}));
    }

    void requestLog_selectsTheNewestLine()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        w.show();
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, f.port());
        QVERIFY(client.waitForConnected(5000));
        client.write("no request");
        QTRY_COMPARE(w.requestLog().count(), 1);
        QTRY_COMPARE(requestLogOf(w)->currentRow(), 0);
        client.write("REQUEST:nowhere");
        QTRY_COMPARE(w.requestLog().count(), 3);
        QCOMPARE(w.requestLog().line(2), QByteArrayLiteral("not found"));
        QTRY_COMPARE(requestLogOf(w)->currentRow(), 2);
        QCOMPARE(w.panelText(1), QStringLiteral("Request from 127.0.0.1 for nowhere"));
    }

    // A million lines: each append selects the newest line at once and brings it into
    // view within a frame, and the log holds them in well under 100 bytes each. (How
    // long an append takes is measured by the benchmark, not here.)
    void requestLog_aMillionLinesStayUsable()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QByteArray line = "192.168.100.123  server17\\index.txt";
        for (int i = 0; i < 1'000'000; ++i)
            w.requestLog().append(line);
        QCOMPARE(requestLogOf(w)->currentRow(), 999'999);
        QTRY_COMPARE(requestLogOf(w)->firstVisibleRow(),
                     1'000'000 - requestLogOf(w)->visibleRowCount());
        QVERIFY(w.requestLog().memoryUsed() <= 1'000'000 * 100);
        w.requestLog().append("not found");
        QCOMPARE(requestLogOf(w)->currentRow(), 1'000'000);
        QTRY_COMPARE(requestLogOf(w)->firstVisibleRow(),
                     1'000'001 - requestLogOf(w)->visibleRowCount());
        // Clicking a line selects it; the next request selects the newest again.
        QTest::mouseClick(requestLogOf(w)->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
        QCOMPARE(requestLogOf(w)->currentRow(), requestLogOf(w)->firstVisibleRow());
        w.requestLog().append("Error");
        QCOMPARE(requestLogOf(w)->currentRow(), 1'000'001);
    }

    // The view paints only what changed since it last followed the log: what it shows
    // after bursts of lines, a scroll and a click must be what a full repaint shows.
    void requestLog_paintsWhatAFullRepaintWould()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        RequestLogView *list = requestLogOf(w);
        const auto shown = [&] { return shownPixels(w, list); };
        const auto repainted = [&] { return repaintedPixels(list); };
        const auto burst = [&](int lines, const char *text) {
            for (int i = 0; i < lines; ++i)
                w.requestLog().append(QByteArray(text) + QByteArray::number(i));
        };

        burst(3, "first burst ");
        QTRY_VERIFY(shown() == repainted());
        QCOMPARE(list->currentRow(), 2);
        burst(40, "scrolls ");
        QTRY_COMPARE(list->firstVisibleRow(), 43 - list->visibleRowCount());
        QTRY_VERIFY(shown() == repainted());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
        QCOMPARE(list->currentRow(), list->firstVisibleRow());
        QTRY_VERIFY(shown() == repainted());
        burst(1, "after the click ");
        QCOMPARE(list->currentRow(), 43);
        QTRY_VERIFY(shown() == repainted());
        // Requests as a class sends them: two lines each (the second within a frame of
        // the first), painted in between.
        PaintCounter painted(list->viewport());
        for (int i = 0; i < 30; ++i) {
            burst(1, "page ");
            QCoreApplication::processEvents();
            burst(1, "not found ");
            const int before = painted.paints;
            QTRY_VERIFY(painted.paints > before);
        }
        QTRY_COMPARE(list->firstVisibleRow(), 104 - list->visibleRowCount());
        QTRY_VERIFY(shown() == repainted());
    }

    // The same through real requests while the log is still short, so that no line
    // scrolls the view (a scroll repaints every row and hides a stale highlight): the
    // request handler lets the window paint between the request's line and its answer,
    // and exactly one line may look selected afterwards.
    void requestLog_showsOneSelectedLineAfterEachRequest()
    {
        ShellFixture f;
        ShellFixture::write(f.filesDir + "www/server1/index.txt", "Hallo\r\n");
        f.start();
        ServerWindow &w = *f.form;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        RequestLogView *list = requestLogOf(w);
        const auto shown = [&] { return shownPixels(w, list); };
        const auto repainted = [&] { return repaintedPixels(list); };
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, f.port());
        QVERIFY(client.waitForConnected(5000));
        QByteArray received;
        connect(&client, &QTcpSocket::readyRead, this, [&] { received += client.readAll(); });
        qsizetype lines = 0;
        // Sends text and waits for its log lines (and its frame, when one comes).
        const auto send = [&](const QByteArray &text, int newLines, bool answered) {
            received.clear();
            client.write(text);
            lines += newLines;
            QTRY_COMPARE(w.requestLog().count(), lines);
            if (answered)
                QTRY_VERIFY(received.endsWith("\r\n<end>"));
            QTRY_COMPARE(list->currentRow(), int(lines - 1));
            QTRY_VERIFY(shown() == repainted());
        };

        struct Step
        {
            const char *what;
            QByteArray text;
            int lines;
            bool answered;
        };
        const Step steps[] = {
            {"page", "REQUEST:server1", 1, true},
            {"not found pair", "REQUEST:nowhere", 2, true},
            {"page after the pair", "REQUEST:server1", 1, true},
            {"no request", " no request", 1, false},
            {"not found after no request", "REQUEST:nix/da.txt", 2, true},
            {"error pair", "REQUEST:", 2, true},
        };
        for (const Step &step : steps) {
            send(step.text, step.lines, step.answered);
            if (QTest::currentTestFailed())
                QFAIL(step.what);
        }
        QVERIFY(lines < list->visibleRowCount()); // nothing has scrolled yet

        // Many lines in one burst, still without scrolling.
        for (int i = 0; i < 3; ++i)
            w.requestLog().append("burst " + QByteArray::number(i));
        lines += 3;
        QCOMPARE(list->currentRow(), int(lines - 1));
        QTRY_VERIFY(shown() == repainted());

        // A click on an older line, then a new request.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(10, RequestLogView::kRowHeight + 5));
        QCOMPARE(list->currentRow(), 1);
        QTRY_VERIFY(shown() == repainted());
        send("REQUEST:nowhere", 2, true);
        QVERIFY(lines < list->visibleRowCount());
    }

    // The window's own connection error message, a modal box: while it is open other
    // clients are answered. Client V sends a request and resets its connection while
    // another request (W) waits out the display delay, then client Y sends one, either
    // right behind V or once the message has opened. With A's request in front of V's,
    // V's read and its error are raised inside A's handler, as it lets events run before
    // its own delay: the message then opens deep inside two handlers. Y was accepted
    // before V, so only the order on the wire puts V's read and error first. When V
    // connects only during the delay, the server learns of its connection in the same
    // round as of Y's request: V's bytes and reset, there before Y's, still come first, so
    // that the message does not open inside Y's handler and hold Y's answer back.
    void connectionError_otherClientsAnsweredWhileTheMessageIsOpen_data()
    {
        QTest::addColumn<bool>("vInsideA");
        QTest::addColumn<bool>("yAfterTheMessageOpened");
        QTest::addColumn<bool>("vConnectsInTheDelay");
        QTest::newRow("Y right behind V") << false << false << false;
        QTest::newRow("Y once the message is open") << false << true << false;
        QTest::newRow("V inside A, Y once the message is open") << true << true << false;
        QTest::newRow("V connects in the delay, Y right behind V") << false << false << true;
    }

    void connectionError_otherClientsAnsweredWhileTheMessageIsOpen()
    {
        QFETCH(bool, vInsideA);
        QFETCH(bool, yAfterTheMessageOpened);
        QFETCH(bool, vConnectsInTheDelay);
        ShellFixture f;
        for (const char *name : {"w", "a", "v", "y"})
            ShellFixture::write(f.filesDir + "www/" + name + "/index.txt",
                                QByteArray(name).toUpper());
        f.start();
        ServerWindow &w = *f.form;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        delayOf(w)->setValue(50);
        largeDisplaySwitchOf(w)->setChecked(true);
        DialogSeam::setCaptureReports(false); // the message is shown, and recorded

        // Y connects first, or (when it asks once the message is open) only then.
        std::optional<wwwtest::LoopbackPeer> yPeer;
        if (!yAfterTheMessageOpened)
            yPeer.emplace(f.port());
        wwwtest::LoopbackPeer wPeer(f.port());
        wwwtest::LoopbackPeer aPeer(f.port());
        std::optional<wwwtest::LoopbackPeer> vPeer;
        if (!vConnectsInTheDelay)
            vPeer.emplace(f.port());
        QVERIFY(wPeer.valid() && aPeer.valid() && (!vPeer || vPeer->valid()));
        QTRY_COMPARE(w.service().socket().connectionCount(),
                     2 + int(bool(yPeer)) + int(bool(vPeer)));

        bool blocked = false;
        w.service().setSleep([&](int) {
            if (blocked)
                return;
            blocked = true;
            if (vInsideA) {
                QVERIFY(aPeer.send("REQUEST:a"));
                return;
            }
            // Each act has arrived at the server's kernel before the next.
            if (!vPeer)
                vPeer.emplace(f.port());
            QVERIFY(vPeer->send("REQUEST:v"));
            QVERIFY(vPeer->waitTakenIn());
            QVERIFY(vPeer->resetAndWaitTakenIn());
            if (!yAfterTheMessageOpened) {
                QVERIFY(yPeer->send("REQUEST:y"));
                QVERIFY(yPeer->waitTakenIn());
            }
        });
        // With V inside A: V asks while A's handler lets events run, and resets while its
        // own handler does, so that its read is raised in A's round and its error in its
        // own.
        int rounds = 0;
        w.service().setProcessEvents([&] {
            ++rounds;
            if (vInsideA && rounds == 2) { // A's
                QVERIFY(vPeer->send("REQUEST:v"));
                QVERIFY(vPeer->waitTakenIn());
            } else if (vInsideA && rounds == 3) { // V's
                QVERIFY(vPeer->resetAndWaitTakenIn());
            }
            www::ProcessPendingEvents();
        });

        // Watches for the message; sends Y's request once it is open if the row says so;
        // confirms it once Y has its frame, or after 5 s.
        QByteArray yReceived;
        bool yAnsweredWhileOpen = false;
        QElapsedTimer open;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box || box->objectName() != QLatin1String("Message"))
                return;
            if (!open.isValid()) {
                open.start();
                if (yAfterTheMessageOpened) {
                    yPeer.emplace(f.port());
                    QVERIFY(yPeer->send("REQUEST:y"));
                }
            }
            yReceived += yPeer->receive({}, 0);
            yAnsweredWhileOpen = yReceived.endsWith("\r\n<end>");
            if (yAnsweredWhileOpen || open.elapsed() > 5000)
                QTest::keyClick(box, Qt::Key_Return);
        });
        watch.start(10);

        const auto isFrame = [](const QByteArray &bytes) { return bytes.endsWith("\r\n<end>"); };
        QVERIFY(wPeer.send("REQUEST:w"));
        QCOMPARE(wPeer.receive(isFrame),
                 QByteArray("<received from 10.0.0.7 >\r\n\r\nW\r\n\r\n<end>"));
        QTRY_VERIFY_WITH_TIMEOUT(yPeer && isFrame(yReceived += yPeer->receive({}, 0)), 10000);
        QVERIFY(yAnsweredWhileOpen);
        if (vInsideA) {
            QCOMPARE(aPeer.receive(isFrame),
                     QByteArray("<received from 10.0.0.7 >\r\n\r\nA\r\n\r\n<end>"));
        }
        QCOMPARE(DialogSeam::messages(),
                 QStringList {QStringLiteral("Fehler bei Verbindung zu 127.0.0.1")});
        QByteArrayList expected {"127.0.0.1  w\\index.txt"};
        if (vInsideA)
            expected << "127.0.0.1  a\\index.txt";
        expected << "127.0.0.1  v\\index.txt"
                 << "127.0.0.1  y\\index.txt";
        QByteArrayList logged;
        for (int i = 0; i < w.requestLog().count(); ++i)
            logged << w.requestLog().line(i);
        QCOMPARE(logged, expected);
    }

    // With the class's switch on in www.ini the window tells the class about its server:
    // presence with the name as typed now, and one datagram per answered request.
    void classSwitchOn_announcesPresenceAndRequests()
    {
        www::ClassListener listener;
        QString error;
        QVERIFY2(listener.listen(0, &error), qPrintable(error));
        QList<www::Announcement> heard;
        connect(&listener, &www::ClassListener::datagramReceived, this,
                [&](const QByteArray &bytes) {
                    if (const auto a = www::ParseAnnouncement(bytes); a && a->address == "10.0.0.7")
                        heard.append(*a);
                });
        ShellFixture f("www-port=0\r\nKlassenansicht=1\r\nklassen-port="
                           + QByteArray::number(listener.port()) + "\r\n",
                       "Domain=zoo.de\r\nPlatz=3\r\n");
        ShellFixture::write(f.filesDir + "www/zoo.de/index.txt", "Zoo\r\n");
        f.start();
        ServerWindow &w = *f.form;
        QVERIFY(w.classAnnouncements() && w.classAnnouncements()->isEnabled());
        const auto presenceNamed = [&](const QByteArray &name) {
            for (const www::Announcement &a : std::as_const(heard))
                if (a.kind == www::Announcement::Kind::Presence && a.serverName == name)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(presenceNamed("zoo.de"), 10000);
        serverNameOf(w)->setText(QStringLiteral("tierpark.de"));
        QTRY_VERIFY_WITH_TIMEOUT(presenceNamed("tierpark.de"), 10000);

        wwwtest::LoopbackPeer peer(f.port());
        QVERIFY(peer.send("REQUEST:zoo.de"));
        QVERIFY(peer.receive([](const QByteArray &b) { return b.endsWith("\r\n<end>"); })
                    .contains("Zoo"));
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(heard.cbegin(), heard.cend(),
                                             [](const www::Announcement &a) {
                                                 return a.kind == www::Announcement::Kind::Request
                                                        && a.target == "zoo.de"
                                                        && a.client == "127.0.0.1"
                                                        && a.outcome == www::AnswerKind::Page;
                                             }),
                                 10000);
    }

    // With the large display on, a request is announced when it arrives, with the delay it
    // waits, and again when it is answered, with the same number.
    void classSwitchOn_announcesTheArrivalBeforeTheAnswer()
    {
        www::ClassListener listener;
        QString error;
        QVERIFY2(listener.listen(0, &error), qPrintable(error));
        QList<www::Announcement> told;
        connect(
            &listener, &www::ClassListener::datagramReceived, this, [&](const QByteArray &bytes) {
                if (const auto a = www::ParseAnnouncement(bytes);
                    a && a->address == "10.0.0.7" && a->kind != www::Announcement::Kind::Presence)
                    told.append(*a);
            });
        ShellFixture f("www-port=0\r\nKlassenansicht=1\r\ndelay=30\r\nklassen-port="
                           + QByteArray::number(listener.port()) + "\r\n",
                       "Domain=zoo.de\r\n");
        ShellFixture::write(f.filesDir + "www/zoo.de/index.txt", "Zoo\r\n");
        f.start();
        QVERIFY(f.form->classAnnouncements() && f.form->classAnnouncements()->isEnabled());
        largeDisplaySwitchOf(*f.form)->setChecked(true);

        wwwtest::LoopbackPeer peer(f.port());
        QVERIFY(peer.send("REQUEST:zoo.de"));
        QVERIFY(peer.receive([](const QByteArray &b) { return b.endsWith("\r\n<end>"); })
                    .contains("Zoo"));
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 2, 10000);
        QCOMPARE(told[0].kind, www::Announcement::Kind::Arrival);
        QCOMPARE(told[0].target, QByteArray("zoo.de"));
        QCOMPARE(told[0].waitMs, quint64(30));
        QCOMPARE(told[1].kind, www::Announcement::Kind::Request);
        QCOMPARE(told[1].outcome, www::AnswerKind::Page);
        QCOMPARE(told[1].number, told[0].number);
    }

    void beenden_closesAndDestroyClosesTheSocketQuietly()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        w.show();
        const quint16 port = f.port();
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(client.waitForConnected(5000));
        QTRY_COMPARE(w.panelText(1), QStringLiteral("Connected to 127.0.0.1"));
        actionOf(w, "quit")->trigger();
        QVERIFY(!w.isVisible());
        f.large.reset();
        f.form.reset();
        QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
        QTcpServer again;
        QVERIFY(again.listen(QHostAddress::AnyIPv4, port));
    }

    // FormActivate runs at the first showing and when the focus comes from the large
    // display, not when it comes back from one of our dialogs.
    void formActivate_atFirstShowing()
    {
        ShellFixture f("www-port=0\r\nGrossanzeige=1\r\n");
        f.start();
        QVERIFY(!f.large->isVisible());
        f.form->show();
        QTRY_VERIFY(largeDisplaySwitchOf((*f.form))->isChecked());
        QTRY_VERIFY(f.large->isVisible());
        QCOMPARE(labelOf(*f.large, "addressLabel")->text(), QStringLiteral("10.0.0.7"));
    }

    void formActivate_whenFocusComesFromTheLargeDisplay()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        largeDisplaySwitchOf(w)->setChecked(true);
        QVERIFY(f.large->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(f.large.get()));
        w.activateWindow();
        QTRY_VERIFY(!largeDisplaySwitchOf(w)->isChecked());
        QVERIFY(!f.large->isVisible());
    }

    void formActivate_notAfterOurOwnDialog()
    {
        ShellFixture f("www-port=0\r\nGrossanzeige=1\r\n");
        f.start();
        ServerWindow &w = *f.form;
        w.show();
        QTRY_VERIFY(f.large->isVisible());
        // The start timer brings the large display to the front once more; after that the
        // main window keeps the focus it is given.
        QTRY_VERIFY(!w.startPending());
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        largeDisplaySwitchOf(w)->setChecked(false);
        QVERIFY(!f.large->isVisible());
        DialogSeam::setCaptureReports(false);
        QTimer::singleShot(50, &w, [] {
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(box);
            QTest::keyClick(box, Qt::Key_Return);
        });
        www::ShowMessage(&w, QStringLiteral("Fehler bei Verbindung zu 127.0.0.1"));
        // Without a window manager nobody hands the activation back; do it as one would.
        // The activation, and what it set going, leave the large display off.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(wwwtest::waitForPostedEvents());
        QVERIFY(!largeDisplaySwitchOf(w)->isChecked());
        QVERIFY(!f.large->isVisible());
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
