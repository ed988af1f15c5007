// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

// A main window and large display started on a temporary program and configuration
// directory, so that no test reads or writes the real program's settings.

#include "TestSupport.h"

#include "settings/Platform.h"
#include "shell/Dialogs.h"
#include "shell/TForm2.h"
#include "shell/Twwwgross.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <memory>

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
    std::unique_ptr<TForm2> form;
    std::unique_ptr<Twwwgross> large;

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
        TForm2::Options options;
        options.programDir = programDir;
        options.args = args;
        options.quitOnClose = false;
        options.selectAddress = [](QWidget *, const QByteArray &list) {
            return list.left(list.indexOf('\r'));
        };
        form = std::make_unique<TForm2>(options);
        large = std::make_unique<Twwwgross>(form.get(), form->display());
        form->setLargeDisplay(large.get());
    }

    quint16 port() { return form->service().socket().listeningPort(); }
};
