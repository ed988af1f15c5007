// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "shell/TForm2.h"

#include "settings/LocalAddress.h"
#include "settings/ServerConfig.h"
#include "shell/Dialogs.h"
#include "shell/FormParts.h"
#include "shell/RequestLogView.h"
#include "shell/TIPSelect.h"
#include "shell/Twwwgross.h"
#include "text/Cp1252.h"
#include "text/Failure.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHash>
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
#include <QTimer>

#include <limits>

TForm2::TForm2(Options options, QWidget *parent)
    : QMainWindow(parent)
    , m_options(std::move(options))
    , m_service(m_state, m_display, *this, *this)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Form2"));
    // System menu, minimise and close; no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    // "MS Sans Serif" at a character height of 11 pixels.
    setFont(www::DesignFont(QStringLiteral("MS Sans Serif"), 11));

    buildMenu();
    buildControls();
    connectCore();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, [this] { handle([this] { Timer1Timer(); }); });

    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &TForm2::onCommitDataRequest,
                Qt::DirectConnection);
    }

    // The client area is 632 x 402 below the menu bar; the layout keeps it so.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    layout()->activate();

    handle([this] { FormCreate(); });
}

TForm2::~TForm2()
{
    FormDestroy();
}

void TForm2::handle(const std::function<void()> &handler)
{
    www::RunHandler(this, handler);
}

void TForm2::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Menus use the desktop's menu font, not the form's.
    bar->setFont(QApplication::font(bar));
    Datei = bar->addMenu(QStringLiteral("&Datei"));
    Datei->setObjectName(QStringLiteral("Datei"));
    Datei->setFont(QApplication::font(Datei));

    auto item = [this](const char *name, const QString &caption, void (TForm2::*handler)()) {
        QAction *action = Datei->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this,
                [this, handler] { handle([this, handler] { (this->*handler)(); }); });
        return action;
    };
    auto separator = [this](const char *name) {
        QAction *action = Datei->addSeparator();
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    Neu2 = item("Neu2", QStringLiteral("&Neu"), &TForm2::Neu2Click);
    ffnen1 = item("ffnen1", QStringLiteral("Ö&ffnen ..."), &TForm2::ffnen1Click);
    Speichern1 = item("Speichern1", QStringLiteral("&Speichern"), &TForm2::Speichern1Click);
    Speichernunter1 = item("Speichernunter1", QStringLiteral("Speichern &unter ..."),
                           &TForm2::Speichernunter1Click);
    N2 = separator("N2");
    Konfigurationspeichern1 =
        item("Konfigurationspeichern1", QStringLiteral("&Konfiguration speichern"),
             &TForm2::Konfigurationspeichern1Click);
    N1 = separator("N1");
    Beenden1 = item("Beenden1", QStringLiteral("&Beenden"), &TForm2::Beenden1Click);
}

void TForm2::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(632, 383);
    setCentralWidget(client);

    Panel6 = www::MakePanel(client, "Panel6", QRect(8, 0, 321, 377));
    Label5 = www::MakeLabel(Panel6, "Label5", {24, 16}, QStringLiteral("Texteditor für Webseiten"));
    MeWWW = new QPlainTextEdit(Panel6);
    MeWWW->setObjectName(QStringLiteral("MeWWW"));
    MeWWW->setGeometry(24, 32, 273, 241);
    MeWWW->setPlainText(QStringLiteral("Memo3"));
    MeWWW->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MeWWW->setWordWrapMode(QTextOption::WordWrap);
    MeWWW->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MeWWW->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next field, as in a memo that does not want tabs.
    MeWWW->setTabChangesFocus(true);
    Label2 = www::MakeLabel(Panel6, "Label2", {24, 280}, QStringLiteral("Servername"));
    EdServer = new QLineEdit(Panel6);
    EdServer->setObjectName(QStringLiteral("EdServer"));
    EdServer->setGeometry(24, 296, 169, 21);
    Label3 = www::MakeLabel(Panel6, "Label3", {24, 325}, QStringLiteral("Platz"));
    edPlatz = new QLineEdit(Panel6);
    edPlatz->setObjectName(QStringLiteral("edPlatz"));
    edPlatz->setGeometry(24, 341, 121, 21);
    edPlatz->setText(QStringLiteral("edPlatz"));
    {
        // clMenu: the background of the desktop's menus.
        QPalette pal = edPlatz->palette();
        pal.setColor(QPalette::Base, menuBar()->palette().color(QPalette::Window));
        edPlatz->setPalette(pal);
    }

    Panel7 = www::MakePanel(client, "Panel7", QRect(335, 0, 282, 377));
    Label6 = www::MakeLabel(Panel7, "Label6", {24, 16}, QStringLiteral("Client   Anfrage"));
    ListBox1 = new RequestLogView(&m_log, Panel7);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(24, 32, 233, 241);
    ListBox1->viewport()->installEventFilter(this);

    Panel1 = www::MakePanel(Panel7, "Panel1", QRect(24, 288, 233, 57));
    Label1 = www::MakeLabel(Panel1, "Label1", {16, 8}, QStringLiteral("Verzögerung (ms)"));
    cbGross = new QCheckBox(QStringLiteral("Großanzeige"), Panel1);
    cbGross->setObjectName(QStringLiteral("cbGross"));
    cbGross->setGeometry(136, 24, 81, 17);
    // The width of 81 pixels was made for a narrower face; never cut the caption.
    cbGross->resize(qMax(81, cbGross->sizeHint().width()), 17);
    spDelay = new QSpinBox(Panel1);
    spDelay->setObjectName(QStringLiteral("spDelay"));
    spDelay->setGeometry(16, 24, 89, 22);
    // No bounds of its own: any 32-bit value, negative ones too, can be typed.
    spDelay->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    spDelay->setSingleStep(1);
    spDelay->setValue(0);
    spDelay->setToolTip(QStringLiteral("nur wirksam bei Großanzeige"));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(19);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusBar1Panel0"));
    StatusPanel0->setFixedWidth(120);
    StatusPanel0->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusPanel0->setTextFormat(Qt::PlainText);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusBar1Panel1"));
    StatusPanel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusPanel1->setTextFormat(Qt::PlainText);
    StatusPanel1->setMinimumWidth(1);
    StatusBar1->addWidget(StatusPanel0, 0);
    StatusBar1->addWidget(StatusPanel1, 1);
    setStatusBar(StatusBar1);

    QWidget::setTabOrder(MeWWW, EdServer);
    QWidget::setTabOrder(EdServer, edPlatz);
    QWidget::setTabOrder(edPlatz, ListBox1);
    QWidget::setTabOrder(ListBox1, cbGross);
    QWidget::setTabOrder(cbGross, spDelay);
    MeWWW->setFocus();

    connect(EdServer, &QLineEdit::textChanged, this,
            [this] { handle([this] { EdServerChange(); }); });
    connect(edPlatz, &QLineEdit::textChanged, this,
            [this] { handle([this] { edPlatzChange(); }); });
    // toggled, not clicked: a change of the checked state made by the program runs the
    // handler too, and setting the state it already has runs nothing.
    connect(cbGross, &QCheckBox::toggled, this, [this] { handle([this] { cbGrossClick(); }); });
}

void TForm2::connectCore()
{
    connect(&m_service, &www::RequestService::logLine, &m_log, &www::RequestLog::append);
    // The newest line is selected and brought into view after each append.
    connect(&m_log, &www::RequestLog::lineAppended, ListBox1, &RequestLogView::selectLastRow);
    connect(&m_display, &www::DisplayState::statusTextChanged, this,
            [this](const QByteArray &text) { StatusPanel1->setText(www::fromCp1252(text)); });
    connect(&m_display, &www::DisplayState::beeped, this, [] { QApplication::beep(); });
    StatusPanel1->setText(www::fromCp1252(m_display.statusText()));
}

void TForm2::setLargeDisplay(Twwwgross *display)
{
    m_wwwgross = display;
}

QString TForm2::panelText(int panel) const
{
    return panel == 0 ? StatusPanel0->text() : StatusPanel1->text();
}

void TForm2::setLargeDisplayChecked(bool checked)
{
    cbGross->setChecked(checked);
}

void TForm2::noteActiveForm(QWidget *form)
{
    m_activeForm = form;
}

void TForm2::focusPassedFromLargeDisplay()
{
    m_activeForm = this;
    handle([this] { FormActivate(); });
}

// ---- Start-up and shutdown ------------------------------------------------------------

void TForm2::FormCreate()
{
    // 1. The machine's address: the first argument, or discovery with a choice.
    m_state.LocalAddress =
        www::DetermineLocalAddress(m_options.args, [this](const QByteArray &list) {
            return m_options.selectAddress ? m_options.selectAddress(this, list)
                                           : SelectLocalAddress(this, list);
        });
    // 2. to 4. The configuration directory, the server settings file in it, and the
    // settings. Filling the two fields runs their change handlers (step 12 clears the flag
    // they set).
    const www::ServerStartup startup =
        www::ReadServerConfig(m_options.programDir, m_state.LocalAddress);
    static_cast<www::ServerConfig &>(m_state) = startup.config;
    EdServer->setText(www::fromCp1252(startup.domain));
    edPlatz->setText(www::fromCp1252(startup.platz));
    spDelay->setValue(startup.delay);
    // 5.
    StatusPanel0->setText(
        www::fromCp1252(m_state.LocalAddress + ':' + QByteArray::number(m_state.Port)));
    // 6., 7. Listen; a port in use ends the sequence here.
    m_service.socket().setPort(m_state.Port);
    QString error;
    if (!m_service.socket().open(&error))
        throw www::UserError(error);
    // 8. to 13.
    m_display.setStatusText(QByteArrayLiteral("Listening..."));
    MeWWW->clear();
    m_state.PageFileName.clear();
    UpdateCaption();
    SettingsChanged = false;
    m_pages.PagesSaved = false;
    m_state.StartPending = true;
    Timer1->start();
}

void TForm2::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    www::CentreOnScreen(this);
    // The first showing activates the window. Run FormActivate once the window is up, so
    // that a large display it shows opens above the main window.
    QTimer::singleShot(0, this, [this] {
        m_activeForm = this;
        handle([this] { FormActivate(); });
    });
}

bool TForm2::event(QEvent *event)
{
    // FormActivate follows our own forms only: it runs when the focus comes from the large
    // display, not when it comes back from another program or from one of our dialogs.
    if (event->type() == QEvent::WindowActivate && m_shown) {
        const bool fromLargeDisplay = m_wwwgross && m_activeForm == m_wwwgross.data();
        m_activeForm = this;
        if (fromLargeDisplay)
            handle([this] { FormActivate(); });
    }
    return QMainWindow::event(event);
}

void TForm2::FormActivate()
{
    cbGross->setChecked(m_state.LargeDisplayAtStart);
}

void TForm2::Timer1Timer()
{
    // Stopped first: the import question below runs an event loop, and a second tick
    // must not come through it.
    Timer1->stop();
    if (m_state.StartPending) {
        // StartPending is cleared even when the import fails: the offer is made once.
        struct ClearPending
        {
            www::ServerState &state;
            ~ClearPending() { state.StartPending = false; }
        } clearPending {m_state};
        ImportPages();
        if (cbGross->isChecked() && m_wwwgross)
            m_wwwgross->showInFront();
    }
}

void TForm2::Beenden1Click()
{
    close();
}

bool TForm2::closeAllowed()
{
    bool canClose = true;
    bool completed = false;
    handle([&] {
        FormCloseQuery(canClose);
        completed = true;
    });
    // A close query that failed keeps the program running.
    return completed && canClose;
}

void TForm2::closeEvent(QCloseEvent *event)
{
    if (!closeAllowed()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_options.quitOnClose)
        QCoreApplication::quit();
}

void TForm2::onCommitDataRequest(QSessionManager &manager)
{
    // The desktop session is ending: the same question as for the close box, when the
    // session manager lets us ask at all.
    if (!manager.allowsInteraction())
        return;
    // cancel() before anything else: release() ends the interaction at once and tells the
    // session manager that we do not object, and a later cancel() no longer reaches it.
    if (!closeAllowed())
        manager.cancel();
    else
        manager.release();
}

void TForm2::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    Timer1->stop();
    // Closes every client connection without running a handler for it.
    m_service.socket().close();
}

// ---- Window handlers ------------------------------------------------------------------

void TForm2::UpdateCaption()
{
    // Format "WWW-Server %-98s 18.02.02/Hx.": padded to 98 characters, never cut.
    const QString name = www::fromCp1252(m_state.PageFileName);
    setWindowTitle(QStringLiteral("WWW-Server ") + name.leftJustified(98, QLatin1Char(' '))
                   + QStringLiteral(" 18.02.02/Hx."));
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListBox1->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::RightButton) {
            handle([this, button] { ListBox1MouseDown(button); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm2::ListBox1MouseDown(Qt::MouseButton Button)
{
    if (Button != Qt::RightButton)
        return;
    if (www::ConfirmQuestion(this, QStringLiteral("Anzeige der Anfragen löschen ?"), false)
        == www::Answer::Yes) {
        m_log.clear();
    }
}

void TForm2::EdServerChange()
{
    SettingsChanged = true;
}

void TForm2::edPlatzChange()
{
    SettingsChanged = true;
}

void TForm2::cbGrossClick()
{
    if (!m_wwwgross)
        return;
    m_wwwgross->setAddressText(m_state.LocalAddress);
    m_wwwgross->setDomainText(www::toCp1252(EdServer->text()));
    if (!cbGross->isChecked()) {
        m_wwwgross->hide();
    } else if (!m_wwwgross->isVisible()) {
        // A hidden window that appears takes the focus; a visible one stays where it is.
        m_wwwgross->showInFront();
    }
}

// The page editor, ImportPages, ExportPages, "&Konfiguration speichern" and FormCloseQuery
// are in TForm2PageStore.cpp.

// ---- What the request service reads and reports ---------------------------------------

QByteArray TForm2::serverName() const
{
    return www::toCp1252(EdServer->text());
}

bool TForm2::largeDisplayOn() const
{
    return cbGross->isChecked();
}

int TForm2::displayDelayMs() const
{
    // The field's text, not its last valid value: a text that is no whole number (a lone
    // minus sign while typing) reads as 0.
    bool ok = false;
    const int value = spDelay->cleanText().toInt(&ok);
    return ok ? value : 0;
}

void TForm2::reportError(const QString &message)
{
    www::ShowErrorReport(this, message);
}

void TForm2::showConnectionError(const QString &message)
{
    www::ShowMessage(this, message);
}
