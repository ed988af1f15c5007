// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "ShellFixture.h"

#include "pages/SyncTexts.h"
#include "text/Cp1252.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

using www::Answer;
using www::DialogSeam;

namespace {

bool exists(const QByteArray &path)
{
    return QFileInfo::exists(QFile::decodeName(path));
}

// Acts on the real question box once it is up and ready() holds.
void whenQuestionShown(
    std::function<void(QMessageBox *)> act, std::function<bool()> ready = [] { return true; })
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, ready] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (box && box->objectName() == QStringLiteral("ConfirmQuestion") && box->isVisible()
                && ready()) {
                timer->stop();
                timer->deleteLater();
                act(box);
                return;
            }
        }
    });
    timer->start();
}

void click(QMessageBox *box, const char *button)
{
    box->findChild<QPushButton *>(QString::fromLatin1(button))->click();
}

const QString kCloseQuestion = www::ShownLines(www::fromCp1252(www::CloseQuestion()));

} // namespace

class TestConfigSync : public QObject
{
    Q_OBJECT

    // Shared tree with a new index and a sub page; the local web root with an old index and
    // a page of its own.
    static void preparePages(ShellFixture &f)
    {
        ShellFixture::write(f.configDir + "10.0.0.7/www/server1/index.txt", "neu\r\n");
        ShellFixture::write(f.configDir + "10.0.0.7/www/server1/sub/page.txt", "sub");
        ShellFixture::write(f.filesDir + "www/server1/index.txt", "alt\r\n");
        ShellFixture::write(f.filesDir + "www/server1/lokal.txt", "lokal");
    }

private Q_SLOTS:
    void init()
    {
        DialogSeam::reset();
        DialogSeam::setCaptureReports(true);
    }

    void importQuestionAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("imported");
        QTest::newRow("Ja") << QStringLiteral("yes") << true;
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
        whenQuestionShown([how](QMessageBox *box) {
            if (how == QStringLiteral("yes"))
                click(box, "Ja");
            else if (how == QStringLiteral("no"))
                click(box, "Nein");
            else if (how == QStringLiteral("escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
        });
        w.onStartTimer();
        QVERIFY(!startTimerOf(w)->isActive());
        QVERIFY(!w.startPending());
        QCOMPARE(DialogSeam::questions(),
                 QStringList {www::ShownLines(www::fromCp1252(www::ImportQuestion("10.0.0.7")))});
        QCOMPARE(DialogSeam::reports(), QStringList());
        QCOMPARE(readAll(f.filesDir + "www/server1/index.txt"),
                 imported ? QByteArray("neu\r\n") : QByteArray("alt\r\n"));
        QCOMPARE(exists(f.filesDir + "www/server1/sub/page.txt"), imported);
        // A merge: the local page stays.
        QCOMPARE(readAll(f.filesDir + "www/server1/lokal.txt"), QByteArrayLiteral("lokal"));
        QVERIFY(!w.pageStore().pagesSaved);
        QVERIFY(!w.settingsChanged());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // Closing right after the import asks nothing.
        QVERIFY(w.close());
        QCOMPARE(DialogSeam::questions().size(), 1);
    }

    void noSharedTreeNoQuestion()
    {
        ShellFixture f;
        f.start();
        QDir(QFile::decodeName(f.filesDir + "www")).removeRecursively();
        f.form->onStartTimer();
        QCOMPARE(DialogSeam::questions(), QStringList());
        QVERIFY(!exists(f.filesDir + "www"));
    }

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
        ShellFixture f;
        preparePages(f);
        f.start();
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, f.port());
        QVERIFY(client.waitForConnected(5000));
        client.write("REQUEST:server1/");
        QByteArray frame;
        QObject::connect(&client, &QTcpSocket::readyRead, &client,
                         [&] { frame += client.readAll(); });
        whenQuestionShown([](QMessageBox *box) { click(box, "Ja"); },
                          [&] { return frame.endsWith("\r\n<end>"); });
        f.form->onStartTimer();
        QVERIFY2(frame.contains("\r\nalt\r\n"), frame.constData());
        QCOMPARE(readAll(f.filesDir + "www/server1/index.txt"), QByteArrayLiteral("neu\r\n"));
    }

    void saveConfiguration_data()
    {
        QTest::addColumn<bool>("webRoot");
        QTest::newRow("with webRoot") << true;
        QTest::newRow("without webRoot") << false;
    }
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
        notice->start(1); // the few seconds, shortened
        QTRY_VERIFY(!w.pageAddressText().startsWith(QStringLiteral("Gespeichert")));
        QVERIFY(w.pageAddressText().contains(QStringLiteral("müller")));
        // Nothing changed: the settings are written and the pages copied all the same.
        QFile::remove(QFile::decodeName(f.configDir + "www.ini"));
        actionOf(w, "saveConfiguration")->trigger();
        QVERIFY(readAll(f.configDir + "www.ini").contains("Domain=m\xfcller"));
    }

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
        if (!answer.isEmpty()) {
            whenQuestionShown([answer](QMessageBox *box) {
                if (answer == QStringLiteral("yes"))
                    click(box, "Ja");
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
        actionOf(w, "openPage")->trigger();
        QTest::keyClicks(editorOf(w), QStringLiteral("neu "));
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
};

QTEST_MAIN(TestConfigSync)
#include "test_configsync.moc"
