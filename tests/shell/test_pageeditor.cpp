// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "ShellFixture.h"

#include "pages/PageFile.h"
#include "shell/PageFileDialog.h"
#include "text/Cp1252.h"

#include <QAction>
#include <QFileDialog>
#include <QPlainTextEdit>

using www::DialogSeam;
using www::FileDialogSeam;

namespace {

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
    void init()
    {
        DialogSeam::reset();
        DialogSeam::setCaptureReports(true);
        FileDialogSeam::reset();
        FileDialogSeam::arm();
    }
    void cleanup() { FileDialogSeam::reset(); }

    // What the editor holds is written byte for byte: CR LF between lines, a final break
    // only when one was typed, Windows-1252 for the umlauts, the no-break space kept.
    void saveWritesTheEditorsBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("one line, no break") << QStringLiteral("abc") << QByteArrayLiteral("abc");
        QTest::newRow("final break typed")
            << QStringLiteral("a\nb\n") << QByteArrayLiteral("a\r\nb\r\n");
        QTest::newRow("empty lines") << QStringLiteral("\n\nx") << QByteArrayLiteral("\r\n\r\nx");
        QTest::newRow("umlauts and euro") << QStringLiteral("Grüße ÄÖÜ ß €")
                                          << QByteArrayLiteral("Gr\xfc\xdf"
                                                               "e \xc4\xd6\xdc \xdf \x80");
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
        QDir().mkpath(QFile::decodeName(f.filesDir + "www/server1"));
        editorOf(w)->setPlainText(text);
        FileDialogSeam::setNextFile(QFile::decodeName(path));
        actionOf(w, "savePage")->trigger(); // unbound: runs "Speichern unter ..."
        QCOMPARE(DialogSeam::reports(), QStringList());
        QCOMPARE(readAll(path), bytes);
        QVERIFY(w.pageStore().pagesSaved);
        QCOMPARE(w.pageFile(), path);
        QCOMPARE(w.windowTitle(), captionFor(path));
        QCOMPARE(FileDialogSeam::uses().size(), 1);
        QCOMPARE(FileDialogSeam::uses()[0].dialog, QStringLiteral("savePageDialog"));
        QCOMPARE(FileDialogSeam::uses()[0].directory, QFile::decodeName(f.filesDir + "www"));

        // Loading the file back gives the same text, and saving it again the same bytes.
        actionOf(w, "newPage")->trigger();
        QCOMPARE(w.pageFile(), QByteArray());
        QVERIFY(w.pageStore().pagesSaved); // "Neu" leaves the flag alone
        FileDialogSeam::setNextFile(QFile::decodeName(path));
        actionOf(w, "openPage")->trigger();
        QCOMPARE(www::EditorTextToBytes(editorOf(w)->document()->toRawText()), bytes);
        QFile::remove(QFile::decodeName(path));
        actionOf(w, "savePage")->trigger(); // bound now: no dialog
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
        QTest::keyClicks(editorOf(w), QStringLiteral("Hallo Welt"));
        QTest::keyClick(editorOf(w), Qt::Key_Return);
        QTest::keyClicks(editorOf(w), QStringLiteral("zweite Zeile"));
        FileDialogSeam::setNextFile(QFile::decodeName(path));
        actionOf(w, "savePageAs")->trigger();
        QCOMPARE(readAll(path), QByteArrayLiteral("Hallo Welt\r\nzweite Zeile"));
    }

    // Loading turns lone LFs and lone CRs into CR LF; a save writes them so. CR LF files
    // come back unchanged.
    void openNormalisesLineBreaks_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("CR LF with final break")
            << QByteArrayLiteral("a\r\n\xe4\r\n") << QByteArrayLiteral("a\r\n\xe4\r\n");
        QTest::newRow("CR LF without final break")
            << QByteArrayLiteral("a\r\nb") << QByteArrayLiteral("a\r\nb");
        QTest::newRow("lone LF") << QByteArrayLiteral("a\nb\n") << QByteArrayLiteral("a\r\nb\r\n");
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
        ShellFixture::write(path, file);
        FileDialogSeam::setNextFile(QFile::decodeName(path));
        actionOf(w, "openPage")->trigger();
        QCOMPARE(DialogSeam::reports(), QStringList());
        QCOMPARE(w.pageFile(), path);
        QCOMPARE(w.windowTitle(), captionFor(path));
        QVERIFY(!w.pageStore().pagesSaved);
        actionOf(w, "savePage")->trigger();
        QCOMPARE(readAll(path), saved);
        QVERIFY(w.pageStore().pagesSaved);
    }

    void saveAsReplacesAnExistingFileWithoutAsking()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        const QByteArray path = f.filesDir + "www/index.txt";
        ShellFixture::write(path, "old page, longer than the new one\r\n");
        editorOf(w)->setPlainText(QStringLiteral("neu"));
        FileDialogSeam::setNextFile(QFile::decodeName(path));
        actionOf(w, "savePageAs")->trigger();
        QCOMPARE(readAll(path), QByteArrayLiteral("neu"));
        QCOMPARE(DialogSeam::questions(), QStringList());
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
        actionOf(w, "savePageAs")->trigger();
        const QString report = QStringLiteral("Datei ") + QFile::decodeName(path)
                               + QStringLiteral(" kann nicht erstellt werden.");
        QCOMPARE(DialogSeam::reports(), QStringList {report});
        QVERIFY(!w.pageStore().pagesSaved);
        QCOMPARE(w.pageFile(), path);
        QCOMPARE(w.windowTitle(), captionFor(path));

        actionOf(w, "savePage")->trigger();
        QCOMPARE(FileDialogSeam::uses().size(), 1);
        QCOMPARE(DialogSeam::reports(), (QStringList {report, report}));
        QDir().mkpath(QFile::decodeName(f.filesDir + "www/missing"));
        actionOf(w, "savePage")->trigger();
        QCOMPARE(readAll(path), QByteArrayLiteral("x"));
        QVERIFY(w.pageStore().pagesSaved);
    }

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
        QCOMPARE(w.pageFile(), QByteArray());
    }

    // Both dialogs create a missing webRoot first; a cancelled dialog changes nothing else.
    void cancelledDialogsCreateWebRootOnly()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        QDir(QFile::decodeName(f.filesDir + "www")).removeRecursively();
        editorOf(w)->setPlainText(QStringLiteral("text"));
        FileDialogSeam::setNextCancel();
        actionOf(w, "openPage")->trigger();
        QVERIFY(QFileInfo(QFile::decodeName(f.filesDir + "www")).isDir());
        QDir(QFile::decodeName(f.filesDir + "www")).removeRecursively();
        FileDialogSeam::setNextCancel();
        actionOf(w, "savePage")->trigger();
        QVERIFY(QFileInfo(QFile::decodeName(f.filesDir + "www")).isDir());
        QCOMPARE(editorOf(w)->toPlainText(), QStringLiteral("text"));
        QCOMPARE(w.pageFile(), QByteArray());
        QVERIFY(!w.pageStore().pagesSaved);
        QCOMPARE(DialogSeam::reports(), QStringList());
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
        w.state().webRoot = "no-such-folder-for-editor-test/www/";
        actionOf(w, "openPage")->trigger();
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
        QFileDialog *open = w.openDialog().dialog();
        QFileDialog *save = w.saveDialog().dialog();
        QCOMPARE(open->nameFilters(), (QStringList {QStringLiteral("Textdatei (.txt) (*.txt)"),
                                                    QStringLiteral("alle Dateien (*.*) (*)")}));
        QCOMPARE(save->nameFilters(), QStringList {QStringLiteral("Textdatei (.txt) (*.txt)")});
        QCOMPARE(save->defaultSuffix(), QStringLiteral("txt"));
        QVERIFY(save->testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(open->acceptMode(), QFileDialog::AcceptOpen);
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
        QCOMPARE(uses[0].fileName, QString());
        QCOMPARE(uses[0].filter, QStringLiteral("Textdatei (.txt)")); // shown without the pattern
        QCOMPARE(uses[1].fileName, first);
        QCOMPARE(uses[2].fileName, first);
        QCOMPARE(w.openDialog().lastFileName(), first);
    }
};

QTEST_MAIN(TestPageEditor)
#include "test_pageeditor.moc"
