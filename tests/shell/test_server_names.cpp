// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// The server name in the class list, as a pupil meets it in the desktop program: the line
// under the editor, the pages after a rename, the start page, and a name another machine
// has.

#include "ShellFixture.h"

#include "shell/PageFileDialog.h"
#include "text/Cp1252.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>

using www::Answer;
using www::DialogSeam;
using www::FileDialogSeam;

class TestServerNames : public QObject
{
    Q_OBJECT

private:
    static QByteArray iniOf(const ShellFixture &f) { return readAll(f.configDir + "www.ini"); }
    static void noticeEnds(ServerWindow &w)
    {
        auto *notice = childOf<QTimer>(w, "noticeTimer");
        if (notice->isActive())
            notice->start(1);
        QTRY_VERIFY(!notice->isActive());
    }

private Q_SLOTS:
    void init()
    {
        DialogSeam::reset();
        DialogSeam::setCaptureReports(true);
        FileDialogSeam::reset();
        FileDialogSeam::arm();
    }
    void cleanup() { FileDialogSeam::reset(); }

    // "Lenas Seite" becomes "lena.de": the line stops naming the old address once www.ini
    // has the new name, offers to move the pages, and the editor's file follows them.
    void rename_movesThePagesAlong()
    {
        ShellFixture f("www-port=0\r\n", "Domain=Lenas Seite\r\nPlatz=7\r\n");
        const QByteArray root = f.filesDir + "www/";
        ShellFixture::write(root + "Lenas Seite/hobbys.txt", "Reiten");
        ShellFixture::write(root + "Lenas Seite/bilder/pferd.txt", "Pferd");
        f.start();
        ServerWindow &w = *f.form;
        FileDialogSeam::setNextFile(QFile::decodeName(root + "Lenas Seite/hobbys.txt"));
        actionOf(w, "openPage")->trigger();
        QCOMPARE(w.pageAddressText(),
                 QStringLiteral("Erreichbar als Lenas Seite/hobbys.txt. Unter Lenas Seite allein "
                                "sieht die Klasse die Startseite index.txt – die fehlt noch."));
        QVERIFY(!w.moveOffer());

        serverNameOf(w)->setText(QStringLiteral("lena.de"));
        const QString belongs = QStringLiteral("Seiten für lena.de gehören in den Ordner ")
                                + QFile::decodeName(root) + QStringLiteral("lena.de/");
        // Not saved yet: www.ini still leads "Lenas Seite" here.
        QCOMPARE(w.pageAddressText(),
                 QStringLiteral("Erreichbar als Lenas Seite/hobbys.txt, nicht unter lena.de: ")
                     + belongs + QStringLiteral(" Seiten nach lena.de verschieben"));
        QVERIFY(w.moveOffer());

        actionOf(w, "saveConfiguration")->trigger();
        QVERIFY(iniOf(f).contains("Domain=lena.de"));
        noticeEnds(w);
        QCOMPARE(w.pageAddressText(),
                 QStringLiteral("Nicht erreichbar: Unter Lenas Seite findet die Klasse diesen "
                                "Server nicht. ")
                     + belongs + QStringLiteral(". Seiten nach lena.de verschieben"));

        // "Speichern unter" starts in the folder of the new name, with the page's name.
        DialogSeam::setNextAnswer(Answer::Yes); // "Ordner für lena.de anlegen ?"
        FileDialogSeam::setNextCancel();
        actionOf(w, "savePageAs")->trigger();
        QCOMPARE(FileDialogSeam::uses().size(), 2);
        QCOMPARE(FileDialogSeam::uses()[1].directory, QFile::decodeName(root + "lena.de"));
        QCOMPARE(FileDialogSeam::uses()[1].fileName, QStringLiteral("hobbys.txt"));
        // The empty folder the question made does not stop the move.
        QVERIFY(w.moveOffer());

        auto *line = childOf<QLabel>(w, "pageAddress");
        QVERIFY(line->text().contains(QStringLiteral("<a href=")));
        w.pageStore().pagesSaved = false;
        Q_EMIT line->linkActivated(QStringLiteral("move"));
        QCOMPARE(DialogSeam::reports(), QStringList());
        QCOMPARE(w.pageFile(), root + "lena.de/hobbys.txt");
        QVERIFY(w.windowTitle().contains(QFile::decodeName(root + "lena.de/hobbys.txt")));
        QCOMPARE(readAll(root + "lena.de/bilder/pferd.txt"), QByteArray("Pferd"));
        QVERIFY(!QFileInfo::exists(QFile::decodeName(root + "Lenas Seite")));
        QVERIFY(w.pageStore().pagesSaved);
        QVERIFY(w.pageAddressText().startsWith(QStringLiteral("Verschoben:")));
        noticeEnds(w);
        QCOMPARE(w.pageAddressText(),
                 QStringLiteral("Erreichbar als lena.de/hobbys.txt. Unter lena.de allein sieht "
                                "die Klasse die Startseite index.txt – die fehlt noch."));
        QVERIFY(!w.moveOffer());
        // "Speichern" writes where the editor's file is now.
        editorOf(w)->setPlainText(QStringLiteral("Reiten und Springen"));
        actionOf(w, "savePage")->trigger();
        QCOMPARE(readAll(root + "lena.de/hobbys.txt"), QByteArray("Reiten und Springen"));
    }

    // After "Neu": the start page is what the save dialog offers, and once saved the line
    // no longer misses it.
    void startPage_isOfferedAndNamed()
    {
        ShellFixture f("www-port=0\r\n", "Domain=lena.de\r\n");
        QVERIFY(QDir().mkpath(QFile::decodeName(f.filesDir + "www/lena.de")));
        f.start();
        ServerWindow &w = *f.form;
        QVERIFY2(w.pageAddressText().endsWith(
                     QStringLiteral("Unter lena.de allein sieht die Klasse die Startseite "
                                    "index.txt – die fehlt noch.")),
                 qPrintable(w.pageAddressText()));
        editorOf(w)->setPlainText(QStringLiteral("Willkommen"));
        FileDialogSeam::setNextFile(QFile::decodeName(f.filesDir + "www/lena.de/index.txt"));
        actionOf(w, "savePage")->trigger();
        QCOMPARE(FileDialogSeam::uses()[0].fileName, QStringLiteral("index.txt"));
        QCOMPARE(w.pageAddressText(), QStringLiteral("Erreichbar als lena.de"));
        // With a start page, a new page gets no name offered: Return cannot replace it.
        actionOf(w, "newPage")->trigger();
        FileDialogSeam::setNextCancel();
        actionOf(w, "savePageAs")->trigger();
        QCOMPARE(FileDialogSeam::uses()[1].fileName, QString());
    }

    // Another machine has the name: the line says so while the pupil types, and saving asks
    // first; "Nein" (also Enter) saves the seat and the pages, not the name.
    void doubledName_saidWhileTypingAndAskedBeforeSaving_data()
    {
        QTest::addColumn<int>("answer"); // Answer, or -1: Enter on the real box
        QTest::addColumn<bool>("written");
        QTest::newRow("Ja") << int(Answer::Yes) << true;
        QTest::newRow("Nein") << int(Answer::No) << false;
        QTest::newRow("Enter") << -1 << false;
    }
    void doubledName_saidWhileTypingAndAskedBeforeSaving()
    {
        QFETCH(int, answer);
        QFETCH(bool, written);
        // 10.0.0.5 has zoo.de, and comes before this machine in the file.
        ShellFixture f("www-port=0\r\n[10.0.0.5]\r\nDomain=zoo.de\r\nPlatz=3\r\n",
                       "Domain=lena.de\r\n");
        ShellFixture::write(f.filesDir + "www/lena.de/index.txt", "Lena");
        f.start();
        ServerWindow &w = *f.form;
        QCOMPARE(w.pageAddressText().contains(QStringLiteral("10.0.0.5")), false);
        serverNameOf(w)->selectAll();
        QTest::keyClicks(serverNameOf(w), QStringLiteral("Zoo.de"));
        QVERIFY2(w.pageAddressText().contains(
                     QStringLiteral("Den Namen Zoo.de hat schon 10.0.0.5 (Platz 3)")),
                 qPrintable(w.pageAddressText()));
        seatOf(w)->setText(QStringLiteral("12"));

        if (answer >= 0) {
            DialogSeam::setNextAnswer(Answer(answer));
        } else {
            DialogSeam::reset(); // the real box
            QTimer::singleShot(0, qApp, [] {
                std::function<void()> press;
                press = [&press] {
                    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                    if (!box) {
                        QTimer::singleShot(10, qApp, press);
                        return;
                    }
                    QTest::keyClick(box, Qt::Key_Return);
                };
                press();
            });
        }
        ShellFixture::write(f.filesDir + "www/lena.de/neu.txt", "neu");
        actionOf(w, "saveConfiguration")->trigger();
        if (answer >= 0) {
            QCOMPARE(DialogSeam::questions().size(), 1);
            QVERIFY(DialogSeam::questions()[0].startsWith(
                QStringLiteral("Den Servernamen Zoo.de hat schon 10.0.0.5 (Platz 3).")));
        }
        const QByteArray ini = iniOf(f);
        QCOMPARE(ini.contains("Domain=Zoo.de"), written);
        QCOMPARE(ini.contains("Domain=lena.de"), !written);
        QVERIFY(ini.contains("Platz=12"));
        // The pages are copied either way.
        QCOMPARE(readAll(f.configDir + "10.0.0.7/www/lena.de/neu.txt"), QByteArray("neu"));
        QCOMPARE(w.settingsChanged(), !written);
        QCOMPARE(w.pageAddressText().contains(QStringLiteral("Er steht nicht in www.ini.")),
                 !written);
    }

    // "Neue Stunde" takes the name out of www.ini while the program runs: the line says so
    // within the next look at the file, and "Konfiguration speichern" puts it back.
    void nameGoneFromTheClassList_lineSaysHowToPutItBack()
    {
        ShellFixture f("www-port=0\r\nKlassenansicht=0\r\n", "Domain=lena.de\r\n");
        ShellFixture::write(f.filesDir + "www/lena.de/index.txt", "Lena");
        f.start();
        ServerWindow &w = *f.form;
        QCOMPARE(w.pageAddressText(),
                 QStringLiteral("Seiten für lena.de gehören in den Ordner ")
                     + QFile::decodeName(f.filesDir)
                     + QStringLiteral("www/lena.de/ (die Startseite heißt index.txt)."));
        ShellFixture::write(f.configDir + "www.ini",
                            "[common]\r\nwww-files=" + f.filesDir + "\r\nwww-port=0\r\n");
        QVERIFY(w.classAnnouncements());
        QVERIFY(w.classAnnouncements()->watcher().poll());
        const QString gone = QStringLiteral("Dein Servername lena.de steht nicht mehr in der "
                                            "Klassenliste (www.ini). „Datei › Konfiguration "
                                            "speichern“ trägt ihn wieder ein.");
        QVERIFY2(w.pageAddressText().endsWith(gone), qPrintable(w.pageAddressText()));
        // The settings were not edited, and still the command writes them.
        QVERIFY(!w.settingsChanged());
        actionOf(w, "saveConfiguration")->trigger();
        QVERIFY(iniOf(f).contains("[10.0.0.7]\r\nDomain=lena.de"));
        noticeEnds(w);
        QVERIFY(!w.pageAddressText().contains(gone));
    }
};

QTEST_MAIN(TestServerNames)
#include "test_server_names.moc"
