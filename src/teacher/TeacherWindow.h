// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "classroom/ClassListener.h"
#include "classroom/ClassSettings.h"
#include "classroom/ClassView.h"

#include <QByteArray>
#include <QMainWindow>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QPushButton;
class QSettings;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace www {

class ClassMap;

// The teacher's window "WWW-Klasse": the class as tiles with the requests as arrows
// (ClassMap), the last requests beside it, a bar while the class view is off in www.ini,
// "Neue Stunde", and a projector mode. It listens on the class port, follows www.ini as
// it changes, and shows what the core's ClassView decides.
class TeacherWindow : public QMainWindow
{
    Q_OBJECT

public:
    struct Options
    {
        QByteArray configDir;            // ends with '/'; www.ini is read from there
        std::optional<quint16> port;     // instead of klassen-port; 0: any free port (tests)
        QString preferencesFile;         // the window's own preferences; empty: the user's
        std::optional<ClassClock> clock; // tests: a clock they move
    };

    explicit TeacherWindow(const Options &options, QWidget *parent = nullptr);
    ~TeacherWindow() override;

    ClassView &view() { return m_view; }
    ClassListener &listener() { return m_listener; }
    ClassSettingsWatcher &watcher() { return m_watcher; }
    ClassMap *classMap() const { return m_map; }
    QByteArray iniPath() const { return m_options.configDir + "www.ini"; }
    // Why the class port could not be bound; empty while listening.
    QString listenError() const { return m_listenError; }

    // Looks at www.ini now (the watcher does it every two seconds).
    void checkIniFile();
    // Writes Klassenansicht=1 into www.ini; says on error why it failed.
    void switchClassViewOn();
    // "Neue Stunde": asks, archives the lesson, says what was archived or what failed.
    void startNewLesson();

    bool projectorMode() const { return m_projector; }
    // Switches projector mode and remembers the choice in the preferences.
    void setProjectorMode(bool on);
    // Lays the window out as projector mode does on a screen of size: done whenever the
    // window's size changes in projector mode; public so that a test can lay it out for a
    // screen it does not have.
    void layOutProjector(const QSize &size);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildActions();
    void buildWidgets();
    void buildMenus();
    void applyIniFile();
    void applySettings(const ClassSettings &settings);
    void listen(quint16 port);
    void addRequestRow(const ClassRequest &request);
    void updateRequestRow(const ClassRequest &request);
    void showRequestState(QTreeWidgetItem *item, const ClassRequest &request);
    void clearRequestRows();
    void updateStatus();
    void showNotice(const QString &text, bool error = false);
    void applyMode();
    void applyScale(const QSize &screen);
    // "10.0.0.7 (zoo.de)", or the address alone; the server's name, or its address.
    QString machineText(const QByteArray &address) const;
    QString serverText(const QByteArray &address) const;

    Options m_options;
    ClassView m_view;
    ClassListener m_listener;
    ClassSettingsWatcher m_watcher;
    std::unique_ptr<QSettings> m_preferences;
    quint16 m_port = 0;
    QString m_listenError;
    bool m_announcing = false;

    QAction *m_newLesson = nullptr;
    QAction *m_switchOn = nullptr;
    QAction *m_projectorAction = nullptr;
    QAction *m_quit = nullptr;
    QToolBar *m_toolBar = nullptr;
    QFrame *m_switchBar = nullptr;
    QLabel *m_switchText = nullptr;
    QPushButton *m_switchButton = nullptr;
    QFrame *m_noticeBar = nullptr;
    QLabel *m_noticeText = nullptr;
    QSplitter *m_splitter = nullptr;
    ClassMap *m_map = nullptr;
    QLabel *m_requestsTitle = nullptr;
    QTreeWidget *m_requests = nullptr;
    QLabel *m_status = nullptr;

    bool m_projector = false;
    QRect m_normalGeometry;
};

} // namespace www
