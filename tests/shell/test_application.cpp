// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// What the desktop knows the program by. (Without a display the program ends before any
// of this: see tests/tools.)

#include "ShellFixture.h"

#include "shell/AddressDialog.h"
#include "shell/Application.h"

#include <QApplication>

class TestApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identity_nameDesktopFileAndIconOnEveryWindow()
    {
        www::SetProgramIdentity();
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("www-server"));
        const QIcon icon = QApplication::windowIcon();
        QVERIFY(!icon.isNull());
        // The embedded pictures of every installed size, not one scaled picture.
        for (const int size : {16, 32, 48, 64, 128, 256})
            QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                     qPrintable(QString::number(size)));

        ShellFixture f;
        f.start();
        www::AddressDialog dialog;
        const QList<QWidget *> windows {f.form.get(), f.large.get(), &dialog};
        for (QWidget *window : windows) {
            QCOMPARE(window->windowIcon().cacheKey(), icon.cacheKey());
        }
    }
};

QTEST_MAIN(TestApplication)
#include "test_application.moc"
