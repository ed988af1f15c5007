// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "classroom/ClassListener.h"
#include "classroom/ClassView.h"
#include "client/BrowseHistory.h"
#include "client/NameService.h"
#include "client/PageRequest.h"
#include "client/VisitReport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QStyle>
#include <QTimer>

#include <memory>
#include <optional>

class QAction;
class QCompleter;
class QDockWidget;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSettings;
class QStackedWidget;
class QStringListModel;
class QTextBrowser;
class QTreeWidget;

namespace www {

class PageView;
class ProtocolView;

// The pupils' browser: an address line, the page, and the two panels that show what
// happens on the way ("Protokoll", "Server der Klasse"). It connects to a server only
// when the pupil asks for a page; every visit is a new request.
class BrowserWindow : public QMainWindow
{
    Q_OBJECT

public:
    struct Options
    {
        QByteArray iniPath;          // the class's www.ini
        std::optional<quint16> port; // instead of www-port
        int timeoutMs = 30000;
        QString preferencesFile; // the browser's own preferences; empty: the user's
    };

    explicit BrowserWindow(const Options &options, QWidget *parent = nullptr);
    ~BrowserWindow() override;

    // Opens a target as if it had been typed into the address line.
    void open(const QByteArray &target);
    void goBack();
    void goForward();
    void reload();
    void stop();

    NameService &names() { return m_names; }
    PageRequest &request() { return m_request; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Visit { New, Back, Forward, Reload };

    void buildActions();
    void buildWidgets();
    void buildMenus();
    QDockWidget *addPanel(const char *name, const QString &title, QWidget *content,
                          Qt::DockWidgetArea area);
    QAction *panelAction(QDockWidget *dock, const char *name, const QString &text,
                         QStyle::StandardPixmap icon, Qt::Key key, const QString &tip);
    void restorePreferences();
    void savePreferences();

    void navigate(const QByteArray &target, Visit how);
    void requestFinished();
    void requestStateChanged();
    void updateProgress();
    void updateActions();
    void updateProtocol();
    void updateServerList(bool force = false);
    void fitServerList();
    void listenToTheClass();
    void updateOnline();
    void rememberAddress(const QByteArray &target);

    // Shows what the core reports: a page, a page with a notice, or a message.
    void showReport(const VisitReport &report);
    void showWelcome();
    void setNotice(const QString &html);
    void messageLinkClicked(const QUrl &url);
    quint16 port() const;

    void showFindBar();
    void hideFindBar();
    void find(bool backward);

    Options m_options;
    NameService m_names;
    PageRequest m_request;
    BrowseHistory m_history;
    // Who of the class is online, as far as the servers' announcements tell.
    ClassView m_classView;
    ClassListener m_classListener;
    bool m_classOn = false;
    std::unique_ptr<QSettings> m_preferences;

    // The visit shown now.
    QByteArray m_target;
    Resolution m_resolution;
    qint64 m_lookupUs = -1;
    QString m_host;
    quint16 m_port = 0;
    bool m_connects = false;
    QList<QByteArray> m_messageTargets; // links of the message shown, by index

    QAction *m_back = nullptr;
    QAction *m_forward = nullptr;
    QAction *m_reload = nullptr;
    QAction *m_stop = nullptr;
    QAction *m_go = nullptr;
    QAction *m_focusAddress = nullptr;
    QAction *m_copy = nullptr;
    QAction *m_selectAll = nullptr;
    QAction *m_find = nullptr;
    QAction *m_findNext = nullptr;
    QAction *m_findPrevious = nullptr;
    QAction *m_quit = nullptr;
    QAction *m_about = nullptr;

    QLineEdit *m_address = nullptr;
    QCompleter *m_completer = nullptr;
    QStringListModel *m_addressHistory = nullptr;
    QLabel *m_notice = nullptr;
    QStackedWidget *m_stack = nullptr;
    PageView *m_page = nullptr;
    QTextBrowser *m_message = nullptr;
    QWidget *m_findBar = nullptr;
    QLineEdit *m_findEdit = nullptr;
    QLabel *m_findStatus = nullptr;
    QDockWidget *m_protocolDock = nullptr;
    ProtocolView *m_protocol = nullptr;
    QDockWidget *m_serversDock = nullptr;
    QLabel *m_serversSource = nullptr;
    QTreeWidget *m_serverList = nullptr;
    QLabel *m_resolutionLabel = nullptr;
    QLabel *m_progressLabel = nullptr;
    QProgressBar *m_busy = nullptr;

    QTimer m_progressTimer;
    QTimer m_protocolTimer;
    QTimer m_serversTimer;
};

} // namespace www
