// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "shell/AddressDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

// SelectLocalAddress shows the dialog modally and returns only when it closes, so each test uses
// onDialog to schedule its actions before calling it.
class TestAddressDialog : public QObject
{
    Q_OBJECT

private:
    // What the dialog showed when it was found: its title, its entries, the entry selected first,
    // and whether it appeared at all.
    struct Seen
    {
        QString title;
        QStringList entries;
        QString preselected;
        bool shown = false;
    };

    // Runs act on the dialog once it is up, after noting what it shows.
    static void onDialog(Seen *seen, std::function<void(www::AddressDialog *)> act)
    {
        // A zero-time timer runs once the modal loop is going. If no AddressDialog is the active
        // modal widget yet, it schedules itself again. seen stays valid because the test function
        // waits inside SelectLocalAddress.
        QTimer::singleShot(0, qApp, [seen, act] {
            auto *dialog = qobject_cast<www::AddressDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                onDialog(seen, act);
                return;
            }
            seen->shown = true;
            seen->title = dialog->windowTitle();
            for (int i = 0; i < dialog->addressBox()->count(); ++i)
                seen->entries.append(dialog->addressBox()->itemText(i));
            seen->preselected = dialog->addressBox()->currentText();
            act(dialog);
        });
    }

private Q_SLOTS:
    void layoutAndTexts()
    {
        www::AddressDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("addressDialog"));
        // A fixed size: the minimum and maximum are equal, so the dialog cannot be resized. The
        // title here is "Dialog"; once shown by SelectLocalAddress it is "WWW-Server".
        QCOMPARE(dialog.size(), QSize(313, 142));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));

        auto *bevel = dialog.findChild<QFrame *>(QStringLiteral("frame"));
        QVERIFY(bevel);
        QCOMPARE(bevel->geometry(), QRect(8, 8, 297, 89));

        auto *label = dialog.findChild<QLabel *>(QStringLiteral("prompt"));
        QVERIFY(label);
        QCOMPARE(label->geometry(), QRect(32, 24, 245, 20));
        QCOMPARE(label->text(), QString::fromUtf8("Bitte lokale IP-Adresse ausw\xc3\xa4hlen "));
        QCOMPARE(label->font().pixelSize(), 16);
        QVERIFY(!label->font().bold());

        auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("addressBox"));
        QVERIFY(combo);
        QCOMPARE(combo->geometry(), QRect(72, 56, 145, 21));
        QVERIFY(combo->isEditable());

        auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("okButton"));
        QVERIFY(ok);
        QCOMPARE(ok->geometry(), QRect(223, 108, 75, 25));
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QVERIFY(ok->isDefault());
    }

    // Tracks focus through two Tab presses: OK first, then the combo box, then back to OK. The
    // focus may land on the box's own line edit, which is why the second check also accepts that
    // child's parent.
    void okHasFocusFirstThenTheField()
    {
        Seen seen;
        QWidget *first = nullptr;
        QWidget *second = nullptr;
        QWidget *third = nullptr;
        onDialog(&seen, [&](www::AddressDialog *dialog) {
            // If the window never becomes active, the dialog is closed and the focus variables
            // stay null, so the QVERIFY checks fail instead of the test hanging.
            if (!QTest::qWaitForWindowActive(dialog) || !QApplication::focusWidget()) {
                dialog->accept();
                return;
            }
            first = QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            second = QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            third = QApplication::focusWidget();
            dialog->accept();
        });
        // The address list is one string with CRLF between the entries.
        www::SelectLocalAddress(nullptr, "a\r\nb");
        QVERIFY(first);
        QCOMPARE(first->objectName(), QStringLiteral("okButton"));
        QVERIFY(second);
        QVERIFY(second->objectName() == QStringLiteral("addressBox")
                || second->parentWidget()->objectName() == QStringLiteral("addressBox"));
        QVERIFY(third);
        QCOMPARE(third->objectName(), QStringLiteral("okButton"));
    }

    // Entries keep the list's order, and the first one is selected at the start, so clicking OK
    // returns 10.0.0.9.
    void entriesInOrderFirstPreselected_OkGivesFirst()
    {
        Seen seen;
        onDialog(&seen, [](www::AddressDialog *dialog) {
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("okButton")),
                              Qt::LeftButton);
        });
        const QByteArray chosen =
            www::SelectLocalAddress(nullptr, "10.0.0.9\r\n192.168.1.2\r\n10.0.0.1");
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("WWW-Server"));
        QCOMPARE(seen.entries,
                 (QStringList {QStringLiteral("10.0.0.9"), QStringLiteral("192.168.1.2"),
                               QStringLiteral("10.0.0.1")}));
        QCOMPARE(seen.preselected, QStringLiteral("10.0.0.9"));
        QCOMPARE(chosen, QByteArray("10.0.0.9"));
    }

    // Empty pieces become empty entries: a leading CRLF and a doubled one each give one. The first
    // entry is empty, so the text selected at the start is empty too.
    void emptyPiecesBecomeEmptyEntries()
    {
        Seen seen;
        onDialog(&seen, [](www::AddressDialog *dialog) { dialog->accept(); });
        www::SelectLocalAddress(nullptr, "\r\na\r\n\r\nb");
        QCOMPARE(seen.entries,
                 (QStringList {QString(), QStringLiteral("a"), QString(), QStringLiteral("b")}));
        QCOMPARE(seen.preselected, QString());
    }

    // The index is changed before Return, so the result is what is selected when the dialog
    // closes, not the first entry.
    void pickingAnotherEntryGivesIt()
    {
        Seen seen;
        onDialog(&seen, [](www::AddressDialog *dialog) {
            dialog->addressBox()->setCurrentIndex(1);
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        QCOMPARE(www::SelectLocalAddress(nullptr, "10.0.0.1\r\n10.0.0.2"), QByteArray("10.0.0.2"));
    }

    // Closing the box returns the typed text just as Enter does; there is no cancel. An empty
    // field gives an empty QByteArray.
    void answers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("typedThenEnter")
            << QStringLiteral("rechner7") << false << QByteArray("rechner7");
        QTest::newRow("clearedThenEnter") << QString() << false << QByteArray();
        QTest::newRow("typedThenCloseBox")
            << QStringLiteral("10.9.9.9") << true << QByteArray("10.9.9.9");
        QTest::newRow("clearedThenCloseBox") << QString() << true << QByteArray();
        // Typed as UTF-8 text, the ü comes back as the single byte 0xFC, the encoding the row's
        // name gives.
        QTest::newRow("cp1252Typed")
            << QString::fromUtf8("M\xc3\xbcller") << false << QByteArray("M\xfcller");
    }

    void answers()
    {
        QFETCH(QString, typed);
        QFETCH(bool, closeBox);
        QFETCH(QByteArray, expected);
        Seen seen;
        onDialog(&seen, [typed, closeBox](www::AddressDialog *dialog) {
            // Selecting all and pressing Delete empties the box's text before anything is typed.
            QLineEdit *edit = dialog->addressBox()->lineEdit();
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            // QTest can only type ASCII keys; other text goes in as an input method would.
            bool ascii = true;
            for (QChar c : typed)
                ascii = ascii && c.unicode() < 0x80;
            if (ascii)
                QTest::keyClicks(edit, typed);
            else
                edit->insert(typed);
            if (closeBox)
                dialog->close();
            else
                QTest::keyClick(edit, Qt::Key_Return);
        });
        // The result depends only on the typed text, not on which of the two listed addresses was
        // selected.
        QCOMPARE(www::SelectLocalAddress(nullptr, "10.0.0.1\r\n10.0.0.2"), expected);
        QVERIFY(seen.shown);
    }

    // The Escape key must leave the dialog open. accept then closes it so SelectLocalAddress
    // returns.
    void escapeDoesNotClose()
    {
        Seen seen;
        bool stillOpen = false;
        onDialog(&seen, [&stillOpen](www::AddressDialog *dialog) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            stillOpen = dialog->isVisible();
            dialog->accept();
        });
        www::SelectLocalAddress(nullptr, "a\r\nb");
        QVERIFY(stillOpen);
    }
};

QTEST_MAIN(TestAddressDialog)
#include "test_address_dialog.moc"
