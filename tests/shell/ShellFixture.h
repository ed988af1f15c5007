// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

// A main window and large display started on a temporary program and configuration
// directory, so that no test reads or writes the real program's settings.

#include "TestSupport.h"

#include "settings/Platform.h"
#include "shell/Dialogs.h"
#include "shell/LargeDisplay.h"
#include "shell/RequestLogView.h"
#include "shell/ServerWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using www::LargeDisplay;
using www::RequestLogView;
using www::ServerWindow;

// A window's part by its object name; the test ends when it is missing.
template <typename T>
T *childOf(const QObject &parent, const char *name)
{
    T *child = parent.findChild<T *>(QString::fromLatin1(name));
    if (!child)
        qFatal("%s has no child %s", qPrintable(parent.objectName()), name);
    return child;
}

// The main window's controls.
inline QPlainTextEdit *editorOf(const ServerWindow &w)
{
    return childOf<QPlainTextEdit>(w, "pageEditor");
}
inline QLineEdit *serverNameOf(const ServerWindow &w)
{
    return childOf<QLineEdit>(w, "serverName");
}
inline QLineEdit *seatOf(const ServerWindow &w)
{
    return childOf<QLineEdit>(w, "seat");
}
inline RequestLogView *requestLogOf(const ServerWindow &w)
{
    return childOf<RequestLogView>(w, "requestLog");
}
inline QCheckBox *largeDisplaySwitchOf(const ServerWindow &w)
{
    return childOf<QCheckBox>(w, "largeDisplaySwitch");
}
inline QSpinBox *delayOf(const ServerWindow &w)
{
    return childOf<QSpinBox>(w, "displayDelay");
}
inline QTimer *startTimerOf(const ServerWindow &w)
{
    return childOf<QTimer>(w, "startTimer");
}
inline QStatusBar *statusBarOf(const ServerWindow &w)
{
    return childOf<QStatusBar>(w, "statusBar");
}
inline QMenu *fileMenuOf(const ServerWindow &w)
{
    return childOf<QMenu>(w, "fileMenu");
}
// The file menu's commands: newPage, openPage, savePage, savePageAs, saveConfiguration, quit.
inline QAction *actionOf(const ServerWindow &w, const char *name)
{
    return childOf<QAction>(w, name);
}

// The large display's parts.
inline QLabel *labelOf(const LargeDisplay &d, const char *name)
{
    return childOf<QLabel>(d, name);
}
inline QFrame *panelOf(const LargeDisplay &d, const char *name)
{
    return childOf<QFrame>(d, name);
}

// A file's bytes, or "<missing>" when it cannot be read.
inline QByteArray readAll(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<missing>");
    return file.readAll();
}

struct ShellFixture
{
    wwwtest::TemporaryDir temp;
    QByteArray programDir;
    QByteArray configDir;
    QByteArray filesDir;
    std::unique_ptr<ServerWindow> form;
    std::unique_ptr<LargeDisplay> large;

    // common: lines for section "common" (www-files is added); machine: lines for the
    // section of 10.0.0.7.
    explicit ShellFixture(const QByteArray &common = QByteArrayLiteral("www-port=0\r\n"),
                          const QByteArray &machine = QByteArray())
    {
        www::platform::SetSystemConfigDir(QByteArray());
        const QByteArray root = QFile::encodeName(temp.path()) + '/';
        programDir = root + "program/";
        configDir = root + "config/";
        filesDir = root + "files/";
        QDir().mkpath(QFile::decodeName(programDir));
        QDir().mkpath(QFile::decodeName(configDir));
        QDir().mkpath(QFile::decodeName(filesDir + "www"));
        write(programDir + "Tavrix.INI", "[Config]\r\nPfad=" + configDir + "\r\n");
        write(configDir + "www.ini",
              "[common]\r\nwww-files=" + filesDir + "\r\n" + common + "[10.0.0.7]\r\n" + machine);
    }

    ~ShellFixture()
    {
        // The large display goes first, as at program end.
        large.reset();
        form.reset();
        www::DialogSeam::reset();
    }

    static void write(const QByteArray &path, const QByteArray &bytes)
    {
        const QString name = QFile::decodeName(path);
        QDir().mkpath(QFileInfo(name).absolutePath());
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    void start(const QByteArrayList &args = {QByteArrayLiteral("10.0.0.7")})
    {
        ServerWindow::Options options;
        options.programDir = programDir;
        options.args = args;
        options.quitOnClose = false;
        options.selectAddress = [](QWidget *, const QByteArray &list) {
            return list.left(list.indexOf('\r'));
        };
        form = std::make_unique<ServerWindow>(options);
        large = std::make_unique<LargeDisplay>(form->display(), preferencesFile());
        form->setLargeDisplay(large.get());
    }

    quint16 port() { return form->service().socket().listeningPort(); }

    // The user's own preferences (the large display's projector mode), kept apart from
    // the real user's.
    QString preferencesFile() const { return temp.path() + QStringLiteral("/preferences.ini"); }
};
