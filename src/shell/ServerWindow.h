// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "classroom/ClassAnnouncements.h"
#include "classroom/ClassView.h"
#include "desk/PageMove.h"
#include "pages/PageSync.h"
#include "request/DisplayState.h"
#include "request/RequestLog.h"
#include "request/RequestService.h"
#include "request/ServerState.h"
#include "shell/CopyProgressDialog.h"
#include "shell/PageFileDialog.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QColor;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSessionManager;
class QSpinBox;
class QStatusBar;
class QTimer;

namespace www {

class LargeDisplay;
class RequestLogView;

// The server's main window: holds the server state for the whole run, runs the start-up
// sequence in its constructor, carries the page editor, the server name and seat fields,
// the request log, the delay field and the large display switch, and closes the listening
// socket when it is destroyed.
class ServerWindow : public QMainWindow, public RequestInputs, public ErrorReporter
{
    Q_OBJECT

public:
    struct Options
    {
        // Directory that the suite settings file is looked for in, ending with '/'; the
        // program's own directory unless a test points it elsewhere.
        QByteArray programDir;
        // Command-line arguments after the program name, as bytes.
        QByteArrayList args;
        // Picks one of several local addresses; the address dialog when not set.
        std::function<QByteArray(QWidget *owner, const QByteArray &list)> selectAddress;
        // An allowed close ends the application's event loop; tests switch this off.
        bool quitOnClose = true;
    };

    explicit ServerWindow(Options options, QWidget *parent = nullptr);
    ~ServerWindow() override;

    // The large display, created after this window; the large display switch shows and
    // hides it, and this window answers its close button.
    void setLargeDisplay(LargeDisplay *display);
    LargeDisplay *largeDisplay() const;

    ServerState &state() { return m_state; }
    PageStore &pageStore() { return m_pages; }
    DisplayState &display() { return m_display; }
    RequestService &service() { return m_service; }
    // Null until the start-up has listened.
    ClassAnnouncements *classAnnouncements() { return m_classView.get(); }
    RequestLog &requestLog() { return m_log; }

    // Status bar panel 0 (address and port) or 1 (connection state).
    QString panelText(int panel) const;

    // The file the editor was last loaded from or saved to; empty when it is bound to none.
    QByteArray pageFile() const { return m_pageFile; }
    // Binds the editor to path and shows it in the caption and the page's address.
    void setPageFile(const QByteArray &path);
    // The line under the editor: under which address the page is reached, what is amiss
    // with the name in the class list, and the offer to move the pages after a rename; or
    // for a few seconds what "Konfiguration speichern" wrote. As plain text.
    QString pageAddressText() const;
    // Moving the pages of the earlier name to the typed one, while the line offers it.
    std::optional<MoveOffer> moveOffer() const { return m_moveOffer; }
    // The server name or the seat was edited since the settings were last saved.
    bool settingsChanged() const { return m_settingsChanged; }
    // The first tick of the start timer has not run yet.
    bool startPending() const { return m_startPending; }

    // Sets the large display switch as the program does; a change shows or hides the
    // large display.
    void setLargeDisplayChecked(bool checked);

    // Start-up and shutdown.
    void startUp();
    void applyLargeDisplaySetting();
    void onStartTimer();
    void queryClose(bool &canClose);
    void shutDown();
    void quit();

    // The program is told to end and nobody can be asked any more (SIGTERM; the desktop
    // session's end after its questions, or without any): copies the pages saved since
    // the last copy into the configuration directory, never over a shared page that is
    // newer, writes nothing else, says in the log what stays unsaved, and ends the event
    // loop with exit code 0 (when quitOnClose is set). During a page copy it waits for the
    // copy's end. Nothing is asked.
    void endUnattended();
    // endUnattended has run: the program is on its way out.
    bool ended() const { return m_ended; }

    // What the desktop session's request to save before it ends gets: with interaction
    // allowed, the questions of a close (typed text, then the copy); without, the copy of
    // endUnattended without its end. Cancel when the pupil cancelled, so that the session
    // does not end. Once answered, the session's end itself asks nothing again unless
    // something changed meanwhile.
    enum class SessionEnd { Continue, Cancel };
    SessionEnd commitSessionData(bool interactionAllowed);

    // The window's own handlers.
    void updateCaption();
    void onRequestLogPressed(Qt::MouseButton button);
    void markSettingsChanged();
    void onServerNameEdited();
    void onLargeDisplaySwitched();
    void onLargeDisplayClosed();

    // The page editor's commands (ServerWindowPages.cpp).
    void newPage();
    void openPage();
    void savePage();
    void savePageAs();
    void saveConfiguration();
    // Moves the folder of the earlier name to the typed name (the line's offer).
    void movePages();
    // The offer to take this machine's pages from the configuration directory, run once
    // at the first timer tick.
    void offerPageImport();
    // Copies the web root into this machine's folder of the configuration directory and
    // clears the page store's pagesSaved. Callers test first that the web root exists.
    CopyTreeResult exportPages();

    // The page editor's file dialogs and the progress window of the page copies.
    PageFileDialog &openDialog() { return m_openDialog; }
    PageFileDialog &saveDialog() { return m_saveDialog; }
    CopyProgressDialog &copyProgress() { return m_copyProgress; }

    // RequestInputs
    QByteArray serverName() const override;
    bool largeDisplayOn() const override;
    int displayDelayMs() const override;
    // ErrorReporter
    void reportError(const QString &message) override;
    void showConnectionError(const QString &message) override;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenu();
    void connectCore();
    void startClassAnnouncements();
    void onCommitDataRequest(QSessionManager &manager);
    // Runs the close query as a handler; false when it refused the close or failed.
    bool closeAllowed();
    // The copy of endUnattended, and the log of what stays unsaved.
    void saveUnattended();
    // An application-wide quit that this window did not start (the desktop session's
    // end): ends the program without asking.
    void onOutsideQuit();
    // Counts every change of what the close query looks at (settings edited, a page saved,
    // text typed), so that an answer given at the session's end is known to still hold.
    void noteChange() { ++m_changes; }
    void handle(const std::function<void()> &handler);
    // The large display was hidden while it had the focus: this window takes it over,
    // which applies the large display setting.
    void focusPassedFromLargeDisplay();

    Options m_options;
    ServerState m_state;
    PageStore m_pages;
    DisplayState m_display;
    RequestLog m_log;
    RequestService m_service;
    QPointer<LargeDisplay> m_largeDisplay;
    // What this server tells the class, once the start-up has read where the class is.
    std::unique_ptr<ClassAnnouncements> m_classView;
    QPointer<QWidget> m_activeForm; // our last active window, dialogs aside
    QByteArray m_pageFile;
    bool m_settingsChanged = false;
    bool m_startPending = false;
    bool m_shown = false;
    bool m_destroyed = false;
    bool m_closeAccepted = false; // our own quit follows
    bool m_ended = false;
    int m_changes = 0;
    int m_sessionAnsweredAt = -1; // m_changes when the session's questions were answered
    int m_copying = 0;            // page copies running
    bool m_endWaitsForCopy = false;
    QObject *m_quitWatch = nullptr;

    QPlainTextEdit *m_editor = nullptr;
    QLineEdit *m_serverName = nullptr;
    QLineEdit *m_seat = nullptr;
    RequestLogView *m_requestLogView = nullptr;
    QCheckBox *m_largeDisplaySwitch = nullptr;
    QSpinBox *m_delay = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_listeningPanel = nullptr;
    QLabel *m_connectionPanel = nullptr;
    QMenu *m_fileMenu = nullptr;
    QTimer *m_startTimer = nullptr;
    QLabel *m_pageAddress = nullptr;
    QString m_pageAddressText;
    QTimer *m_noticeTimer = nullptr;

    // The server name in the class list (ServerWindowPages.cpp).
    // The machines of www.ini as last read; nothing when it could not be read.
    std::optional<QList<RosterEntry>> m_roster;
    // The name found in www.ini at start, or written there last.
    QByteArray m_savedName;
    // The name field's text before its last change, and the name before a rename whose
    // folder held pages.
    QByteArray m_lastTypedName;
    QByteArray m_earlierName;
    std::optional<MoveOffer> m_moveOffer;
    void readRoster();
    void rosterChanged();
    void rememberEarlierName();

    // Page store (ServerWindowPages.cpp).
    QByteArray editorBytes() const;
    void writeEditorTo(const QByteArray &path);
    // What became of text typed since the last load or save, after the question about it.
    enum class TypedText {
        Saved,     // it was saved (or nothing was typed)
        LeftOut,   // the pupil answered "&Nein": it stays in the editor, unsaved
        Cancelled, // the pupil cancelled, here or in the save dialog
    };
    // Asks the question text when the editor holds typed text, and saves it on "&Ja"
    // (through the save dialog when the editor has no file). Enter saves.
    TypedText offerToSaveTypedText(const QString &text);
    // Asks before text typed since the last load or save is lost: true when it may go (it
    // was saved, or the pupil does not want it), false when the pupil cancels.
    bool keepTypedText();
    // "Speichern unter ...": false when the pupil cancelled somewhere on the way.
    bool saveAs();
    // Where the save dialog starts: the folder of the server name, offered to be created
    // when it is missing; nothing when the pupil cancels that question.
    std::optional<QByteArray> saveFolder();
    void updatePageAddress();
    void showLine(const QString &text, const QColor &colour, const QString &linkText = {});
    void showNotice(const QString &text);
    // Writes the server name and seat; asks first when another machine has the name, and
    // on "&Nein" keeps the name www.ini has. Returns what was written as the name.
    QByteArray saveServerSettings(QString *keptOut = nullptr);
    void forceWebRoot();
    // Counts a page copy while it runs; an end asked for meanwhile follows its end.
    friend class CopyingScope;
    PageFileDialog m_openDialog {this, PageFileDialog::Kind::Open,
                                 QStringLiteral("openPageDialog")};
    PageFileDialog m_saveDialog {this, PageFileDialog::Kind::Save,
                                 QStringLiteral("savePageDialog")};
    CopyProgressDialog m_copyProgress {this};
};

} // namespace www
