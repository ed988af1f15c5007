// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "shell/ServerWindow.h"

#include "desk/EditorLine.h"
#include "request/PageAddress.h"
#include "settings/LocalAddress.h"
#include "settings/ServerConfig.h"
#include "shell/AddressDialog.h"
#include "shell/Dialogs.h"
#include "shell/FormParts.h"
#include "shell/LargeDisplay.h"
#include "shell/RequestLogView.h"
#include "text/Cp1252.h"
#include "text/Failure.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSessionManager>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>

#include <limits>

namespace www {

namespace {

// How long the confirmation of "Konfiguration speichern" stays in the address line.
constexpr int kNoticeMs = 6000;

// Watches the application for its quit event, which the desktop session sends when it
// ends the program; onQuit() true filters it out.
class QuitWatch : public QObject
{
public:
    QuitWatch(std::function<bool()> onQuit, QObject *parent)
        : QObject(parent)
        , m_onQuit(std::move(onQuit))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return event->type() == QEvent::Quit && watched == QCoreApplication::instance()
               && m_onQuit();
    }

private:
    std::function<bool()> m_onQuit;
};

} // namespace

ServerWindow::ServerWindow(Options options, QWidget *parent)
    : QMainWindow(parent)
    , m_options(std::move(options))
    , m_service(m_state, m_display, *this, *this)
{
    setObjectName(QStringLiteral("serverWindow"));
    // The caption until the start-up sequence has run to its end.
    setWindowTitle(QStringLiteral("Form2"));
    // System menu, minimise and close; no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    // "MS Sans Serif" at a character height of 11 pixels.
    setFont(DesignFont(QStringLiteral("MS Sans Serif"), 11));

    buildMenu();
    buildControls();
    connectCore();

    m_startTimer = new QTimer(this);
    m_startTimer->setObjectName(QStringLiteral("startTimer"));
    m_startTimer->setInterval(300);
    connect(m_startTimer, &QTimer::timeout, this, [this] { handle([this] { onStartTimer(); }); });

    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
                &ServerWindow::onCommitDataRequest, Qt::DirectConnection);
        // The session's end itself comes as the application's quit event.
        m_quitWatch = new QuitWatch(
            [this] {
                if (m_closeAccepted || m_ended)
                    return false; // our own, after an allowed close
                onOutsideQuit();
                return true;
            },
            this);
        qGuiApp->installEventFilter(m_quitWatch);
    }

    // The client area is 632 x 430 below the menu bar; the layout keeps it so.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    layout()->activate();

    handle([this] { startUp(); });
}

ServerWindow::~ServerWindow()
{
    shutDown();
}

void ServerWindow::handle(const std::function<void()> &handler)
{
    RunHandler(this, handler);
}

void ServerWindow::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("mainMenu"));
    // Menus use the desktop's menu font, not the window's.
    bar->setFont(QApplication::font(bar));
    m_fileMenu = bar->addMenu(QStringLiteral("&Datei"));
    m_fileMenu->setObjectName(QStringLiteral("fileMenu"));
    m_fileMenu->setFont(QApplication::font(m_fileMenu));

    // The editor's commands carry the usual shortcuts, which the menu shows beside them;
    // the underlined letters stay.
    auto item = [this](const char *name, const QString &caption, void (ServerWindow::*command)(),
                       const QKeySequence &shortcut = {}) {
        QAction *action = m_fileMenu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this,
                [this, command] { handle([this, command] { (this->*command)(); }); });
    };
    item("newPage", QStringLiteral("&Neu"), &ServerWindow::newPage, Qt::CTRL | Qt::Key_N);
    item("openPage", QStringLiteral("Ö&ffnen ..."), &ServerWindow::openPage, Qt::CTRL | Qt::Key_O);
    item("savePage", QStringLiteral("&Speichern"), &ServerWindow::savePage, Qt::CTRL | Qt::Key_S);
    item("savePageAs", QStringLiteral("Speichern &unter ..."), &ServerWindow::savePageAs,
         Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    m_fileMenu->addSeparator();
    item("saveConfiguration", QStringLiteral("&Konfiguration speichern"),
         &ServerWindow::saveConfiguration);
    m_fileMenu->addSeparator();
    item("quit", QStringLiteral("&Beenden"), &ServerWindow::quit);
}

void ServerWindow::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    // The panels above, the line that tells the page's address below them (three lines of
    // text: the address, the start page, the name in the class list).
    client->setFixedSize(632, 425);
    setCentralWidget(client);

    QFrame *editorPanel = MakePanel(client, "editorPanel", QRect(8, 0, 321, 377));
    MakeLabel(editorPanel, "editorCaption", {24, 16}, QStringLiteral("Texteditor für Webseiten"));
    m_editor = new QPlainTextEdit(editorPanel);
    m_editor->setObjectName(QStringLiteral("pageEditor"));
    m_editor->setGeometry(24, 32, 273, 241);
    // The design text, seen only when the start-up sequence ends early.
    m_editor->setPlainText(QStringLiteral("Memo3"));
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editor->setWordWrapMode(QTextOption::WordWrap);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next field, as in a memo that does not want tabs.
    m_editor->setTabChangesFocus(true);
    MakeLabel(editorPanel, "serverNameCaption", {24, 280}, QStringLiteral("Servername"));
    m_serverName = new QLineEdit(editorPanel);
    m_serverName->setObjectName(QStringLiteral("serverName"));
    m_serverName->setGeometry(24, 296, 169, 21);
    MakeLabel(editorPanel, "seatCaption", {24, 325}, QStringLiteral("Platz"));
    m_seat = new QLineEdit(editorPanel);
    m_seat->setObjectName(QStringLiteral("seat"));
    m_seat->setGeometry(24, 341, 121, 21);
    // The design text: loading the settings replaces it, which marks them changed.
    m_seat->setText(QStringLiteral("edPlatz"));
    {
        // The background of the desktop's menus.
        QPalette pal = m_seat->palette();
        pal.setColor(QPalette::Base, menuBar()->palette().color(QPalette::Window));
        m_seat->setPalette(pal);
    }

    QFrame *logPanel = MakePanel(client, "logPanel", QRect(335, 0, 282, 377));
    MakeLabel(logPanel, "logCaption", {24, 16}, QStringLiteral("Client   Anfrage"));
    m_requestLogView = new RequestLogView(&m_log, logPanel);
    m_requestLogView->setObjectName(QStringLiteral("requestLog"));
    m_requestLogView->setGeometry(24, 32, 233, 241);
    m_requestLogView->viewport()->installEventFilter(this);

    QFrame *delayPanel = MakePanel(logPanel, "delayPanel", QRect(24, 288, 233, 57));
    MakeLabel(delayPanel, "delayCaption", {16, 8}, QStringLiteral("Verzögerung (ms)"));
    m_largeDisplaySwitch = new QCheckBox(QStringLiteral("Großanzeige"), delayPanel);
    m_largeDisplaySwitch->setObjectName(QStringLiteral("largeDisplaySwitch"));
    m_largeDisplaySwitch->setGeometry(136, 24, 81, 17);
    // The width of 81 pixels was made for a narrower face; never cut the caption.
    m_largeDisplaySwitch->resize(qMax(81, m_largeDisplaySwitch->sizeHint().width()), 17);
    m_delay = new QSpinBox(delayPanel);
    m_delay->setObjectName(QStringLiteral("displayDelay"));
    m_delay->setGeometry(16, 24, 89, 22);
    // No bounds of its own: any 32-bit value, negative ones too, can be typed.
    m_delay->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    m_delay->setSingleStep(1);
    m_delay->setValue(0);
    m_delay->setToolTip(QStringLiteral("nur wirksam bei Großanzeige"));

    m_pageAddress = new QLabel(client);
    m_pageAddress->setObjectName(QStringLiteral("pageAddress"));
    m_pageAddress->setGeometry(8, 379, 616, 44);
    // Rich text for the one link it may hold, the offer to move the pages; every other
    // text in it is escaped.
    m_pageAddress->setTextFormat(Qt::RichText);
    m_pageAddress->setWordWrap(true);
    m_pageAddress->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pageAddress->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                           | Qt::LinksAccessibleByKeyboard);
    connect(m_pageAddress, &QLabel::linkActivated, this,
            [this] { handle([this] { movePages(); }); });
    m_noticeTimer = new QTimer(this);
    m_noticeTimer->setObjectName(QStringLiteral("noticeTimer"));
    m_noticeTimer->setSingleShot(true);
    m_noticeTimer->setInterval(kNoticeMs);
    connect(m_noticeTimer, &QTimer::timeout, this, [this] { updatePageAddress(); });

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    m_statusBar->setSizeGripEnabled(false);
    m_statusBar->setFixedHeight(19);
    m_listeningPanel = new QLabel(m_statusBar);
    m_listeningPanel->setObjectName(QStringLiteral("listeningPanel"));
    m_listeningPanel->setFixedWidth(120);
    m_listeningPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_listeningPanel->setTextFormat(Qt::PlainText);
    m_connectionPanel = new QLabel(m_statusBar);
    m_connectionPanel->setObjectName(QStringLiteral("connectionPanel"));
    m_connectionPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_connectionPanel->setTextFormat(Qt::PlainText);
    m_connectionPanel->setMinimumWidth(1);
    m_statusBar->addWidget(m_listeningPanel, 0);
    m_statusBar->addWidget(m_connectionPanel, 1);
    setStatusBar(m_statusBar);

    QWidget::setTabOrder(m_editor, m_serverName);
    QWidget::setTabOrder(m_serverName, m_seat);
    QWidget::setTabOrder(m_seat, m_requestLogView);
    QWidget::setTabOrder(m_requestLogView, m_largeDisplaySwitch);
    QWidget::setTabOrder(m_largeDisplaySwitch, m_delay);
    m_editor->setFocus();

    connect(m_serverName, &QLineEdit::textChanged, this,
            [this] { handle([this] { onServerNameEdited(); }); });
    connect(m_seat, &QLineEdit::textChanged, this,
            [this] { handle([this] { markSettingsChanged(); }); });
    connect(m_editor->document(), &QTextDocument::contentsChanged, this, [this] { noteChange(); });
    // toggled, not clicked: a change of the checked state made by the program runs the
    // handler too, and setting the state it already has runs nothing.
    connect(m_largeDisplaySwitch, &QCheckBox::toggled, this,
            [this] { handle([this] { onLargeDisplaySwitched(); }); });
}

void ServerWindow::connectCore()
{
    connect(&m_service, &RequestService::logLine, &m_log, &RequestLog::append);
    // The newest line is selected and brought into view after each append.
    connect(&m_log, &RequestLog::lineAppended, m_requestLogView, &RequestLogView::selectLastRow);
    connect(&m_display, &DisplayState::statusTextChanged, this,
            [this](const QByteArray &text) { m_connectionPanel->setText(fromCp1252(text)); });
    connect(&m_display, &DisplayState::beeped, this, [] { QApplication::beep(); });
    m_connectionPanel->setText(fromCp1252(m_display.statusText()));
}

void ServerWindow::setLargeDisplay(LargeDisplay *display)
{
    if (m_largeDisplay)
        m_largeDisplay->disconnect(this);
    m_largeDisplay = display;
    if (!display)
        return;
    connect(display, &LargeDisplay::activated, this, [this] { m_activeForm = m_largeDisplay; });
    connect(display, &LargeDisplay::closeClicked, this,
            [this] { handle([this] { onLargeDisplayClosed(); }); });
}

LargeDisplay *ServerWindow::largeDisplay() const
{
    return m_largeDisplay;
}

QString ServerWindow::panelText(int panel) const
{
    return panel == 0 ? m_listeningPanel->text() : m_connectionPanel->text();
}

void ServerWindow::setLargeDisplayChecked(bool checked)
{
    m_largeDisplaySwitch->setChecked(checked);
}

void ServerWindow::focusPassedFromLargeDisplay()
{
    m_activeForm = this;
    handle([this] { applyLargeDisplaySetting(); });
}

// ---- Start-up and shutdown ------------------------------------------------------------

void ServerWindow::startUp()
{
    // 1. The machine's address: the first argument, or discovery with a choice.
    m_state.localAddress = DetermineLocalAddress(m_options.args, [this](const QByteArray &list) {
        return m_options.selectAddress ? m_options.selectAddress(this, list)
                                       : SelectLocalAddress(this, list);
    });
    // 2. to 4. The configuration directory, the server settings file in it, and the
    // settings. Filling the two fields runs their change handlers (step 12 clears the flag
    // they set).
    const ServerStartup startup = ReadServerConfig(m_options.programDir, m_state.localAddress);
    static_cast<ServerConfig &>(m_state) = startup.config;
    m_savedName = startup.domain;
    readRoster();
    m_serverName->setText(fromCp1252(startup.domain));
    m_seat->setText(fromCp1252(startup.platz));
    m_delay->setValue(startup.delay);
    // 5.
    m_listeningPanel->setText(
        fromCp1252(m_state.localAddress + ':' + QByteArray::number(m_state.port)));
    // 6., 7. Listen; a port in use ends the sequence here.
    m_service.socket().setPort(m_state.port);
    QString error;
    if (!m_service.socket().open(&error))
        throw UserError(error);
    // 8. to 13.
    m_display.setStatusText(QByteArrayLiteral("Listening..."));
    startClassAnnouncements();
    m_editor->clear();
    m_editor->document()->setModified(false);
    setPageFile(QByteArray());
    m_settingsChanged = false;
    m_pages.pagesSaved = false;
    m_startPending = true;
    m_startTimer->start();
}

void ServerWindow::startClassAnnouncements()
{
    // Off unless the class switches it on in www.ini; followed while the program runs.
    ClassAnnouncements::Options options;
    options.iniPath = m_state.iniPath;
    options.localAddress = m_state.localAddress;
    options.serverName = toCp1252(m_serverName->text());
    options.seat = toCp1252(m_seat->text());
    m_classView = std::make_unique<ClassAnnouncements>(options);
    connect(m_serverName, &QLineEdit::textChanged, m_classView.get(),
            [this](const QString &text) { m_classView->setServerName(toCp1252(text)); });
    connect(m_seat, &QLineEdit::textChanged, m_classView.get(),
            [this](const QString &text) { m_classView->setSeat(toCp1252(text)); });
    // Direct: an arrival goes out before the delay; an answer is only counted, and what
    // takes time is deferred until the frame has left.
    connect(&m_service, &RequestService::requestArrived, m_classView.get(),
            &ClassAnnouncements::requestArrived);
    connect(&m_service, &RequestService::requestAnswered, m_classView.get(),
            &ClassAnnouncements::requestAnswered);
    // The same look at www.ini tells the line under the editor what the class list says.
    connect(&m_classView->watcher(), &ClassSettingsWatcher::fileChanged, this,
            [this] { handle([this] { rosterChanged(); }); });
    m_classView->start();
}

void ServerWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    CentreOnScreen(this);
    // The first showing activates the window. Apply the large display setting once the
    // window is up, so that a large display it shows opens above this window.
    QTimer::singleShot(0, this, [this] {
        m_activeForm = this;
        handle([this] { applyLargeDisplaySetting(); });
    });
}

bool ServerWindow::event(QEvent *event)
{
    // The setting is applied again when the focus comes from the large display, not when it
    // comes back from another program or from one of our dialogs.
    if (event->type() == QEvent::WindowActivate && m_shown) {
        const bool fromLargeDisplay = m_largeDisplay && m_activeForm == m_largeDisplay.data();
        m_activeForm = this;
        if (fromLargeDisplay)
            handle([this] { applyLargeDisplaySetting(); });
    }
    return QMainWindow::event(event);
}

void ServerWindow::applyLargeDisplaySetting()
{
    m_largeDisplaySwitch->setChecked(m_state.largeDisplayAtStart);
}

void ServerWindow::onStartTimer()
{
    // Stopped first: the import question below runs an event loop, and a second tick
    // must not come through it.
    m_startTimer->stop();
    if (m_startPending) {
        // Cleared even when the import fails: the offer is made once.
        struct ClearPending
        {
            bool &pending;
            ~ClearPending() { pending = false; }
        } clearPending {m_startPending};
        offerPageImport();
        if (m_largeDisplaySwitch->isChecked() && m_largeDisplay)
            m_largeDisplay->showInFront();
    }
}

void ServerWindow::quit()
{
    close();
}

bool ServerWindow::closeAllowed()
{
    bool canClose = true;
    bool completed = false;
    handle([&] {
        queryClose(canClose);
        completed = true;
    });
    // A close query that failed keeps the program running.
    return completed && canClose;
}

void ServerWindow::closeEvent(QCloseEvent *event)
{
    // Once the program is ending without asking, nothing asks any more.
    if (!m_ended && !closeAllowed()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_options.quitOnClose && !m_ended) {
        m_closeAccepted = true;
        QCoreApplication::quit();
    }
}

void ServerWindow::onCommitDataRequest(QSessionManager &manager)
{
    // The desktop session is ending: the same questions as for the close box, when the
    // session manager lets us ask at all.
    const bool interaction = manager.allowsInteraction();
    // cancel() before anything else: release() ends the interaction at once and tells the
    // session manager that we do not object, and a later cancel() no longer reaches it.
    if (commitSessionData(interaction) == SessionEnd::Cancel)
        manager.cancel();
    else if (interaction)
        manager.release();
}

ServerWindow::SessionEnd ServerWindow::commitSessionData(bool interactionAllowed)
{
    if (interactionAllowed) {
        if (!closeAllowed())
            return SessionEnd::Cancel;
    } else {
        saveUnattended();
    }
    // The session's end itself asks nothing again, unless something changes meanwhile.
    m_sessionAnsweredAt = m_changes;
    return SessionEnd::Continue;
}

void ServerWindow::onOutsideQuit()
{
    // What the pupil answered to the session's questions still holds: nothing more to do.
    if (m_sessionAnsweredAt == m_changes) {
        m_ended = true;
        if (m_options.quitOnClose)
            QCoreApplication::exit(0);
        return;
    }
    endUnattended();
}

void ServerWindow::endUnattended()
{
    if (m_ended)
        return;
    if (m_copying > 0) {
        // A copy is under way (its progress lets events run): the end follows it.
        m_endWaitsForCopy = true;
        return;
    }
    saveUnattended();
    m_ended = true;
    // exit, not quit: quit would close the windows, and closing asks.
    if (m_options.quitOnClose)
        QCoreApplication::exit(0);
}

void ServerWindow::shutDown()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_startTimer->stop();
    // Closes every client connection without running a handler for it.
    m_service.socket().close();
}

// ---- Window handlers ------------------------------------------------------------------

void ServerWindow::updateCaption()
{
    // Format "WWW-Server %-98s 18.02.02/Hx.": padded to 98 characters, never cut.
    const QString name = fromCp1252(m_pageFile);
    setWindowTitle(QStringLiteral("WWW-Server ") + name.leftJustified(98, QLatin1Char(' '))
                   + QStringLiteral(" 18.02.02/Hx."));
}

bool ServerWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_requestLogView->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::RightButton) {
            handle([this, button] { onRequestLogPressed(button); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void ServerWindow::onRequestLogPressed(Qt::MouseButton button)
{
    if (button != Qt::RightButton)
        return;
    if (ConfirmQuestion(this, QStringLiteral("Anzeige der Anfragen löschen ?"), false)
        == Answer::Yes) {
        m_log.clear();
    }
}

void ServerWindow::setPageFile(const QByteArray &path)
{
    m_pageFile = path;
    updateCaption();
    updatePageAddress();
}

void ServerWindow::markSettingsChanged()
{
    // Not compared with what was saved: typing the old text back leaves the mark.
    m_settingsChanged = true;
    noteChange();
}

void ServerWindow::onServerNameEdited()
{
    markSettingsChanged();
    rememberEarlierName();
    updatePageAddress();
}

QString ServerWindow::pageAddressText() const
{
    return m_pageAddressText;
}

void ServerWindow::updatePageAddress()
{
    m_noticeTimer->stop();
    EditorLineInputs inputs;
    inputs.webRoot = m_state.webRoot;
    inputs.ownAddress = m_state.localAddress;
    inputs.typedName = toCp1252(m_serverName->text());
    inputs.savedName = m_savedName;
    inputs.pageFile = m_pageFile;
    inputs.earlierName = m_earlierName;
    inputs.roster = m_roster;
    const EditorLineFacts facts = GatherEditorLineFacts(inputs);
    const EditorLine line = ComposeEditorLine(facts);
    m_moveOffer = facts.move;
    // Green where classmates find the page, dark orange where they do not or the name is
    // amiss.
    QColor colour = palette().color(QPalette::WindowText);
    if (line.tone == EditorLine::Tone::Good)
        colour = QColor(0x1b, 0x5e, 0x20);
    else if (line.tone == EditorLine::Tone::Warning)
        colour = QColor(0xa3, 0x3a, 0x00);
    showLine(line.text, colour, m_moveOffer ? MoveOfferText(*m_moveOffer) : QString());
}

void ServerWindow::showLine(const QString &text, const QColor &colour, const QString &linkText)
{
    QPalette pal = m_pageAddress->palette();
    pal.setColor(QPalette::WindowText, colour);
    m_pageAddress->setPalette(pal);
    QString html = text.toHtmlEscaped();
    m_pageAddressText = text;
    if (!linkText.isEmpty()) {
        html += QStringLiteral(" <a href=\"move\">") + linkText.toHtmlEscaped()
                + QStringLiteral("</a>");
        m_pageAddressText += QLatin1Char(' ') + linkText;
    }
    // In the Tab chain only while it offers something to do.
    m_pageAddress->setFocusPolicy(linkText.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    m_pageAddress->setText(html);
}

void ServerWindow::showNotice(const QString &text)
{
    // Shown in the address line for a few seconds; the status bar keeps its panels.
    showLine(text, QColor(0x0d, 0x47, 0xa1));
    m_noticeTimer->start();
}

void ServerWindow::onLargeDisplaySwitched()
{
    if (!m_largeDisplay)
        return;
    m_largeDisplay->setAddressText(m_state.localAddress);
    m_largeDisplay->setDomainText(toCp1252(m_serverName->text()));
    if (!m_largeDisplaySwitch->isChecked()) {
        m_largeDisplay->hide();
    } else if (!m_largeDisplay->isVisible()) {
        // A hidden window that appears takes the focus; a visible one stays where it is.
        m_largeDisplay->showInFront();
    }
}

void ServerWindow::onLargeDisplayClosed()
{
    const bool wasActive = m_largeDisplay && m_activeForm == m_largeDisplay.data();
    if (m_largeDisplay)
        m_largeDisplay->hide();
    // Hiding the active large display hands the focus to this window, which applies the
    // large display setting now, before the switch is turned off: with the large display
    // off at start that turns the switch off itself, and the step below then runs nothing.
    // Done here rather than left to the window system, which reports the activation late
    // or (without a window manager) not at all.
    if (wasActive)
        focusPassedFromLargeDisplay();
    setLargeDisplayChecked(false);
    show();
    raise();
    activateWindow();
}

// The page editor, the page import and export, saving the configuration and the close
// query are in ServerWindowPages.cpp.

// ---- What the request service reads and reports ---------------------------------------

QByteArray ServerWindow::serverName() const
{
    return toCp1252(m_serverName->text());
}

bool ServerWindow::largeDisplayOn() const
{
    return m_largeDisplaySwitch->isChecked();
}

int ServerWindow::displayDelayMs() const
{
    // The field's text, not its last valid value: a text that is no whole number (a lone
    // minus sign while typing) reads as 0.
    bool ok = false;
    const int value = m_delay->cleanText().toInt(&ok);
    return ok ? value : 0;
}

void ServerWindow::reportError(const QString &message)
{
    ShowErrorReport(this, message);
}

void ServerWindow::showConnectionError(const QString &message)
{
    ShowMessage(this, message);
}

} // namespace www
