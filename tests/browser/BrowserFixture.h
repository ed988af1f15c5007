// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

// A class of one: a request service on a free loopback port with its web root in a
// temporary directory, a www.ini that names it, and a browser window on both. The
// service answers on every loopback address, so the sections 127.0.0.1 (zoo.de) and
// 127.0.0.2 (tiere.de) are two machines to the browser.

#include "TestSupport.h"

#include "browser/BrowserWindow.h"
#include "browser/PageView.h"
#include "request/DisplayState.h"
#include "request/RequestService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

namespace wwwtest {

class QuietReporter : public www::ErrorReporter
{
public:
    void reportError(const QString &) override {}
    void showConnectionError(const QString &) override {}
};

struct BrowserFixture
{
    QTemporaryDir temp;
    QByteArray root;
    www::ServerState state;
    www::DisplayState display;
    www::FixedRequestInputs inputs;
    QuietReporter reporter;
    std::unique_ptr<www::RequestService> service;
    QList<QByteArray> log; // the server's request log
    quint16 port = 0;
    std::unique_ptr<www::BrowserWindow> window;

    BrowserFixture()
    {
        root = QFile::encodeName(temp.path()) + '/';
        state.localAddress = "127.0.0.1";
        state.filesDir = root + "files/";
        state.webRoot = state.filesDir + "www/";
        QDir().mkpath(QFile::decodeName(state.webRoot));
        inputs.name = "zoo.de";
        service = std::make_unique<www::RequestService>(state, display, inputs, reporter);
        QObject::connect(service.get(), &www::RequestService::logLine,
                         [this](const QByteArray &line) { log << line; });
        service->socket().setPort(0);
        QString error;
        if (!service->socket().open(&error))
            qFatal("cannot listen: %s", qPrintable(error));
        port = service->socket().listeningPort();
        writeIni();
        page("zoo.de/index.txt", "Willkommen im Zoo\r\nTiere gibt es bei tiere.de/affen.txt.\r\n");
        page("tiere.de/affen.txt", "Affen\r\nZur\xfc"
                                   "ck zu zoo.de\r\n");
    }

    ~BrowserFixture()
    {
        window.reset();
        service.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QByteArray iniPath() const { return root + "config/www.ini"; }

    void writeIni(const QByteArray &more = QByteArray())
    {
        QVERIFY(writeFile(QFile::decodeName(iniPath()),
                          "[common]\r\nwww-port=" + QByteArray::number(port)
                              + "\r\n[127.0.0.1]\r\nDomain=zoo.de\r\nPlatz=3\r\n"
                                "[127.0.0.2]\r\nDomain=tiere.de\r\nPlatz=4\r\n"
                              + more));
    }

    void page(const QByteArray &relative, const QByteArray &bytes)
    {
        QVERIFY(writeFile(QFile::decodeName(state.webRoot + relative), bytes));
    }

    www::BrowserWindow &start(www::BrowserWindow::Options options = {})
    {
        options.iniPath = iniPath();
        if (options.preferencesFile.isEmpty())
            options.preferencesFile = QFile::decodeName(root + "preferences.ini");
        window = std::make_unique<www::BrowserWindow>(options);
        window->show();
        // Shortcuts reach only the active window.
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the browser window did not become active");
        return *window;
    }

    // Opens a target and waits until the answer is shown.
    void visit(const QByteArray &target)
    {
        window->open(target);
        waitIdle();
    }

    void waitIdle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!window->request().running(), 10000);
    }

    template<typename T>
    T *child(const char *name) const
    {
        T *widget = window->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }

    QString shown() const // objectName of what the page area shows
    {
        return window->findChild<QStackedWidget *>()->currentWidget()->objectName();
    }
    QString pageText() const { return child<www::PageView>("pageView")->toPlainText(); }
    QString messageText() const { return child<QTextBrowser>("messageView")->toPlainText(); }
    QString resolution() const { return child<QLabel>("resolutionLabel")->text(); }
};

} // namespace wwwtest
