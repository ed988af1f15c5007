// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "shell/Dialogs.h"
#include "text/Failure.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <stdexcept>

using www::Answer;

// Lets Answer be stored in a QVariant, which QTest::addColumn and QFETCH need for the expected
// column in question_data.
Q_DECLARE_METATYPE(www::Answer)

class TestDialogs : public QObject
{
    Q_OBJECT

private:
    // Runs act on the next modal box once it is up; returns what the box showed.
    struct Seen
    {
        // Filled in by onNextBox from the live box just before act runs, so the test can still
        // check what the box showed after the blocking call has returned.
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        QString defaultButton;
    };
    // Uses a zero-delay timer, which fires inside the event loop that the modal box runs. If no
    // modal QMessageBox is active yet, it schedules itself again, so it keeps polling until the
    // box is up. Call it before the blocking call: that call returns only once act has closed the
    // box.
    static void onNextBox(Seen *seen, std::function<void(QMessageBox *)> act)
    {
        // seen is captured as a pointer, so the Seen must outlive the box; this holds because the
        // caller stays blocked in the dialog call until act has run.
        QTimer::singleShot(0, qApp, [seen, act] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                onNextBox(seen, act);
                return;
            }
            // Mnemonics only work in the active window.
            QVERIFY(QTest::qWaitForWindowActive(box));
            // Read before act, because act closes the box.
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->icon = box->icon();
            // Appends rather than replaces, so a Seen reused for several boxes gathers the buttons
            // of all of them.
            for (QAbstractButton *button : box->buttons())
                seen->buttons.append(button->text());
            // Left as it was when the box has no default button.
            if (box->defaultButton())
                seen->defaultButton = box->defaultButton()->text();
            // act must close the box, or the blocking dialog call in the test never returns.
            act(box);
        });
    }

private Q_SLOTS:
    // QtTest calls init before each test function and each data row, so an answer queued or an
    // arming left by one test cannot reach the next.
    void init() { www::DialogSeam::reset(); }

    void question_data()
    {
        QTest::addColumn<bool>("cancellable");
        QTest::addColumn<int>("key"); // 0: close the window instead
        QTest::addColumn<Answer>("expected");
        QTest::newRow("enter answers yes") << false << int(Qt::Key_Return) << Answer::Yes;
        QTest::newRow("escape answers no") << false << int(Qt::Key_Escape) << Answer::No;
        QTest::newRow("escape cancels where offered")
            << true << int(Qt::Key_Escape) << Answer::Cancel;
        QTest::newRow("closing the window cancels") << false << 0 << Answer::Cancel;
        QTest::newRow("closing cancellable cancels") << true << 0 << Answer::Cancel;
        // Alt+N uses the mnemonic from the &Nein text, which only works once the box is the active
        // window, hence the wait in onNextBox.
        QTest::newRow("alt+n answers no") << true << int(Qt::Key_N) << Answer::No;
    }

    void question()
    {
        QFETCH(bool, cancellable);
        QFETCH(int, key);
        QFETCH(Answer, expected);
        Seen seen;
        // key is captured by value because the lambda runs later, from the timer, inside
        // ConfirmQuestion's box.
        onNextBox(&seen, [key](QMessageBox *box) {
            if (key == 0)
                box->close();
            else if (key == Qt::Key_N)
                QTest::keyClick(box, Qt::Key_N, Qt::AltModifier);
            else
                QTest::keyClick(box, Qt::Key(key));
        });
        // Blocks in the box's event loop until the action set up just above answers or closes it.
        const Answer answer = www::ConfirmQuestion(
            nullptr, QStringLiteral("Anzeige der Anfragen löschen ?"), cancellable);
        QCOMPARE(answer, expected);
        QCOMPARE(seen.title, QStringLiteral("Bestätigung"));
        QCOMPARE(seen.icon, QMessageBox::Question);
        QCOMPARE(seen.text, QStringLiteral("Anzeige der Anfragen löschen ?"));
        // Only Ja and Nein carry a mnemonic; the cancel button offered when cancellable is true
        // has none.
        QStringList buttons {QStringLiteral("&Ja"), QStringLiteral("&Nein")};
        if (cancellable)
            buttons.append(QStringLiteral("Abbrechen"));
        // Both lists are sorted because the order QMessageBox lays out its buttons in depends on
        // the platform style.
        seen.buttons.sort();
        buttons.sort();
        QCOMPARE(seen.buttons, buttons);
        // Ja being the default is why Return answers Yes in the first data row.
        QCOMPARE(seen.defaultButton, QStringLiteral("&Ja"));
    }

    // A question of our own may let Enter keep the pupil's work: Enter then answers No.
    void question_enterCanAnswerNo()
    {
        Seen seen;
        // Passing Answer::No as the fourth argument makes Nein the default button, so Return lands
        // on it.
        onNextBox(&seen, [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
        QCOMPARE(www::ConfirmQuestion(nullptr, QStringLiteral("frage"), false, Answer::No),
                 Answer::No);
        QCOMPARE(seen.defaultButton, QStringLiteral("&Nein"));
    }

    void question_showsLoneCrAsLineBreaks()
    {
        Seen seen;
        onNextBox(&seen, [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
        // Both a lone CR and a CR LF pair become a single line feed, as the compare below shows.
        www::ConfirmQuestion(nullptr, QStringLiteral("eins\rzwei\r\ndrei"), true);
        QCOMPARE(seen.text, QStringLiteral("eins\nzwei\ndrei"));
    }

    void seam_answersWithoutABox()
    {
        // With an answer queued, ConfirmQuestion returns it without opening a box, so no onNextBox
        // is set up here, and a box would have nothing to close it.
        www::DialogSeam::setNextAnswer(Answer::No);
        QCOMPARE(www::ConfirmQuestion(nullptr, QStringLiteral("frage"), false), Answer::No);
        QCOMPARE(www::DialogSeam::questions(), QStringList {QStringLiteral("frage")});
    }

    // Unarmed, the seam keeps nothing: a program that runs for days must not collect every
    // question it asked. Armed, it records the real boxes too.
    void seam_recordsOnlyWhileArmed()
    {
        // One Seen serves all three boxes. Title and text are overwritten each time, but buttons
        // keeps growing, so only text is compared.
        Seen seen;
        onNextBox(&seen, [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
        www::ConfirmQuestion(nullptr, QStringLiteral("ungefragt"), false);
        QCOMPARE(seen.text, QStringLiteral("ungefragt"));
        QCOMPARE(www::DialogSeam::questions(), QStringList());

        www::DialogSeam::arm();
        onNextBox(&seen, [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
        www::ConfirmQuestion(nullptr, QStringLiteral("gefragt"), false);
        QCOMPARE(www::DialogSeam::questions(), QStringList {QStringLiteral("gefragt")});
        // reset disarms the seam again, so the message shown next must not be kept.
        www::DialogSeam::reset();
        onNextBox(&seen, [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
        www::ShowMessage(nullptr, QStringLiteral("Fehler bei Verbindung zu 10.0.0.9"));
        QCOMPARE(www::DialogSeam::messages(), QStringList());
    }

    // The rows fit one rule: a stop is added only when the last character's code comes after the
    // full stop's. An apostrophe and ')' come before it and get none, '/' comes right after it and
    // gets one, and '.' itself is left alone.
    void errorReportText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter gets a full stop")
            << QStringLiteral("Fehler") << QStringLiteral("Fehler.");
        QTest::newRow("full stop kept") << QStringLiteral("Fehler.") << QStringLiteral("Fehler.");
        QTest::newRow("quote sorts before the stop")
            << QStringLiteral("auf API 'bind'") << QStringLiteral("auf API 'bind'");
        QTest::newRow("closing parenthesis")
            << QStringLiteral("x (98)") << QStringLiteral("x (98)");
        QTest::newRow("digit sorts after")
            << QStringLiteral("Port 5080") << QStringLiteral("Port 5080.");
        QTest::newRow("slash sorts after") << QStringLiteral("c:/") << QStringLiteral("c:/.");
        QTest::newRow("umlaut sorts after")
            << QStringLiteral("Datei ö") << QStringLiteral("Datei ö.");
        QTest::newRow("empty stays empty") << QString() << QString();
    }

    void errorReportText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(www::ErrorReportText(message), shown);
    }

    void errorReport_realBox()
    {
        // The box takes its title from the application display name, as the title compare below
        // shows.
        QApplication::setApplicationDisplayName(QStringLiteral("WWW-Server"));
        Seen seen;
        onNextBox(&seen, [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
        www::ShowErrorReport(nullptr, QStringLiteral("Datei x kann nicht geöffnet werden"));
        QCOMPARE(seen.title, QStringLiteral("WWW-Server"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.text, QStringLiteral("Datei x kann nicht geöffnet werden."));
        // A single button, which the Return key in the action presses.
        QCOMPARE(seen.buttons.size(), 1);
    }

    void runHandler_turnsEveryExceptionIntoAReport()
    {
        // With capture on, reports go to DialogSeam::reports() and no box opens, so the throwing
        // handlers below need no onNextBox.
        www::DialogSeam::setCaptureReports(true);
        www::RunHandler(nullptr,
                        [] { throw www::UserError(QStringLiteral("Stream-Write-Fehler")); });
        // A std::exception's what() text becomes the report, with a stop added.
        www::RunHandler(nullptr, [] { throw std::runtime_error("kaputt"); });
        // A thrown value that is no exception is reported with a fixed text.
        www::RunHandler(nullptr, [] { throw 42; });
        bool ran = false;
        // A handler that throws nothing runs and adds no report, which is why the list holds three
        // entries for the three throws.
        www::RunHandler(nullptr, [&] { ran = true; });
        QVERIFY(ran);
        QCOMPARE(www::DialogSeam::reports(),
                 (QStringList {QStringLiteral("Stream-Write-Fehler."), QStringLiteral("kaputt."),
                               QStringLiteral("Unbekannter Fehler.")}));
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
