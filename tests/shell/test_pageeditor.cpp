// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "ShellFixture.h"

#include "pages/PageFile.h"
#include "shell/PageFileDialog.h"
#include "text/Cp1252.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

using www::Answer;
using www::DialogSeam;
using www::FileDialogSeam;

namespace {

// Builds the window title the tests expect for a bound page. The path is decoded from Windows-1252
// and padded with spaces to 98 characters before the fixed suffix. leftJustified pads but never
// cuts, so a longer path is kept whole and only pushes the suffix right.
QString captionFor(const QByteArray &path)
{
    return QStringLiteral("WWW-Server ") + www::fromCp1252(path).leftJustified(98, QLatin1Char(' '))
           + QStringLiteral(" 18.02.02/Hx.");
}

} // namespace

class TestPageEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row. Each case starts with empty answer and
    // file queues, and captured reports can be compared through DialogSeam::reports(). Arming the
    // file-dialog seam makes the dialogs use the names and cancels each test queues.
    void init()
    {
        DialogSeam::reset();
        DialogSeam::setCaptureReports(true);
        FileDialogSeam::reset();
        FileDialogSeam::arm();
    }
    // Only the file-dialog seam is reset here; DialogSeam is reset again by the next init.
    void cleanup() { FileDialogSeam::reset(); }

    // What the editor holds is written byte for byte: CR LF between lines, a final break
    // only when one was typed, Windows-1252 for the umlauts, the no-break space kept.
    void saveWritesTheEditorsBytes_data()
    {
        // The text put into the editor, and the exact bytes the save is expected to leave on disk.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // An empty editor must give an empty file, not a lone line break.
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("one line, no break") << QStringLiteral("abc") << QByteArrayLiteral("abc");
        QTest::newRow("final break typed")
            << QStringLiteral("a\nb\n") << QByteArrayLiteral("a\r\nb\r\n");
        QTest::newRow("empty lines") << QStringLiteral("\n\nx") << QByteArrayLiteral("\r\n\r\nx");
        // Each umlaut and ß becomes one Windows-1252 byte, and the euro sign becomes 0x80, so
        // "Grüße" is five bytes. The literal is split after "\xdf" so the escape does not swallow
        // the following "e" as a hex digit.
        QTest::newRow("umlauts and euro") << QStringLiteral("Grüße ÄÖÜ ß €")
                                          << QByteArrayLiteral("Gr\xfc\xdf"
                                                               "e \xc4\xd6\xdc \xdf \x80");
        // Split for the same reason: "b" is a hex digit and would otherwise join the "\xa0"
        // escape.
        QTest::newRow("no-break space") << QStringLiteral("a\u00a0b")
                                        << QByteArrayLiteral("a\xa0"
                                                             "b");
    }
    void saveWritesTheEditorsBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        const QByteArray path = f.filesDir + "www/server1/index.txt";
        // The folder is made first because a save into a missing folder fails, as
        // failedSaveKeepsTheNewName shows.
        QDir().mkpath(QFile::decodeName(f.filesDir + "www/server1"));
        editorOf(w)->setPlainText(text);
        // The save dialog will return this name, since the editor is not yet bound to a file.
        FileDialogSeam::setNextFile(QFile::decodeName(path));
        actionOf(w, "savePage")->trigger(); // unbound: runs "Speichern unter ..."
        // An empty report list means the write did not fail.
        QCOMPARE(DialogSeam::reports(), QStringList());
        QCOMPARE(readAll(path), bytes);
        QVERIFY(w.pageStore().pagesSaved);
        QCOMPARE(w.pageFile(), path);
        QCOMPARE(w.windowTitle(), captionFor(path));
        // Exactly one dialog was used, the save dialog. It started in www, the web root, not in
        // the server1 folder the name points into.
        QCOMPARE(FileDialogSeam::uses().size(), 1);
        QCOMPARE(FileDialogSeam::uses()[0].dialog, QStringLiteral("savePageDialog"));
        QCOMPARE(FileDialogSeam::uses()[0].directory, QFile::decodeName(f.filesDir + "www"));

        // Loading the file back gives the same text, and saving it again the same bytes.
        actionOf(w, "newPage")->trigger();
        // After "Neu" the editor is bound to no file.
        QCOMPARE(w.pageFile(), QByteArray());
        QVERIFY(w.pageStore().pagesSaved); // "Neu" leaves the flag alone
        FileDialogSeam::setNextFile(QFile::decodeName(path));
        actionOf(w, "openPage")->trigger();
        // Bytes are compared rather than text, so the loaded document goes through the same
        // conversion a save uses.
        QCOMPARE(www::EditorTextToBytes(editorOf(w)->document()->toRawText()), bytes);
        // The file is deleted so that the comparison below proves the bound save wrote it again.
        QFile::remove(QFile::decodeName(path));
        actionOf(w, "savePage")->trigger(); // bound now: no dialog
        // Two uses: the first save dialog and the open dialog. The bound save added none.
        QCOMPARE(FileDialogSeam::uses().size(), 2);
        QCOMPARE(readAll(path), bytes);
    }

    // Keys typed into the editor: Return gives CR LF, nothing more is added.
    void typedTextIsSavedAsTyped()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        const QByteArray path = f.filesDir + "www/typed.txt";
        // The text is typed through key events rather than set, so the editor's own handling of
        // Return is what gets saved.
        QTest::keyClicks(editorOf(w), QStringLiteral("Hallo Welt"));
        // In the raw document, Return makes a paragraph separator rather than "\n". The save must
        // still turn it into CR LF.
        QTest::keyClick(editorOf(w), Qt::Key_Return);
        QTest::keyClicks(editorOf(w), QStringLiteral("zweite Zeile"));
        FileDialogSeam::setNextFile(QFile::decodeName(path));
        actionOf(w, "savePageAs")->trigger();
        // There is no break at the end, because none was typed after "zweite Zeile".
        QCOMPARE(readAll(path), QByteArrayLiteral("Hallo Welt\r\nzweite Zeile"));
    }

    // Loading turns lone LFs and lone CRs into CR LF; a save writes them so. CR LF files
    // come back unchanged.
    void openNormalisesLineBreaks_data()
    {
        // The bytes written before loading, and the bytes expected after loading and saving again.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");
        // The 0xe4 byte round-trips as one Windows-1252 byte. Existing CR LF pairs are not
        // doubled.
        QTest::newRow("CR LF with final break")
            << QByteArrayLiteral("a\r\n\xe4\r\n") << QByteArrayLiteral("a\r\n\xe4\r\n");
        QTest::newRow("CR LF without final break")
            << QByteArrayLiteral("a\r\nb") << QByteArrayLiteral("a\r\nb");
        QTest::newRow("lone LF") << QByteArrayLiteral("a\nb\n") << QByteArrayLiteral("a\r\nb\r\n");
        // A lone CR becomes CR LF, so the 3-byte file "a\rb" is saved as 4 bytes.
        QTest::newRow("lone CR") << QByteArrayLiteral("a\rb") << QByteArrayLiteral("a\r\nb");
    }
    void openNormalisesLineBreaks()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        // A file outside webRoot can be opened and saved, and still sets pagesSaved.
        const QByteArray path = f.configDir + "outside.txt";
        // This goes under configDir rather than www, so the page lies outside the web root.
        ShellFixture::write(path, file);
        FileDialogSeam::setNextFile(QFile::decodeName(path));
        actionOf(w, "openPage")->trigger();
        QCOMPARE(DialogSeam::reports(), QStringList());
        QCOMPARE(w.pageFile(), path);
        QCOMPARE(w.windowTitle(), captionFor(path));
        // Loading clears pagesSaved; only the save below sets it again.
        QVERIFY(!w.pageStore().pagesSaved);
        actionOf(w, "savePage")->trigger();
        QCOMPARE(readAll(path), saved);
        QVERIFY(w.pageStore().pagesSaved);
    }

    // Saving over a file that exists asks first; "Nein" goes back to the dialog, in the
    // same folder, for another name.
    void saveAsOverAnExistingFileAsks_data()
    {
        // Answers queued for the questions, whether the dialog gives a second name after "Nein",
        // and what the existing file holds afterwards.
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<bool>("secondName"); // the dialog answers a second time
        QTest::addColumn<QByteArray>("oldFileAfter");
        // "Ja" overwrites index.txt with "neu", and no line break is added.
        QTest::newRow("Ja replaces") << QList<Answer> {Answer::Yes} << false << QByteArray("neu");
        QTest::newRow("Nein, then another name")
            << QList<Answer> {Answer::No} << true << QByteArray("alte Seite\r\n");
        QTest::newRow("Nein, then cancelled")
            << QList<Answer> {Answer::No} << false << QByteArray("alte Seite\r\n");
    }
    void saveAsOverAnExistingFileAsks()
    {
        QFETCH(QList<Answer>, answers);
        QFETCH(bool, secondName);
        QFETCH(QByteArray, oldFileAfter);
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        const QByteArray path = f.filesDir + "www/index.txt";
        const QByteArray other = f.filesDir + "www/neu.txt";
        ShellFixture::write(path, "alte Seite\r\n");
        editorOf(w)->setPlainText(QStringLiteral("neu"));
        // Answers are used in the order queued, one per question.
        for (const Answer answer : answers)
            DialogSeam::setNextAnswer(answer);
        // The first name returned is the existing file, which is what raises the "Ersetzen ?"
        // question.
        FileDialogSeam::setNextFile(QFile::decodeName(path));
        // After "Nein" the save dialog opens again, so a second name or a cancel must be queued
        // for that second opening.
        if (answers.first() == Answer::No) {
            if (secondName)
                FileDialogSeam::setNextFile(QFile::decodeName(other));
            else
                FileDialogSeam::setNextCancel();
        }
        actionOf(w, "savePageAs")->trigger();
        // Exactly one question in every row. neu.txt does not exist yet, so saving to it asks
        // nothing.
        QCOMPARE(DialogSeam::questions(),
                 QStringList {QStringLiteral("Datei ") + QFile::decodeName(path)
                              + QStringLiteral(" existiert bereits.\nErsetzen ?")});
        QCOMPARE(readAll(path), oldFileAfter);
        if (answers.first() == Answer::No) {
            const auto uses = FileDialogSeam::uses();
            QCOMPARE(uses.size(), 2);
            QCOMPARE(uses[1].fileName, QFile::decodeName(path)); // offered again, to change
            // The test expects readAll to give the marker "<missing>" when neu.txt was never
            // written, as happens in the cancelled row.
            QCOMPARE(readAll(other), secondName ? QByteArray("neu") : QByteArray("<missing>"));
            // After a cancel the editor stays unbound; after the second name it is bound to
            // neu.txt.
            QCOMPARE(w.pageFile(), secondName ? other : QByteArray());
        }
    }

    // The editor's commands have their usual shortcuts, shown in the menu beside the
    // underlined letters, and they work while the pupil types.
    void fileMenuShortcuts()
    {
        // Each row holds an action's object name, its expected caption with & before the
        // underlined letter, and its expected shortcut. An empty QKeySequence means the action has
        // none.
        const struct
        {
            const char *action;
            const char *caption;
            QKeySequence shortcut;
        } items[] = {
            {"newPage", "&Neu", QKeySequence(Qt::CTRL | Qt::Key_N)},
            {"openPage", "Ö&ffnen ...", QKeySequence(Qt::CTRL | Qt::Key_O)},
            {"savePage", "&Speichern", QKeySequence(Qt::CTRL | Qt::Key_S)},
            {"savePageAs", "Speichern &unter ...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
            {"saveConfiguration", "&Konfiguration speichern", QKeySequence()},
            {"quit", "&Beenden", QKeySequence()},
        };
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        for (const auto &item : items) {
            // The captions are UTF-8 in this source ("Ö"), hence fromUtf8.
            QCOMPARE(actionOf(w, item.action)->text(), QString::fromUtf8(item.caption));
            QCOMPARE(actionOf(w, item.action)->shortcut(), item.shortcut);
        }

        // The window must be shown and active, or the key clicks sent to the editor would not
        // reach the window's shortcuts.
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QByteArray page = f.filesDir + "www/seite.txt";
        ShellFixture::write(page, "alt");
        QPlainTextEdit *editor = editorOf(w);
        editor->setFocus();
        FileDialogSeam::setNextFile(QFile::decodeName(page));
        // Ctrl+O pressed inside the editor opens seite.txt through the queued name.
        QTest::keyClick(editor, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(w.pageFile(), page);
        QTest::keyClicks(editor, QStringLiteral("neu "));
        // Ctrl+S saves to the bound file with no dialog. The expected "neu alt" shows that the
        // typed text lands before the loaded text.
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(readAll(page), QByteArrayLiteral("neu alt"));
        FileDialogSeam::setNextCancel();
        // Ctrl+Shift+S opens the save dialog even though the editor is bound. The queued cancel
        // closes it without writing.
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(FileDialogSeam::uses().size(), 2);
        QCOMPARE(FileDialogSeam::uses().last().dialog, QStringLiteral("savePageDialog"));
        // Ctrl+N asks nothing, because nothing was typed since the last save. The last check below
        // confirms no question was raised.
        QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(editor->toPlainText(), QString());
        QCOMPARE(w.pageFile(), QByteArray());
        QCOMPARE(DialogSeam::questions(), QStringList());
    }

    // Enter at a question that guards work keeps it: at "Ersetzen ?" the file that is there
    // stays and the dialog comes back; at the question about typed text the text is saved.
    void enterKeepsTheWork()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        // The window is shown so that the questions can appear over it as modal widgets.
        w.show();
        const QByteArray path = f.filesDir + "www/index.txt";
        ShellFixture::write(path, "alte Seite\r\n");
        // From here the questions are expected to show as modal widgets, which the timer below
        // waits for and answers with Return.
        DialogSeam::arm();
        // Queues a zero-delay timer before the command runs. The trigger blocks while the question
        // is open, so the timer fires in the question's event loop, waits for the modal widget and
        // presses Return on it.
        const auto enterAtTheNextQuestion = [] {
            QTimer::singleShot(0, qApp, [] {
                QTRY_VERIFY(QApplication::activeModalWidget());
                QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);
            });
        };
        editorOf(w)->setPlainText(QStringLiteral("neu"));
        FileDialogSeam::setNextFile(QFile::decodeName(path));
        // After the question sends the user back, the save dialog is used a second time; this
        // cancel answers it.
        FileDialogSeam::setNextCancel();
        enterAtTheNextQuestion();
        actionOf(w, "savePageAs")->trigger();
        QCOMPARE(DialogSeam::questions().size(), 1);
        QCOMPARE(readAll(path), QByteArrayLiteral("alte Seite\r\n"));
        // Two dialog uses: the first offered index.txt, and the second came back after the
        // question.
        QCOMPARE(FileDialogSeam::uses().size(), 2);

        FileDialogSeam::setNextFile(QFile::decodeName(path));
        actionOf(w, "openPage")->trigger();
        // Typing after the load makes the editor's text unsaved, so "Neu" must ask.
        QTest::keyClicks(editorOf(w), QStringLiteral("getippt "));
        enterAtTheNextQuestion();
        actionOf(w, "newPage")->trigger();
        QCOMPARE(DialogSeam::questions().size(), 2);
        // Return chose saving: the bound file now holds the typed text in front of the loaded one,
        // and the editor is cleared.
        QCOMPARE(readAll(path), QByteArrayLiteral("getippt alte Seite\r\n"));
        QCOMPARE(editorOf(w)->toPlainText(), QString());
    }

    // Text typed since the last load or save is not thrown away without a question: "Neu"
    // and "Öffnen ..." ask; "Ja" saves it first (through the dialog when the editor is
    // bound to no file), "Nein" lets it go, "Abbrechen" keeps it and does nothing.
    void typedTextIsNotLostWithoutAQuestion_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<bool>("goesOn"); // the command runs
        QTest::addColumn<bool>("saved");  // the typed text is in the file afterwards
        // Each command gets four rows: "Ja" bound, "Ja" unbound, "Nein" and "Abbrechen".
        for (const char *command : {"newPage", "openPage"}) {
            const QByteArray c(command);
            QTest::addRow("%s, Ja, bound", command) << c << Answer::Yes << true << true << true;
            // For an unbound editor, "Ja" goes through the save dialog. Because seite.txt already
            // exists, it also raises the replace question.
            QTest::addRow("%s, Ja, unbound", command) << c << Answer::Yes << false << true << true;
            QTest::addRow("%s, Nein", command) << c << Answer::No << true << true << false;
            QTest::addRow("%s, Abbrechen", command)
                << c << Answer::Cancel << true << false << false;
        }
    }
    void typedTextIsNotLostWithoutAQuestion()
    {
        QFETCH(QByteArray, command);
        QFETCH(Answer, answer);
        QFETCH(bool, bound);
        QFETCH(bool, goesOn);
        QFETCH(bool, saved);
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        const QByteArray page = f.filesDir + "www/seite.txt";
        const QByteArray other = f.filesDir + "www/andere.txt";
        ShellFixture::write(page, "alt");
        ShellFixture::write(other, "andere");
        // Bound rows load seite.txt first, so "Ja" can save without a dialog.
        if (bound) {
            FileDialogSeam::setNextFile(QFile::decodeName(page));
            actionOf(w, "openPage")->trigger();
        }
        QTest::keyClicks(editorOf(w), QStringLiteral("getippt "));
        // The first queued answer is for the unsaved-text question. The replace question needs a
        // second answer, queued below.
        DialogSeam::setNextAnswer(answer);
        if (answer == Answer::Yes && !bound)
            FileDialogSeam::setNextFile(QFile::decodeName(page));
        if (answer == Answer::Yes && !bound)
            DialogSeam::setNextAnswer(Answer::Yes); // replace the file that is there
        // Only a command that goes on opens its own dialog for "Öffnen ...". "Abbrechen" rows
        // queue nothing, because no dialog follows.
        if (goesOn && command == "openPage")
            FileDialogSeam::setNextFile(QFile::decodeName(other));
        actionOf(w, command.constData())->trigger();

        // value(0) gives an empty string when nothing was asked, so a missing question fails the
        // comparison instead of indexing past the end.
        QCOMPARE(DialogSeam::questions().value(0),
                 QStringLiteral("Der Text im Editor ist noch nicht gespeichert.\n"
                                "Soll er gespeichert werden ?"));
        QCOMPARE(DialogSeam::reports(), QStringList());
        // Bound saves give "getippt alt", and the unbound save gives "getippt " alone; both start
        // with "getippt".
        QCOMPARE(readAll(page).startsWith("getippt"), saved);
        const QString shown = editorOf(w)->toPlainText();
        if (!goesOn)
            QVERIFY(shown.startsWith(QStringLiteral("getippt")));
        else if (command == "newPage")
            QCOMPARE(shown, QString());
        else
            QCOMPARE(shown, QStringLiteral("andere"));

        // Nothing typed since: no question (the text kept by "Abbrechen" is asked about).
        const int asked = DialogSeam::questions().size();
        // "Abbrechen" left the typed text unsaved, so "Neu" asks again. "Nein" lets that text go.
        if (!goesOn)
            DialogSeam::setNextAnswer(Answer::No);
        actionOf(w, "newPage")->trigger();
        QCOMPARE(DialogSeam::questions().size(), asked + (goesOn ? 0 : 1));
    }

    // The save dialog starts in the folder of the server name; a missing folder is
    // offered first and made on "Ja".
    void saveStartsInTheServersFolder_data()
    {
        QTest::addColumn<bool>("folderThere");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QByteArray>("startsIn"); // below www/; "-": no dialog
        QTest::newRow("folder there") << true << Answer::Yes << QByteArray("hundeschule.de");
        QTest::newRow("missing, Ja") << false << Answer::Yes << QByteArray("hundeschule.de");
        // With "Nein" the folder is not made. The dialog then starts in www itself and offers no
        // name.
        QTest::newRow("missing, Nein") << false << Answer::No << QByteArray("");
        // "Abbrechen" ends the command before any dialog.
        QTest::newRow("missing, Abbrechen") << false << Answer::Cancel << QByteArray("-");
    }
    void saveStartsInTheServersFolder()
    {
        QFETCH(bool, folderThere);
        QFETCH(Answer, answer);
        QFETCH(QByteArray, startsIn);
        ShellFixture f("www-port=0\r\n", "Domain=hundeschule.de\r\n");
        const QByteArray folder = f.filesDir + "www/hundeschule.de";
        if (folderThere)
            QVERIFY(QDir().mkpath(QFile::decodeName(folder)));
        f.start();
        ServerWindow &w = *f.form;
        editorOf(w)->setPlainText(QStringLiteral("Wau"));
        DialogSeam::setNextAnswer(answer);
        // The save dialog is cancelled, so only the question, the folder and the dialog's start
        // are checked.
        FileDialogSeam::setNextCancel();
        actionOf(w, "savePageAs")->trigger();
        // The question names the server and, in parentheses, the full folder path with a trailing
        // slash.
        QCOMPARE(DialogSeam::questions(),
                 folderThere ? QStringList()
                             : QStringList {QStringLiteral("Ordner für hundeschule.de anlegen ?\n(")
                                            + QFile::decodeName(folder) + QStringLiteral("/)")});
        // The folder exists afterwards only if it was there already or "Ja" was given.
        QCOMPARE(QFileInfo(QFile::decodeName(folder)).isDir(),
                 folderThere || answer == Answer::Yes);
        const auto uses = FileDialogSeam::uses();
        if (startsIn == "-") {
            QCOMPARE(uses.size(), 0);
            return;
        }
        QCOMPARE(uses.size(), 1);
        QCOMPARE(uses[0].directory,
                 QFile::decodeName(startsIn.isEmpty() ? f.filesDir + "www"
                                                      : f.filesDir + "www/" + startsIn));
        // The server's folder has no start page yet: it is the name offered.
        QCOMPARE(uses[0].fileName, startsIn.isEmpty() ? QString() : QStringLiteral("index.txt"));
    }

    // After "Neu" the save dialog offers no name: a Return cannot replace the page saved
    // before.
    void saveAfterNewOffersNoName()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        const QByteArray first = f.filesDir + "www/erste.txt";
        editorOf(w)->setPlainText(QStringLiteral("erste"));
        FileDialogSeam::setNextFile(QFile::decodeName(first));
        // The first save binds the editor to erste.txt.
        actionOf(w, "savePageAs")->trigger();
        // This asks nothing, because the text was just saved.
        actionOf(w, "newPage")->trigger();
        editorOf(w)->setPlainText(QStringLiteral("zweite"));
        FileDialogSeam::setNextCancel();
        DialogSeam::setNextAnswer(Answer::No); // "Neu" below: let the text go
        actionOf(w, "savePageAs")->trigger();
        actionOf(w, "newPage")->trigger();
        const auto uses = FileDialogSeam::uses();
        QCOMPARE(uses.size(), 2);
        // Neither dialog use offered a name: the first because the editor was never bound, the
        // second because "Neu" unbound it. A Return in that dialog therefore cannot reuse
        // erste.txt.
        QCOMPARE(uses[0].fileName, QString());
        QCOMPARE(uses[1].fileName, QString());
        // erste.txt still holds its first text.
        QCOMPARE(readAll(first), QByteArray("erste"));
    }

    // The line under the editor says under which address the page is reached, as a
    // request would find it, or why it is not. Here www.ini gives this machine the name,
    // and the server's folder has its start page, unless the row saves it.
    void pageAddressLine_data()
    {
        QTest::addColumn<QByteArray>("serverName");
        QTest::addColumn<QByteArray>("page"); // below www/
        QTest::addColumn<QString>("says");    // <root>: the web root
        QTest::newRow("right folder")
            << QByteArray("hundeschule.de") << QByteArray("hundeschule.de/tiere.txt")
            << QStringLiteral("Erreichbar als hundeschule.de/tiere.txt");
        // A start page is reached by the server name alone, with no file name after it.
        QTest::newRow("index.txt")
            << QByteArray("hundeschule.de") << QByteArray("hundeschule.de/index.txt")
            << QStringLiteral("Erreichbar als hundeschule.de");
        // The address keeps the server name as configured and the file name as saved, each in its
        // own letter case.
        QTest::newRow("letter case")
            << QByteArray("HundeSchule.DE") << QByteArray("hundeschule.de/Tiere.TXT")
            << QStringLiteral("Erreichbar als HundeSchule.DE/Tiere.TXT");
        QTest::newRow("web root")
            << QByteArray("hundeschule.de") << QByteArray("index.txt")
            << QStringLiteral("Nicht erreichbar: Seiten für hundeschule.de gehören in den Ordner "
                              "<root>hundeschule.de/");
        // No machine of www.ini is called zoo.de: no browser reaches the page.
        QTest::newRow("another server's folder")
            << QByteArray("hundeschule.de") << QByteArray("zoo.de/affen.txt")
            << QStringLiteral("Nicht erreichbar: Unter zoo.de findet die Klasse diesen Server "
                              "nicht. Seiten für hundeschule.de gehören in den Ordner "
                              "<root>hundeschule.de/.");
        QTest::newRow("outside the web root")
            << QByteArray("hundeschule.de") << QByteArray("../draussen.txt")
            << QStringLiteral("Nicht erreichbar: Seiten für hundeschule.de gehören in den Ordner "
                              "<root>hundeschule.de/");
    }
    void pageAddressLine()
    {
        QFETCH(QByteArray, serverName);
        QFETCH(QByteArray, page);
        QFETCH(QString, says);
        ShellFixture f("www-port=0\r\n", "Domain=" + serverName + "\r\n");
        const QByteArray root = f.filesDir + "www/";
        // Both server folders exist, so saves into either one succeed.
        QVERIFY(QDir().mkpath(QFile::decodeName(root + "hundeschule.de")));
        QVERIFY(QDir().mkpath(QFile::decodeName(root + "zoo.de")));
        // True unless the row itself saves an index.txt. In that case index.txt is written now, so
        // the folder already has its start page.
        const bool startPage = !page.endsWith("index.txt");
        if (startPage)
            ShellFixture::write(root + "hundeschule.de/index.txt", "Start");
        f.start();
        ServerWindow &w = *f.form;
        // The server-name field shows the configured name.
        QCOMPARE(serverNameOf(w)->text(), www::fromCp1252(serverName));
        const QString folder = QFile::decodeName(root) + www::fromCp1252(serverName);
        // Before any save, the line says which folder takes the pages. The wording depends on
        // whether index.txt is already there.
        QCOMPARE(w.pageAddressText(),
                 startPage ? QStringLiteral("Seiten für ") + www::fromCp1252(serverName)
                                 + QStringLiteral(" gehören in den Ordner ") + folder
                                 + QStringLiteral("/ (die Startseite heißt index.txt).")
                           : QStringLiteral("Seiten für ") + www::fromCp1252(serverName)
                                 + QStringLiteral(" gehören in den Ordner ") + folder
                                 + QStringLiteral("/. Unter ") + www::fromCp1252(serverName)
                                 + QStringLiteral(" allein sieht die Klasse die Startseite "
                                                  "index.txt – die fehlt noch."));
        editorOf(w)->setPlainText(QStringLiteral("Seite"));
        FileDialogSeam::setNextFile(QFile::decodeName(root + page));
        actionOf(w, "savePageAs")->trigger();
        QCOMPARE(DialogSeam::reports(), QStringList());
        // The <root> placeholder in the expected text is swapped for the real web-root path.
        says.replace(QStringLiteral("<root>"), QFile::decodeName(root));
        QCOMPARE(w.pageAddressText(), says);
        // The label under the editor shows the same text that pageAddressText returns.
        QCOMPARE(childOf<QLabel>(w, "pageAddress")->text(), says);
        // A new server name is a new address at once.
        serverNameOf(w)->setText(QStringLiteral("zoo.de"));
        // Renaming the server changes the line at once, unless the page already sits in zoo.de's
        // folder.
        QVERIFY(w.pageAddressText() != says || page.startsWith("zoo.de"));
    }

    // A save into a missing folder fails: the report names the path, pagesSaved stays,
    // and the editor stays bound to the new name, so "Speichern" tries it again.
    void failedSaveKeepsTheNewName()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        const QByteArray path = f.filesDir + "www/missing/index.txt";
        editorOf(w)->setPlainText(QStringLiteral("x"));
        FileDialogSeam::setNextFile(QFile::decodeName(path));
        // The missing folder makes this save fail.
        actionOf(w, "savePageAs")->trigger();
        const QString report = QStringLiteral("Datei ") + QFile::decodeName(path)
                               + QStringLiteral(" kann nicht erstellt werden.");
        QCOMPARE(DialogSeam::reports(), QStringList {report});
        // A failed save leaves pagesSaved false.
        QVERIFY(!w.pageStore().pagesSaved);
        QCOMPARE(w.pageFile(), path);
        QCOMPARE(w.windowTitle(), captionFor(path));

        actionOf(w, "savePage")->trigger();
        // The editor stays bound to the new name despite the failure, so "Speichern" opens no
        // dialog and reports the same failure again.
        QCOMPARE(FileDialogSeam::uses().size(), 1);
        QCOMPARE(DialogSeam::reports(), (QStringList {report, report}));
        QDir().mkpath(QFile::decodeName(f.filesDir + "www/missing"));
        // With the folder made, the same bound save now succeeds and sets pagesSaved.
        actionOf(w, "savePage")->trigger();
        QCOMPARE(readAll(path), QByteArrayLiteral("x"));
        QVERIFY(w.pageStore().pagesSaved);
    }

    // Opening a name that does not exist gives one report and leaves the editor's text and binding
    // untouched.
    void openingAMissingFileChangesNothing()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        editorOf(w)->setPlainText(QStringLiteral("bleibt"));
        const QByteArray path = f.filesDir + "www/gibtsnicht.txt";
        FileDialogSeam::setNextFile(QFile::decodeName(path));
        actionOf(w, "openPage")->trigger();
        QCOMPARE(DialogSeam::reports(),
                 QStringList {QStringLiteral("Datei ") + QFile::decodeName(path)
                              + QStringLiteral(" kann nicht geöffnet werden.")});
        QCOMPARE(editorOf(w)->toPlainText(), QStringLiteral("bleibt"));
        // The editor is still unbound, so the failed open did not bind it to the missing name.
        QCOMPARE(w.pageFile(), QByteArray());
    }

    // Both dialogs create a missing webRoot first; a cancelled dialog changes nothing else.
    void cancelledDialogsCreateWebRootOnly()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        // www is deleted so that each dialog must recreate it before it opens.
        QDir(QFile::decodeName(f.filesDir + "www")).removeRecursively();
        editorOf(w)->setPlainText(QStringLiteral("text"));
        FileDialogSeam::setNextCancel();
        // A cancelled open dialog still leaves www recreated.
        actionOf(w, "openPage")->trigger();
        QVERIFY(QFileInfo(QFile::decodeName(f.filesDir + "www")).isDir());
        QDir(QFile::decodeName(f.filesDir + "www")).removeRecursively();
        FileDialogSeam::setNextCancel();
        // The editor is unbound, so "Speichern" opens the save dialog, and this one is cancelled
        // too.
        actionOf(w, "savePage")->trigger();
        QVERIFY(QFileInfo(QFile::decodeName(f.filesDir + "www")).isDir());
        QCOMPARE(editorOf(w)->toPlainText(), QStringLiteral("text"));
        QCOMPARE(w.pageFile(), QByteArray());
        QVERIFY(!w.pageStore().pagesSaved);
        QCOMPARE(DialogSeam::reports(), QStringList());
        // www is recreated empty: no page file was written by either cancelled command.
        QCOMPARE(QDir(QFile::decodeName(f.filesDir + "www"))
                     .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }

    // A relative web root whose first folder is missing ends the command before the dialog.
    void unreachableWebRootEndsTheCommand()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        // This relative web root starts with a folder that does not exist.
        w.state().webRoot = "no-such-folder-for-editor-test/www/";
        actionOf(w, "openPage")->trigger();
        // The command stops before any dialog, with a report that names no path.
        QCOMPARE(FileDialogSeam::uses().size(), 0);
        QCOMPARE(DialogSeam::reports(),
                 QStringList {QStringLiteral("Das Verzeichnis kann nicht erstellt werden.")});
    }

    // The dialogs keep the last returned name and filter; a cancel changes neither.
    void dialogsRememberTheirLastName()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        // dialog() gives the underlying QFileDialog, so its settings can be checked directly.
        QFileDialog *open = w.openDialog().dialog();
        QFileDialog *save = w.saveDialog().dialog();
        // The open dialog has a filter for text files and one for all files; the save dialog only
        // has the text filter.
        QCOMPARE(open->nameFilters(), (QStringList {QStringLiteral("Textdatei (.txt) (*.txt)"),
                                                    QStringLiteral("alle Dateien (*.*) (*)")}));
        QCOMPARE(save->nameFilters(), QStringList {QStringLiteral("Textdatei (.txt) (*.txt)")});
        // Names typed without an extension get ".txt" appended.
        QCOMPARE(save->defaultSuffix(), QStringLiteral("txt"));
        // The file dialog's own overwrite prompt is off, because the editor raises its own
        // "Ersetzen ?" question, as saveAsOverAnExistingFileAsks shows.
        QVERIFY(save->testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(open->acceptMode(), QFileDialog::AcceptOpen);
        // AnyFile lets the open dialog return a name that does not exist;
        // openingAMissingFileChangesNothing relies on this.
        QCOMPARE(open->fileMode(), QFileDialog::AnyFile);
        QCOMPARE(open->parent(), &w);

        const QString first = QFile::decodeName(f.filesDir + "www/a.txt");
        ShellFixture::write(f.filesDir + "www/a.txt", "a");
        FileDialogSeam::setNextFile(first);
        actionOf(w, "openPage")->trigger();
        FileDialogSeam::setNextCancel();
        actionOf(w, "openPage")->trigger();
        FileDialogSeam::setNextCancel();
        actionOf(w, "openPage")->trigger();
        const auto uses = FileDialogSeam::uses();
        QCOMPARE(uses.size(), 3);
        // The first use offers no name, since nothing was chosen yet.
        QCOMPARE(uses[0].fileName, QString());
        QCOMPARE(uses[0].filter, QStringLiteral("Textdatei (.txt)")); // shown without the pattern
        // Later uses offer the last name returned. The two cancels in between do not clear it.
        QCOMPARE(uses[1].fileName, first);
        QCOMPARE(uses[2].fileName, first);
        QCOMPARE(w.openDialog().lastFileName(), first);
    }
};

// QTEST_MAIN creates the application and runs every private slot as a test. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPageEditor)
#include "test_pageeditor.moc"
