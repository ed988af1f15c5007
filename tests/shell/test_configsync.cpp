// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "ShellFixture.h"

#include "pages/SyncTexts.h"
#include "settings/ProgramLog.h"
#include "shell/TerminationSignal.h"
#include "text/Cp1252.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

#include <csignal>
#include <unistd.h>

using www::Answer;
using www::DialogSeam;

namespace {

// Takes the byte-array paths the fixture builds and converts them with the local file-name
// encoding before asking QFileInfo, so paths under configDir and filesDir can be checked directly.
bool exists(const QByteArray &path)
{
    return QFileInfo::exists(QFile::decodeName(path));
}

// Acts on the real question box once it is up and ready() holds.
void whenQuestionShown(
    std::function<void(QMessageBox *)> act, std::function<bool()> ready = [] { return true; })
{
    // The timer has no parent and polls every 10 ms. It stops and deletes itself only once it has
    // acted, so until a matching box is shown it keeps polling.
    auto *timer = new QTimer;
    timer->setInterval(10);
    // The timer is the context object, so the connection ends with it. act and ready are copied
    // into the lambda and outlive the caller's frame, but what they capture by reference must
    // still be alive when they run.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, ready] {
        // This can only fire while the code under test waits inside the question box's own event
        // loop. That is why a test installs this handler first and then makes the blocking call
        // that opens the question.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            // Only a visible box with the object name ConfirmQuestion counts. ready() lets a test
            // hold back its answer, for example until a socket reply has fully arrived; until it
            // holds, the box is left open and polling goes on.
            if (box && box->objectName() == QStringLiteral("ConfirmQuestion") && box->isVisible()
                && ready()) {
                // The timer is stopped before act runs, so it cannot fire again if act starts
                // another nested event loop. deleteLater is used because this code runs inside the
                // timer's own slot.
                timer->stop();
                timer->deleteLater();
                act(box);
                return;
            }
        }
    });
    timer->start();
}

// Finds the button by its object name, such as "Ja", "Nein" or "Abbrechen", and clicks it. The box
// must have a button with that name.
void click(QMessageBox *box, const char *button)
{
    box->findChild<QPushButton *>(QString::fromLatin1(button))->click();
}

// The close question in the form the tests compare DialogSeam::questions() against: the Cp1252
// bytes from CloseQuestion() are decoded and passed through ShownLines, so comparisons match to
// the character.
const QString kCloseQuestion = www::ShownLines(www::fromCp1252(www::CloseQuestion()));

// The program's log lines while it lives; the test's own message handler afterwards.
class CapturedLog
{
public:
    // Installing nullptr puts back Qt's default handler and returns the test's handler, which is
    // kept in m_previous. The lines are cleared first, so each instance starts with an empty
    // capture.
    CapturedLog()
        : m_previous(qInstallMessageHandler(nullptr))
    {
        s_lines.clear();
        // The lambda captures nothing, so it reaches the captured lines only through the static
        // member. This is why s_lines is static and not a field of the instance.
        www::SetUpProgramLog("www-server",
                             [](const QByteArray &line, www::LogPriority) { s_lines << line; });
    }
    // The program log is first pointed at a sink that drops every line, and only then is the saved
    // handler restored. Lines logged after this object dies therefore go nowhere, and none of them
    // reach a capture that no longer exists.
    ~CapturedLog()
    {
        www::SetUpProgramLog("www-server", [](const QByteArray &, www::LogPriority) {});
        qInstallMessageHandler(m_previous);
    }
    // Copies are disallowed: each copy would restore m_previous again, and all instances share the
    // one static list.
    CapturedLog(const CapturedLog &) = delete;
    CapturedLog &operator=(const CapturedLog &) = delete;

    // Returns a copy, so a test can compare it while the program goes on logging.
    static QByteArrayList lines() { return s_lines; }

private:
    QtMessageHandler m_previous;
    // static inline lets the class define the list in place without a separate definition.
    static inline QByteArrayList s_lines;
};

// sendEvent delivers the Quit event to the application object at once, without going through the
// event queue. Whatever handles it has run before this returns, so the tests check w.ended() right
// after the call.
void sendQuit()
{
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
}

} // namespace

class TestConfigSync : public QObject
{
    Q_OBJECT

    // Shared tree with a new index and a sub page; the local web root with an old index
    // (saved an hour before the shared one) and a page of its own.
    static void preparePages(ShellFixture &f)
    {
        // The index ends in "\r\n" so the byte comparisons after an import see exactly what was
        // copied. The sub page checks that folders are imported too.
        ShellFixture::write(f.configDir + "10.0.0.7/www/server1/index.txt", "neu\r\n");
        ShellFixture::write(f.configDir + "10.0.0.7/www/server1/sub/page.txt", "sub");
        ShellFixture::write(f.filesDir + "www/server1/index.txt", "alt\r\n");
        // lokal.txt exists only here; after a "Ja" it must still be there, which shows that the
        // import merges and does not replace the whole web root.
        ShellFixture::write(f.filesDir + "www/server1/lokal.txt", "lokal");
        // The local index is made 3600 s older than the shared one, so the shared copy counts as
        // newer and is replaced on import. importKeepsPagesNewerHere turns this around with +3600.
        setModified(f.filesDir + "www/server1/index.txt",
                    modified(f.configDir + "10.0.0.7/www/server1/index.txt").addSecs(-3600));
    }

    static QDateTime modified(const QByteArray &path)
    {
        return QFileInfo(QFile::decodeName(path)).lastModified();
    }
    // The file is opened ReadWrite because setFileTime needs an open file. A failing QVERIFY
    // returns from this helper only, so the calling test goes on until one of its own checks
    // fails.
    static void setModified(const QByteArray &path, const QDateTime &when)
    {
        QFile file(QFile::decodeName(path));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so queued answers and recorded
    // questions, reports and notes never carry over. Reports are captured so the tests can compare
    // DialogSeam::reports().
    void init()
    {
        DialogSeam::reset();
        DialogSeam::setCaptureReports(true);
    }

    // "Ja" and Return import; Return does so because "Ja" is the box's default button. "Nein",
    // Escape and a closed box all leave the web root as it was.
    void importQuestionAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("imported");
        QTest::newRow("Ja") << QStringLiteral("yes") << true;
        QTest::newRow("Enter") << QStringLiteral("enter") << true;
        QTest::newRow("Nein") << QStringLiteral("no") << false;
        QTest::newRow("Escape") << QStringLiteral("escape") << false;
        QTest::newRow("window closed") << QStringLiteral("close") << false;
    }
    void importQuestionAnswers()
    {
        QFETCH(QString, how);
        QFETCH(bool, imported);
        ShellFixture f;
        preparePages(f);
        f.start();
        ServerWindow &w = *f.form;
        // The handler is installed before onStartTimer because that call blocks in the question
        // box until the box is answered.
        whenQuestionShown([how](QMessageBox *box) {
            if (how == QStringLiteral("yes"))
                click(box, "Ja");
            else if (how == QStringLiteral("enter"))
                QTest::keyClick(box, Qt::Key_Return);
            else if (how == QStringLiteral("no"))
                click(box, "Nein");
            else if (how == QStringLiteral("escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
        });
        w.onStartTimer();
        // After the question the start timer is neither running again nor left pending, whatever
        // the answer.
        QVERIFY(!startTimerOf(w)->isActive());
        QVERIFY(!w.startPending());
        QCOMPARE(DialogSeam::questions(),
                 QStringList {www::ShownLines(www::fromCp1252(www::ImportQuestion("10.0.0.7")))});
        QCOMPARE(DialogSeam::reports(), QStringList());
        // With an import, the shared index (saved an hour later) replaces the local one, and the
        // shared sub page arrives.
        QCOMPARE(readAll(f.filesDir + "www/server1/index.txt"),
                 imported ? QByteArray("neu\r\n") : QByteArray("alt\r\n"));
        QCOMPARE(exists(f.filesDir + "www/server1/sub/page.txt"), imported);
        // A merge: the local page stays.
        QCOMPARE(readAll(f.filesDir + "www/server1/lokal.txt"), QByteArrayLiteral("lokal"));
        // An import does not count as pages saved here and is not a settings change, so there is
        // nothing to copy back and the close at the end asks nothing.
        QVERIFY(!w.pageStore().pagesSaved);
        QVERIFY(!w.settingsChanged());
        // Any wait cursor set around the import has been removed again for every answer.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // Closing right after the import asks nothing.
        QVERIFY(w.close());
        QCOMPARE(DialogSeam::questions().size(), 1);
    }

    // With no pages prepared, the start timer asks nothing. It also does not create the web root
    // that was removed.
    void noSharedTreeNoQuestion()
    {
        ShellFixture f;
        f.start();
        QDir(QFile::decodeName(f.filesDir + "www")).removeRecursively();
        f.form->onStartTimer();
        QCOMPARE(DialogSeam::questions(), QStringList());
        QVERIFY(!exists(f.filesDir + "www"));
    }

    // The whole local www folder is gone before start; after "Ja" the import has created the
    // folders down to server1/sub.
    void importCreatesAMissingWebRoot()
    {
        ShellFixture f;
        preparePages(f);
        QDir(QFile::decodeName(f.filesDir + "www")).removeRecursively();
        f.start();
        DialogSeam::setNextAnswer(Answer::Yes);
        f.form->onStartTimer();
        QCOMPARE(readAll(f.filesDir + "www/server1/sub/page.txt"), QByteArrayLiteral("sub"));
    }

    // A request that arrives while the import question is open is answered at once, from
    // the web root as it was before the import.
    void requestAnsweredWhileImportQuestionIsOpen()
    {
        // A client connects to the running server before the start timer fires.
        ShellFixture f;
        preparePages(f);
        f.start();
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, f.port());
        QVERIFY(client.waitForConnected(5000));
        // The request is written before onStartTimer. It is served from the nested event loop of
        // the open question box.
        client.write("REQUEST:server1/");
        QByteArray frame;
        QObject::connect(&client, &QTcpSocket::readyRead, &client,
                         [&] { frame += client.readAll(); });
        // "Ja" is clicked only once the full reply, ending in "\r\n<end>", has arrived. So the
        // reply is known to have been sent while the question was still open.
        whenQuestionShown([](QMessageBox *box) { click(box, "Ja"); },
                          [&] { return frame.endsWith("\r\n<end>"); });
        f.form->onStartTimer();
        // The reply carries the old local text "alt", not the shared "neu": it was answered before
        // the import. The next check shows that the import still took place afterwards.
        QVERIFY2(frame.contains("\r\nalt\r\n"), frame.constData());
        QCOMPARE(readAll(f.filesDir + "www/server1/index.txt"), QByteArrayLiteral("neu\r\n"));
    }

    void saveConfiguration_data()
    {
        QTest::addColumn<bool>("webRoot");
        QTest::newRow("with webRoot") << true;
        QTest::newRow("without webRoot") << false;
    }
    // Two cases: a web root with one page to copy, and no web root at all. In both, the settings
    // are written and the two flags are cleared.
    void saveConfiguration()
    {
        QFETCH(bool, webRoot);
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        ShellFixture::write(f.filesDir + "www/server1/index.txt", "seite");
        if (!webRoot)
            QDir(QFile::decodeName(f.filesDir + "www")).removeRecursively();
        serverNameOf(w)->setText(QStringLiteral("müller"));
        // The page flag is set by hand to stand for a page saved since the last copy.
        w.pageStore().pagesSaved = true;
        QVERIFY(w.settingsChanged());
        actionOf(w, "saveConfiguration")->trigger();
        QCOMPARE(DialogSeam::reports(), QStringList());
        QCOMPARE(DialogSeam::questions(), QStringList());
        QVERIFY(readAll(f.configDir + "www.ini").contains("Domain=m\xfcller"));
        QVERIFY(!w.settingsChanged());
        QVERIFY(!w.pageStore().pagesSaved);
        QCOMPARE(readAll(f.configDir + "10.0.0.7/www/server1/index.txt"),
                 webRoot ? QByteArray("seite") : QByteArray("<missing>"));
        QCOMPARE(exists(f.configDir + "10.0.0.7"), webRoot);
        // It says so for a few seconds under the editor; the status bar keeps its panels.
        const QString status = w.panelText(1);
        QCOMPARE(w.pageAddressText(),
                 webRoot ? QStringLiteral("Gespeichert: Servername „müller“ und Platz (leer) in "
                                          "www.ini, 1 Seite ins Konfigurationsverzeichnis kopiert.")
                         : QStringLiteral("Gespeichert: Servername „müller“ und Platz (leer) in "
                                          "www.ini, keine Seiten kopiert (es gibt noch keinen "
                                          "Web-Ordner)."));
        QCOMPARE(w.panelText(1), status);
        auto *notice = childOf<QTimer>(w, "noticeTimer");
        QVERIFY(notice->isActive());
        QCOMPARE(notice->interval(), 6000);
        // Restarting with 1 ms keeps the test from waiting the 6000 ms interval. QTRY_VERIFY then
        // spins the event loop until the notice gives way to the address line, which still shows
        // the server name.
        notice->start(1); // the few seconds, shortened
        QTRY_VERIFY(!w.pageAddressText().startsWith(QStringLiteral("Gespeichert")));
        QVERIFY(w.pageAddressText().contains(QStringLiteral("müller")));
        // Nothing changed: the settings are written and the pages copied all the same.
        QFile::remove(QFile::decodeName(f.configDir + "www.ini"));
        actionOf(w, "saveConfiguration")->trigger();
        QVERIFY(readAll(f.configDir + "www.ini").contains("Domain=m\xfcller"));
    }

    // The settings file is pointed into a folder that does not exist. Its write fails, one report
    // is shown, and both flags keep their values.
    void failedSettingsWriteEndsTheCommand()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        ShellFixture::write(f.filesDir + "www/index.txt", "x");
        serverNameOf(w)->setText(QStringLiteral("neu"));
        w.pageStore().pagesSaved = true;
        w.state().iniPath = f.configDir + "no-such-folder/www.ini";
        actionOf(w, "saveConfiguration")->trigger();
        QCOMPARE(DialogSeam::reports().size(), 1);
        QVERIFY(w.settingsChanged());
        QVERIFY(w.pageStore().pagesSaved);
        // The page copy comes after the settings write, and the failure stops the command before
        // it: nothing reaches 10.0.0.7.
        QVERIFY(!exists(f.configDir + "10.0.0.7"));

        // In the close query the same failure keeps the window open.
        DialogSeam::setNextAnswer(Answer::Yes);
        w.show();
        QVERIFY(!w.close());
        QCOMPARE(DialogSeam::reports().size(), 2);
        QVERIFY(w.isVisible());
        QVERIFY(!exists(f.configDir + "10.0.0.7"));
    }

    void closeQuery_data()
    {
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("pages");
        QTest::addColumn<bool>("webRoot");
        QTest::addColumn<QString>("answer"); // empty: no question expected
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("iniWritten");
        QTest::addColumn<bool>("exported");
        QTest::newRow("neither flag")
            << false << false << true << QString() << true << false << false;
        QTest::newRow("settings, Ja")
            << true << false << true << QStringLiteral("yes") << true << true << false;
        QTest::newRow("pages, Ja")
            << false << true << true << QStringLiteral("yes") << true << false << true;
        QTest::newRow("both, Ja") << true << true << true << QStringLiteral("yes") << true << true
                                  << true;
        QTest::newRow("both, Enter")
            << true << true << true << QStringLiteral("enter") << true << true << true;
        QTest::newRow("pages without webRoot, Ja")
            << false << true << false << QStringLiteral("yes") << true << false << false;
        QTest::newRow("both, Nein")
            << true << true << true << QStringLiteral("no") << true << false << false;
        QTest::newRow("both, Abbrechen")
            << true << true << true << QStringLiteral("cancel") << false << false << false;
        QTest::newRow("both, Escape")
            << true << true << true << QStringLiteral("escape") << false << false << false;
        QTest::newRow("both, box closed")
            << true << true << true << QStringLiteral("close") << false << false << false;
    }
    void closeQuery()
    {
        QFETCH(bool, settings);
        QFETCH(bool, pages);
        QFETCH(bool, webRoot);
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        QFETCH(bool, iniWritten);
        QFETCH(bool, exported);
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        ShellFixture::write(f.filesDir + "www/index.txt", "x");
        if (!webRoot)
            QDir(QFile::decodeName(f.filesDir + "www")).removeRecursively();
        if (settings)
            seatOf(w)->setText(QStringLiteral("P9"));
        w.pageStore().pagesSaved = pages;
        const QByteArray iniBefore = readAll(f.configDir + "www.ini");
        // No handler is installed where no question is expected; a stray box would then stay open
        // and the test would hang instead of passing.
        if (!answer.isEmpty()) {
            whenQuestionShown([answer](QMessageBox *box) {
                if (answer == QStringLiteral("yes"))
                    click(box, "Ja");
                else if (answer == QStringLiteral("enter"))
                    QTest::keyClick(box, Qt::Key_Return);
                else if (answer == QStringLiteral("no"))
                    click(box, "Nein");
                else if (answer == QStringLiteral("cancel"))
                    click(box, "Abbrechen");
                else if (answer == QStringLiteral("escape"))
                    QTest::keyClick(box, Qt::Key_Escape);
                else
                    box->close();
            });
        }
        w.show();
        QCOMPARE(w.close(), closes);
        QCOMPARE(DialogSeam::questions(),
                 answer.isEmpty() ? QStringList() : QStringList {kCloseQuestion});
        QCOMPARE(DialogSeam::reports(), QStringList());
        QCOMPARE(readAll(f.configDir + "www.ini") != iniBefore, iniWritten);
        if (iniWritten)
            QVERIFY(readAll(f.configDir + "www.ini").contains("Platz=P9"));
        QCOMPARE(exists(f.configDir + "10.0.0.7/www/index.txt"), exported);
        // A refused close changes nothing. The next close asks again, and "Nein" from the queue
        // lets it close, with two questions in all.
        if (!closes) {
            // Both flags keep their values, and the next attempt asks again.
            QCOMPARE(w.settingsChanged(), settings);
            QCOMPARE(w.pageStore().pagesSaved, pages);
            DialogSeam::setNextAnswer(Answer::No);
            QVERIFY(w.close());
            QCOMPARE(DialogSeam::questions().size(), 2);
        }
    }

    // Typed text is asked about before the question about the configuration: "Ja" saves
    // the page, which is then a page to copy; "Abbrechen" keeps the program running.
    void closeWithTypedText_asksAboutItFirst_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Ja") << Answer::Yes << true;
        QTest::newRow("Nein") << Answer::No << true;
        QTest::newRow("Abbrechen") << Answer::Cancel << false;
    }
    void closeWithTypedText_asksAboutItFirst()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, closes);
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        const QByteArray page = f.filesDir + "www/server1/index.txt";
        ShellFixture::write(page, "alt");
        www::FileDialogSeam::reset();
        www::FileDialogSeam::setNextFile(QFile::decodeName(page));
        // openPage with a queued file binds the editor to that file, so a later save writes there
        // without a dialog.
        actionOf(w, "openPage")->trigger();
        // keyClicks types at the cursor, which is at the start of the text, so a save gives "neu
        // alt".
        QTest::keyClicks(editorOf(w), QStringLiteral("neu "));
        // Answers are consumed in order. The first is for the typed text. Only "Ja" saves the page
        // and so sets the page flag, which brings the close question, answered here with "Nein".
        DialogSeam::setNextAnswer(answer);
        if (answer == Answer::Yes)
            DialogSeam::setNextAnswer(Answer::No); // the configuration: not copied
        w.show();
        QCOMPARE(w.close(), closes);
        QStringList asked {QStringLiteral("Der Text im Editor ist noch nicht gespeichert.\n"
                                          "Soll er gespeichert werden ?")};
        if (answer == Answer::Yes)
            asked << kCloseQuestion;
        QCOMPARE(DialogSeam::questions(), asked);
        QCOMPARE(readAll(page), answer == Answer::Yes ? QByteArray("neu alt") : QByteArray("alt"));
        www::FileDialogSeam::reset();
    }

    // A page saved here after its shared copy is not replaced by the import: the question
    // keeps its text and says below it what Yes will do; afterwards a note names the page
    // kept, with both times, and closing offers to copy it.
    void importKeepsPagesNewerHere()
    {
        // The local index is rewritten and set 3600 s after the shared one. The import must keep
        // it while still fetching the sub page.
        ShellFixture f;
        preparePages(f);
        const QByteArray mine = f.filesDir + "www/server1/index.txt";
        ShellFixture::write(mine, "mein neuer Text\r\n");
        setModified(mine, modified(f.configDir + "10.0.0.7/www/server1/index.txt").addSecs(3600));
        f.start();
        ServerWindow &w = *f.form;
        DialogSeam::setNextAnswer(Answer::Yes);
        w.onStartTimer();
        QCOMPARE(DialogSeam::questions(),
                 QStringList {www::ShownLines(www::fromCp1252(www::ImportQuestion("10.0.0.7")))});
        QCOMPARE(DialogSeam::questionDetails(),
                 QStringList {QStringLiteral("1 Seite wird geholt.\n1 Seite ist hier neuer und "
                                             "bleibt:\nserver1/index.txt")});
        QCOMPARE(readAll(mine), QByteArrayLiteral("mein neuer Text\r\n"));
        QCOMPARE(readAll(f.filesDir + "www/server1/sub/page.txt"), QByteArrayLiteral("sub"));
        QCOMPARE(DialogSeam::reports(), QStringList());
        QCOMPARE(DialogSeam::notes().size(), 1);
        const QString note = DialogSeam::notes().first();
        QVERIFY2(note.startsWith(QStringLiteral("Diese Seite ist nicht ersetzt worden, weil sie "
                                                "hier später gespeichert wurde")),
                 qPrintable(note));
        // The note gives the local save time in the format dd.MM.yyyy HH:mm:ss, so the test builds
        // the same string from the file's time.
        QVERIFY(note.contains(QStringLiteral("\nserver1/index.txt\n    hier gespeichert: ")
                              + modified(mine).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))));
        QCOMPARE(w.pageAddressText(), QStringLiteral("Aus dem Konfigurationsverzeichnis geholt: "
                                                     "1 Seite, 1 Seite hier neuer und behalten."));
        // Because a newer page was kept, the page flag is set after the import. "Ja" in the close
        // query then copies that page over the shared one.
        QVERIFY(w.pageStore().pagesSaved);
        DialogSeam::setNextAnswer(Answer::Yes);
        QVERIFY(w.close());
        QCOMPARE(DialogSeam::questions().last(), kCloseQuestion);
        QCOMPARE(readAll(f.configDir + "10.0.0.7/www/server1/index.txt"),
                 QByteArrayLiteral("mein neuer Text\r\n"));
    }

    // "Konfiguration speichern" copies what is saved: text typed since the last save is
    // asked about first. "Ja" (or Enter) saves it, through the dialog when the editor has
    // no file, and then copies it; "Nein" copies without it and says so; "Abbrechen", or a
    // cancelled dialog, writes nothing at all.
    void saveConfigurationWithTypedText_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<bool>("dialogCancelled");
        QTest::addColumn<bool>("written"); // www.ini and the copy
        QTest::addColumn<bool>("typedInCopy");
        QTest::newRow("Ja, bound") << QStringLiteral("yes") << true << false << true << true;
        QTest::newRow("Enter, bound") << QStringLiteral("enter") << true << false << true << true;
        QTest::newRow("Ja, unbound") << QStringLiteral("yes") << false << false << true << true;
        QTest::newRow("Ja, unbound, dialog cancelled")
            << QStringLiteral("yes") << false << true << false << false;
        QTest::newRow("Nein") << QStringLiteral("no") << true << false << true << false;
        QTest::newRow("Abbrechen") << QStringLiteral("cancel") << true << false << false << false;
    }
    // bound means the editor holds an opened file. Unbound means only the server name is set, so
    // saving the typed text needs the file dialog, which picks neu.txt or is cancelled.
    void saveConfigurationWithTypedText()
    {
        QFETCH(QString, answer);
        QFETCH(bool, bound);
        QFETCH(bool, dialogCancelled);
        QFETCH(bool, written);
        QFETCH(bool, typedInCopy);
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        const QByteArray page = f.filesDir + "www/server1/index.txt";
        ShellFixture::write(page, "alt");
        www::FileDialogSeam::reset();
        if (bound) {
            www::FileDialogSeam::setNextFile(QFile::decodeName(page));
            actionOf(w, "openPage")->trigger();
        } else {
            serverNameOf(w)->setText(QStringLiteral("server1"));
        }
        QTest::keyClicks(editorOf(w), QStringLiteral("neu "));
        const QByteArray iniBefore = readAll(f.configDir + "www.ini");
        // The dialog's result is queued after the typing and before the command, and it is used
        // only when the editor has no file.
        if (!bound) {
            if (dialogCancelled)
                www::FileDialogSeam::setNextCancel();
            else
                www::FileDialogSeam::setNextFile(
                    QFile::decodeName(f.filesDir + "www/server1/neu.txt"));
        }
        // Return has to reach a real box to test its default button, so no answer is queued; arm()
        // and the polling handler take the queued answer's place.
        if (answer == QStringLiteral("enter")) {
            DialogSeam::arm();
            whenQuestionShown([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
        } else {
            DialogSeam::setNextAnswer(answer == QStringLiteral("yes")  ? Answer::Yes
                                      : answer == QStringLiteral("no") ? Answer::No
                                                                       : Answer::Cancel);
        }
        w.show();
        actionOf(w, "saveConfiguration")->trigger();

        // value(0) yields an empty string if nothing was asked, so a missing question fails this
        // comparison instead of crashing.
        QCOMPARE(DialogSeam::questions().value(0),
                 QStringLiteral("Der Text im Editor ist noch nicht gespeichert und käme so nicht "
                                "ins\nKonfigurationsverzeichnis.\nSoll er zuerst gespeichert "
                                "werden ?"));
        QCOMPARE(DialogSeam::reports(), QStringList());
        QCOMPARE(readAll(f.configDir + "www.ini") != iniBefore, written);
        const QByteArray copied =
            readAll(f.configDir
                    + (bound ? "10.0.0.7/www/server1/index.txt" : "10.0.0.7/www/server1/neu.txt"));
        if (!written)
            QCOMPARE(copied, QByteArrayLiteral("<missing>"));
        else if (typedInCopy)
            QVERIFY2(copied.startsWith("neu "), copied.constData());
        else
            QCOMPARE(copied, QByteArrayLiteral("alt"));
        // The editor stays modified exactly when the typed text did not reach the copy: "Nein",
        // "Abbrechen" or a cancelled dialog.
        QCOMPARE(editorOf(w)->document()->isModified(), !typedInCopy);
        // Only "Nein" adds the remark that the copy lacks the unsaved text. The cancel cases wrote
        // nothing and have no such remark.
        QCOMPARE(w.pageAddressText().endsWith(
                     QStringLiteral(" Der Text im Editor ist nicht gespeichert und fehlt in der "
                                    "Kopie.")),
                 answer == QStringLiteral("no"));
        www::FileDialogSeam::reset();
    }

    // Where nobody can be asked (SIGTERM; the desktop session's end without its request to
    // save first, or a request that allows no questions): the pages saved since the last
    // copy are copied, where a shared copy is newer it stays, nothing else is written,
    // nothing is asked, and the log says what stays unsaved.
    void endWithoutAsking_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ends");
        QTest::newRow("SIGTERM") << QStringLiteral("sigterm") << true;
        QTest::newRow("the session ends without asking to save") << QStringLiteral("quit") << true;
        QTest::newRow("the session asks to save, questions not allowed")
            << QStringLiteral("commit") << false;
        QTest::newRow("the same, and then it ends") << QStringLiteral("commit, quit") << true;
    }
    void endWithoutAsking()
    {
        QFETCH(QString, how);
        QFETCH(bool, ends);
        // The log is set up before the fixture, so it is destroyed after it. Lines logged while
        // the fixture is torn down are still captured.
        CapturedLog log;
        ShellFixture f;
        const QByteArray shared = f.configDir + "10.0.0.7/www/";
        const QByteArray local = f.filesDir + "www/";
        ShellFixture::write(shared + "server1/index.txt", "alte Startseite");
        ShellFixture::write(shared + "server1/news.txt", "neuere Nachrichten dort");
        ShellFixture::write(local + "server1/index.txt", "alte Startseite");
        ShellFixture::write(local + "server1/news.txt", "Nachrichten hier");
        // The local news page is an hour older than the shared one, so the shared copy counts as
        // newer and must not be replaced.
        setModified(local + "server1/news.txt",
                    modified(shared + "server1/news.txt").addSecs(-3600));
        f.start();
        ServerWindow &w = *f.form;
        // A page saved since the last copy, and text typed after that save.
        www::FileDialogSeam::reset();
        // Opening, setting the text and saving sets the page flag for the index.
        www::FileDialogSeam::setNextFile(QFile::decodeName(local + "server1/index.txt"));
        actionOf(w, "openPage")->trigger();
        editorOf(w)->setPlainText(QStringLiteral("neue Startseite"));
        actionOf(w, "savePage")->trigger();
        // The text typed after that save stays unsaved: the shared index later holds "neue
        // Startseite" without " und mehr".
        QTest::keyClicks(editorOf(w), QStringLiteral(" und mehr"));
        seatOf(w)->setText(QStringLiteral("P9"));
        QVERIFY(w.pageStore().pagesSaved);
        const QByteArray iniBefore = readAll(f.configDir + "www.ini");

        www::TerminationSignal termination;
        QVERIFY(termination.isInstalled());
        // The received signal goes to endUnattended, so SIGTERM ends the window without asking.
        connect(&termination, &www::TerminationSignal::received, &w, &ServerWindow::endUnattended);
        if (how == QStringLiteral("sigterm")) {
            // The signal is sent to this very process. QTRY_VERIFY spins the event loop until the
            // handler has delivered it and the window has ended.
            QCOMPARE(::kill(::getpid(), SIGTERM), 0);
            QTRY_VERIFY(w.ended());
        } else if (how == QStringLiteral("quit")) {
            sendQuit();
        } else {
            // With questions not allowed, the request to save returns Continue and does not end
            // the window. The copy and the log lines checked below are already done by this call.
            QCOMPARE(w.commitSessionData(false), ServerWindow::SessionEnd::Continue);
            if (how.endsWith(QStringLiteral("quit")))
                sendQuit();
        }

        QCOMPARE(w.ended(), ends);
        QCOMPARE(DialogSeam::questions(), QStringList());
        QCOMPARE(DialogSeam::reports(), QStringList());
        QCOMPARE(readAll(f.configDir + "www.ini"), iniBefore);
        QCOMPARE(readAll(shared + "server1/index.txt"), QByteArrayLiteral("neue Startseite"));
        QCOMPARE(readAll(shared + "server1/news.txt"),
                 QByteArrayLiteral("neuere Nachrichten dort"));
        QVERIFY(!w.pageStore().pagesSaved);
        // The list is compared whole, so these four lines must come in this order and no other
        // line may be logged. shared.chopped(1) drops the trailing slash of the folder path.
        const QByteArrayList expected {
            "www-server: the text typed in the editor since the last save of " + local
                + "server1/index.txt is not saved; the file keeps what was saved last",
            "www-server: the changed server name or seat is not written to " + f.configDir
                + "www.ini (server name \"\", seat \"P9\")",
            "www-server: pages saved since the last copy: 1 file copied to " + shared.chopped(1),
            "www-server: server1/news.txt is newer in " + shared.chopped(1)
                + " than here and was not replaced",
        };
        QCOMPARE(CapturedLog::lines(), expected);
        www::FileDialogSeam::reset();
    }

    // The desktop session's request to save, where it lets the program ask: the questions
    // of a close. The session's end that follows asks nothing more and does what the pupil
    // answered, unless something changed since.
    void sessionEndAsksWhereItMay_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("changedAfterwards");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("iniWritten");
        QTest::addColumn<bool>("copied");
        QTest::newRow("Ja") << Answer::Yes << false << false << true << true;
        QTest::newRow("Nein") << Answer::No << false << false << false << false;
        QTest::newRow("Nein, then a page saved") << Answer::No << true << false << false << true;
        QTest::newRow("Abbrechen") << Answer::Cancel << false << true << false << false;
    }
    // The window's settings and page flags are both set. The request to save may ask, so the close
    // question is shown, and its answer decides what the later Quit does.
    void sessionEndAsksWhereItMay()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, changedAfterwards);
        QFETCH(bool, cancelled);
        QFETCH(bool, iniWritten);
        QFETCH(bool, copied);
        CapturedLog log;
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        const QByteArray page = f.filesDir + "www/server1/index.txt";
        ShellFixture::write(page, "Seite");
        seatOf(w)->setText(QStringLiteral("P9"));
        w.pageStore().pagesSaved = true;
        const QByteArray iniBefore = readAll(f.configDir + "www.ini");
        DialogSeam::setNextAnswer(answer);

        // "Abbrechen" turns into SessionEnd::Cancel, and the session end is then left out of this
        // row.
        QCOMPARE(w.commitSessionData(true),
                 cancelled ? ServerWindow::SessionEnd::Cancel : ServerWindow::SessionEnd::Continue);
        QCOMPARE(DialogSeam::questions(), QStringList {kCloseQuestion});
        if (!cancelled) {
            if (changedAfterwards) {
                www::FileDialogSeam::reset();
                www::FileDialogSeam::setNextFile(QFile::decodeName(page));
                // The page file exists, so saving it asks first whether to replace it. This is the
                // second question counted below.
                DialogSeam::setNextAnswer(Answer::Yes); // replace the page
                editorOf(w)->setPlainText(QStringLiteral("Seite"));
                actionOf(w, "savePage")->trigger();
                www::FileDialogSeam::reset();
            }
            // Quit after the request to save asks nothing more and ends the window.
            sendQuit();
            QVERIFY(w.ended());
        }
        QCOMPARE(DialogSeam::questions().size(), changedAfterwards ? 2 : 1);
        QCOMPARE(DialogSeam::reports(), QStringList());
        QCOMPARE(readAll(f.configDir + "www.ini") != iniBefore, iniWritten);
        QCOMPARE(exists(f.configDir + "10.0.0.7/www/server1/index.txt"), copied);
    }
};

QTEST_MAIN(TestConfigSync)
#include "test_configsync.moc"
