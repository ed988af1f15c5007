// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// Qt's own texts in the windows are German: the file dialogs' buttons and labels and the
// context menus Qt builds, with the translation both windowed programs install at start.

#include "ShellFixture.h"

#include "text/QtTranslation.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

class TestGermanTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QString missing;
        QVERIFY2(www::InstallGermanQtTranslation(qApp, &missing), qPrintable(missing));
    }

    void fileDialogs_speakGerman()
    {
        ShellFixture f;
        f.start();
        ServerWindow &w = *f.form;
        QFileDialog *save = w.saveDialog().dialog();
        QFileDialog *open = w.openDialog().dialog();
        // The buttons are made when the dialog is first shown.
        save->show();
        open->show();
        const auto buttons = [](QFileDialog *dialog) {
            QStringList texts;
            for (QAbstractButton *button :
                 dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->buttons())
                texts << button->text();
            return texts;
        };
        QCOMPARE(buttons(save),
                 (QStringList {QStringLiteral("S&peichern"), QStringLiteral("Abbrechen")}));
        QVERIFY2(buttons(open).contains(QStringLiteral("Abbrechen")),
                 qPrintable(buttons(open).join(u'|')));
        QVERIFY2(!buttons(open).contains(QStringLiteral("&Open")),
                 qPrintable(buttons(open).join(u'|')));
        QCOMPARE(childOf<QLabel>(*save, "fileNameLabel")->text(), QStringLiteral("Datei&name:"));
        QCOMPARE(childOf<QLabel>(*save, "lookInLabel")->text(), QStringLiteral("Suchen in:"));
        save->hide();
        open->hide();
    }

    void contextMenus_speakGerman()
    {
        QLineEdit edit;
        edit.setText(QStringLiteral("zoo.de"));
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << action->text();
        // The shortcut follows a tab.
        QVERIFY2(texts.contains(QStringLiteral("Einf&ügen\tStrg+V")), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("Alles auswählen\tStrg+A")),
                 qPrintable(texts.join(u'|')));
    }
};

QTEST_MAIN(TestGermanTexts)
#include "test_german_texts.moc"
