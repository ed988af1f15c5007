// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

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

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class RequestLogView;
class QMenu;
class QPlainTextEdit;
class QSessionManager;
class QSpinBox;
class QStatusBar;
class QTimer;
class Twwwgross;

// The main window "Form2": holds the server state for the whole run, runs the start-up
// sequence in its constructor (FormCreate), carries the page editor, the server name and
// seat fields, the request log, the delay field and the large display switch, and closes
// the listening socket when it is destroyed (FormDestroy).
class TForm2 : public QMainWindow, public www::RequestInputs, public www::ErrorReporter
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
        // Picks one of several local addresses; the TIPSelect dialog when not set.
        std::function<QByteArray(QWidget *owner, const QByteArray &list)> selectAddress;
        // An allowed close ends the application's event loop; tests switch this off.
        bool quitOnClose = true;
    };

    explicit TForm2(Options options, QWidget *parent = nullptr);
    ~TForm2() override;

    // The large display, created after this window; cbGrossClick shows and hides it.
    void setLargeDisplay(Twwwgross *display);
    Twwwgross *largeDisplay() const { return m_wwwgross; }

    www::ServerState &state() { return m_state; }
    www::PageStore &pageStore() { return m_pages; }
    www::DisplayState &display() { return m_display; }
    www::RequestService &service() { return m_service; }
    www::RequestLog &requestLog() { return m_log; }

    QString panelText(int panel) const;

    // Sets the checked state of cbGross as the program does; a change runs cbGrossClick.
    void setLargeDisplayChecked(bool checked);
    // Called by the large display when it becomes the active window.
    void noteActiveForm(QWidget *form);
    QWidget *activeForm() const { return m_activeForm; }
    // The large display was hidden while it had the focus: the main window takes it over,
    // which runs FormActivate.
    void focusPassedFromLargeDisplay();

    // Handlers, under the names of their components and events.
    void FormCreate();
    void FormActivate();
    void FormCloseQuery(bool &CanClose);
    void FormDestroy();
    void Timer1Timer();
    void UpdateCaption();
    void ListBox1MouseDown(Qt::MouseButton Button);
    void EdServerChange();
    void edPlatzChange();
    void cbGrossClick();
    void Beenden1Click();
    void Neu2Click();
    void ffnen1Click();
    void Speichern1Click();
    void Speichernunter1Click();
    void Konfigurationspeichern1Click();
    // The offer to take this machine's pages from the configuration directory, run once
    // at the first timer tick.
    void ImportPages();
    // Copies WebRoot into this machine's folder of the configuration directory and clears
    // the page store's PagesSaved. Callers test first that WebRoot exists.
    void ExportPages();

    // The page editor's file dialogs and the progress window of the page copies.
    www::PageFileDialog &openDialog() { return OpenDialog1; }
    www::PageFileDialog &saveDialog() { return SaveDialog1; }
    www::CopyProgressDialog &copyProgress() { return m_copyProgress; }

    // www::RequestInputs
    QByteArray serverName() const override;
    bool largeDisplayOn() const override;
    int displayDelayMs() const override;
    // www::ErrorReporter
    void reportError(const QString &message) override;
    void showConnectionError(const QString &message) override;

    // The server name or the seat was edited since the settings were last saved.
    bool SettingsChanged = false;

    // Controls, under their names (objectName is the same).
    QFrame *Panel6 = nullptr;
    QLabel *Label5 = nullptr;
    QPlainTextEdit *MeWWW = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *EdServer = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *edPlatz = nullptr;
    QFrame *Panel7 = nullptr;
    QLabel *Label6 = nullptr;
    RequestLogView *ListBox1 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QCheckBox *cbGross = nullptr;
    QSpinBox *spDelay = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel0 = nullptr;
    QLabel *StatusPanel1 = nullptr;
    QMenu *Datei = nullptr;
    QAction *Neu2 = nullptr;
    QAction *ffnen1 = nullptr;
    QAction *Speichern1 = nullptr;
    QAction *Speichernunter1 = nullptr;
    QAction *N2 = nullptr;
    QAction *Konfigurationspeichern1 = nullptr;
    QAction *N1 = nullptr;
    QAction *Beenden1 = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenu();
    void connectCore();
    void onCommitDataRequest(QSessionManager &manager);
    // Runs the close query as a handler; false when it refused the close or failed.
    bool closeAllowed();
    void handle(const std::function<void()> &handler);

    Options m_options;
    www::ServerState m_state;
    www::PageStore m_pages;
    www::DisplayState m_display;
    www::RequestLog m_log;
    www::RequestService m_service;
    QPointer<Twwwgross> m_wwwgross;
    QPointer<QWidget> m_activeForm; // our last active form, dialogs aside
    bool m_shown = false;
    bool m_destroyed = false;

    // Page store (TForm2PageStore.cpp).
    QByteArray editorBytes() const;
    void writeEditorTo(const QByteArray &path);
    void saveServerSettings();
    void forceWebRoot();
    www::PageFileDialog OpenDialog1 {this, www::PageFileDialog::Kind::Open,
                                     QStringLiteral("OpenDialog1")};
    www::PageFileDialog SaveDialog1 {this, www::PageFileDialog::Kind::Save,
                                     QStringLiteral("SaveDialog1")};
    www::CopyProgressDialog m_copyProgress {this};
};
