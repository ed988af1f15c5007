// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "browser/BrowserWindow.h"

#include "browser/PageView.h"
#include "browser/ProtocolView.h"
#include "browser/ReportHtml.h"
#include "classroom/ClassSettings.h"
#include "client/LinkFinder.h"
#include "client/Target.h"
#include "settings/IniFile.h"
#include "text/Cp1252.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QDockWidget>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStringListModel>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace www {

namespace {

// The most addresses kept for the completer. The limit applies both when the list is read back
// from the preferences and when rememberAddress adds one, and the oldest entries drop off the end.
constexpr int AddressHistorySize = 50;
// Refresh period of the protocol panel. Its timer runs only while a request runs and the panel is
// shown.
constexpr int ProtocolRefreshMs = 250;
constexpr int ServerListRefreshMs = 2000;

// Targets, names and addresses are held as CP1252 bytes. Every one shown in a widget passes
// through here, and toCp1252 is the way back.
QString text(const QByteArray &bytes)
{
    return fromCp1252(bytes);
}

} // namespace

// The steps depend on each other. The actions must exist before buildWidgets puts them into the
// tool bar and the find bar, and the docks built there must exist before buildMenus adds their
// toggles. Preferences are restored only after all widgets exist, since restoreState finds the
// docks and the tool bar by object name. After a refresh the server list is forced once, so it is
// filled even when its own refresh sees no change.
BrowserWindow::BrowserWindow(const Options &options, QWidget *parent)
    : QMainWindow(parent)
    , m_options(options)
    , m_names(options.iniPath)
{
    setObjectName(QStringLiteral("BrowserWindow"));
    setWindowTitle(QStringLiteral("WWW-Browser"));
    // With no preferences file given, the platform's native store for this organization and
    // program is used; otherwise an INI file at the given path.
    if (m_options.preferencesFile.isEmpty())
        m_preferences = std::make_unique<QSettings>(QStringLiteral("www-server"),
                                                    QStringLiteral("www-browser"));
    else
        m_preferences = std::make_unique<QSettings>(m_options.preferencesFile, QSettings::IniFormat);

    buildActions();
    buildWidgets();
    buildMenus();

    // Each change of the request's state, and its end, updates the buttons, the progress line and
    // the protocol.
    connect(&m_request, &PageRequest::stateChanged, this, &BrowserWindow::requestStateChanged);
    connect(&m_request, &PageRequest::finished, this, &BrowserWindow::requestFinished);
    // This timer updates the seconds waited in the status line; updateProgress starts and stops it
    // together with the request.
    m_progressTimer.setInterval(200);
    connect(&m_progressTimer, &QTimer::timeout, this, &BrowserWindow::updateProgress);
    m_protocolTimer.setInterval(ProtocolRefreshMs);
    connect(&m_protocolTimer, &QTimer::timeout, this, &BrowserWindow::updateProtocol);
    m_serversTimer.setInterval(ServerListRefreshMs);
    connect(&m_serversTimer, &QTimer::timeout, this, [this] { updateServerList(); });

    restorePreferences();
    // What the listener hears goes to the class view, and a change in its machines redraws the
    // Online column.
    m_classListener.setView(&m_classView);
    connect(&m_classView, &ClassView::machinesChanged, this, [this] { updateOnline(); });
    m_names.refresh();
    updateServerList(true);
    showWelcome();
    updateActions();
}

BrowserWindow::~BrowserWindow()
{
    // QWidget's destructor hides the panels after this class's members are gone; their
    // visibility signals must not reach the timers any more.
    m_protocolDock->disconnect(this);
    m_serversDock->disconnect(this);
}

// --- Building ---------------------------------------------------------------------------

void BrowserWindow::buildActions()
{
    // Every action is parented to the window and added to it, so its keys work even where it sits
    // in no visible bar. Without a tip, the tool tip is the label minus its & mark, with the first
    // key appended: "&Kopieren" gives "Kopieren" followed by the native text of the copy key in
    // brackets.
    const auto action = [this](const char *name, const QString &label, const QIcon &icon,
                               QList<QKeySequence> keys, const QString &tip) {
        auto *a = new QAction(icon, label, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcuts(keys);
        QString tooltip = tip.isEmpty() ? QString(label).remove(QLatin1Char('&')) : tip;
        if (!keys.isEmpty())
            tooltip += QStringLiteral(" (") + keys.front().toString(QKeySequence::NativeText)
                       + QLatin1Char(')');
        a->setToolTip(tooltip);
        addAction(a);
        return a;
    };
    QStyle *s = style();
    m_back = action("actionBack", QStringLiteral("&Zurück"), s->standardIcon(QStyle::SP_ArrowBack),
                    {QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back)},
                    QStringLiteral("Zur vorigen Seite"));
    m_forward = action("actionForward", QStringLiteral("&Vor"),
                       s->standardIcon(QStyle::SP_ArrowForward),
                       {QKeySequence(Qt::ALT | Qt::Key_Right), QKeySequence(Qt::Key_Forward)},
                       QStringLiteral("Zur nächsten Seite"));
    m_reload = action("actionReload", QStringLiteral("&Neu laden"),
                      s->standardIcon(QStyle::SP_BrowserReload),
                      {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)},
                      QStringLiteral("Die Seite noch einmal vom Server holen"));
    m_stop = action("actionStop", QStringLiteral("&Stopp"), s->standardIcon(QStyle::SP_BrowserStop),
                    {QKeySequence(Qt::Key_Escape)},
                    QStringLiteral("Nicht länger auf die Antwort warten"));
    // This action has no key of its own; Enter in the address line triggers it through
    // returnPressed.
    m_go = action("actionGo", QStringLiteral("Ö&ffnen"), s->standardIcon(QStyle::SP_CommandLink), {},
                  QStringLiteral("Die Adresse öffnen (Eingabetaste)"));
    m_focusAddress =
        action("actionFocusAddress", QStringLiteral("&Adresse eingeben"), QIcon(),
               {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::Key_F6),
                QKeySequence(Qt::ALT | Qt::Key_D)},
               QString());
    m_copy = action("actionCopy", QStringLiteral("&Kopieren"), QIcon(), {QKeySequence::Copy},
                    QString());
    m_selectAll = action("actionSelectAll", QStringLiteral("&Alles markieren"), QIcon(),
                         {QKeySequence::SelectAll}, QString());
    m_find = action("actionFind", QStringLiteral("&Suchen …"), QIcon(), {QKeySequence::Find},
                    QStringLiteral("In der Seite suchen"));
    m_findNext = action("actionFindNext", QStringLiteral("&Weitersuchen"), QIcon(),
                        {QKeySequence::FindNext}, QString());
    m_findPrevious = action("actionFindPrevious", QStringLiteral("&Rückwärts suchen"), QIcon(),
                            {QKeySequence::FindPrevious}, QString());
    m_quit = action("actionQuit", QStringLiteral("&Beenden"), QIcon(), {QKeySequence(Qt::CTRL | Qt::Key_Q)},
                    QString());
    m_about = action("actionAbout", QStringLiteral("&Über WWW-Browser"), QIcon(), {}, QString());

    connect(m_back, &QAction::triggered, this, &BrowserWindow::goBack);
    connect(m_forward, &QAction::triggered, this, &BrowserWindow::goForward);
    connect(m_reload, &QAction::triggered, this, &BrowserWindow::reload);
    connect(m_stop, &QAction::triggered, this, &BrowserWindow::stop);
    // The typed address becomes CP1252 bytes before open, the form in which all targets are kept.
    connect(m_go, &QAction::triggered, this, [this] { open(toCp1252(m_address->text())); });
    connect(m_focusAddress, &QAction::triggered, this, [this] {
        m_address->setFocus(Qt::ShortcutFocusReason);
        m_address->selectAll();
    });
    // Copy and select all act on whichever of the page view and the message view the stack is
    // showing.
    connect(m_copy, &QAction::triggered, this, [this] {
        if (m_stack->currentWidget() == m_page)
            m_page->copy();
        else
            m_message->copy();
    });
    connect(m_selectAll, &QAction::triggered, this, [this] {
        if (m_stack->currentWidget() == m_page)
            m_page->selectAll();
        else
            m_message->selectAll();
    });
    connect(m_find, &QAction::triggered, this, &BrowserWindow::showFindBar);
    connect(m_findNext, &QAction::triggered, this, [this] { find(false); });
    connect(m_findPrevious, &QAction::triggered, this, [this] { find(true); });
    connect(m_quit, &QAction::triggered, this, &QWidget::close);
    connect(m_about, &QAction::triggered, this, [this] {
        QMessageBox::about(
            this, QStringLiteral("Über WWW-Browser"),
            QStringLiteral("<p><b>WWW-Browser</b> %1</p>"
                           "<p>Der Browser für das Klassen-Web: Er fragt die WWW-Server der "
                           "Klasse nach ihren Seiten und zeigt im Protokoll, was dabei über "
                           "das Netz geht.</p>")
                .arg(QCoreApplication::applicationVersion().toHtmlEscaped()));
    });
}

// Builds, from top to bottom, the tool bar, the page area, the two panels and the status line. The
// actions from buildActions must exist already, since the tool bar and the find bar use them.
void BrowserWindow::buildWidgets()
{
    // Address line with the addresses typed before.
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("addressEdit"));
    m_address->setPlaceholderText(QStringLiteral("Servername oder Adresse, z. B. zoo.de/tiere.txt"));
    m_address->setClearButtonEnabled(true);
    m_address->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_address->setMinimumWidth(200);
    m_address->setAccessibleName(QStringLiteral("Adresse"));
    // The window filters the address line's keys so that Esc can restore the address of the page
    // shown; see eventFilter.
    m_address->installEventFilter(this);
    m_addressHistory = new QStringListModel(this);
    m_completer = new QCompleter(m_addressHistory, this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Entries match anywhere in their text: typing "tiere" offers zoo.de/tiere.txt, not only
    // entries that begin with the typed text.
    m_completer->setFilterMode(Qt::MatchContains);
    m_address->setCompleter(m_completer);
    // Enter goes through the Open action, so the key and the button share one path into open.
    connect(m_address, &QLineEdit::returnPressed, m_go, &QAction::trigger);

    auto *bar = addToolBar(QStringLiteral("Navigation"));
    bar->setObjectName(QStringLiteral("navigationBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The arrows, reload and stop are known from every browser: symbols with tool tips,
    // so that the address line and the panels' buttons keep room for their words.
    for (QAction *a : {m_back, m_forward, m_reload, m_stop}) {
        bar->addAction(a);
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    auto *addressLabel = new QLabel(QStringLiteral(" &Adresse: "), this);
    addressLabel->setBuddy(m_address);
    bar->addWidget(addressLabel);
    bar->addWidget(m_address);
    bar->addAction(m_go);

    // The page area: a notice line, the page or a message, the find bar.
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_notice = new QLabel(central);
    m_notice->setObjectName(QStringLiteral("noticeBar"));
    m_notice->setWordWrap(true);
    m_notice->setTextFormat(Qt::RichText);
    m_notice->setStyleSheet(QStringLiteral(
        "QLabel { background: #fff4c2; color: #3d3200; border-bottom: 1px solid #d9c66b;"
        " padding: 6px 10px; }"));
    // The notice line stays hidden until setNotice gives it text.
    m_notice->hide();
    // A notice may name other machines as links (a name that two have).
    m_notice->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Notice links carry a number, as message links do, and open the target stored under that
    // number.
    connect(m_notice, &QLabel::linkActivated, this,
            [this](const QString &link) { messageLinkClicked(QUrl(link)); });
    layout->addWidget(m_notice);

    m_stack = new QStackedWidget(central);
    m_page = new PageView(m_stack);
    m_page->setObjectName(QStringLiteral("pageView"));
    m_page->setAccessibleName(QStringLiteral("Seite"));
    m_message = new QTextBrowser(m_stack);
    m_message->setObjectName(QStringLiteral("messageView"));
    // The text browser follows no link by itself. anchorClicked hands each link to
    // messageLinkClicked, which opens the target stored under the link's number.
    m_message->setOpenLinks(false);
    m_message->setAccessibleName(QStringLiteral("Meldung"));
    m_message->document()->setDocumentMargin(18);
    m_stack->addWidget(m_page);
    m_stack->addWidget(m_message);
    layout->addWidget(m_stack, 1);
    connect(m_page, &PageView::linkActivated, this, &BrowserWindow::open);
    connect(m_page, &PageView::linkHovered, this, [this](const QByteArray &target) {
        if (target.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(text(target));
    });
    connect(m_message, &QTextBrowser::anchorClicked, this, &BrowserWindow::messageLinkClicked);
    connect(m_message, &QTextBrowser::highlighted, this,
            [this](const QUrl &url) {
                // The fragment, after its first character, is an index into m_messageTargets. An
                // empty URL, sent when the pointer leaves a link, or an index out of range clears
                // the status line.
                const int index = url.fragment().mid(1).toInt();
                if (url.isEmpty() || index < 0 || index >= m_messageTargets.size())
                    statusBar()->clearMessage();
                else
                    statusBar()->showMessage(text(m_messageTargets[index]));
            });

    m_findBar = new QWidget(central);
    m_findBar->setObjectName(QStringLiteral("findBar"));
    auto *findLayout = new QHBoxLayout(m_findBar);
    findLayout->setContentsMargins(6, 3, 6, 3);
    m_findEdit = new QLineEdit(m_findBar);
    m_findEdit->setObjectName(QStringLiteral("findEdit"));
    m_findEdit->installEventFilter(this);
    auto *findLabel = new QLabel(QStringLiteral("&Suchen:"), m_findBar);
    findLabel->setBuddy(m_findEdit);
    // Each find-bar button triggers the action it stands for, so buttons, keys and menu entries
    // run the same code and show the same tool tip.
    const auto findButton = [this](QAction *a, const QString &label) {
        auto *b = new QToolButton(m_findBar);
        b->setText(label);
        b->setToolTip(a->toolTip());
        connect(b, &QToolButton::clicked, a, &QAction::trigger);
        return b;
    };
    auto *close = new QToolButton(m_findBar);
    close->setObjectName(QStringLiteral("findClose"));
    close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    close->setToolTip(QStringLiteral("Suche schließen (Esc)"));
    connect(close, &QToolButton::clicked, this, &BrowserWindow::hideFindBar);
    m_findStatus = new QLabel(m_findBar);
    m_findStatus->setObjectName(QStringLiteral("findStatus"));
    findLayout->addWidget(findLabel);
    findLayout->addWidget(m_findEdit, 1);
    findLayout->addWidget(findButton(m_findNext, QStringLiteral("Weiter")));
    findLayout->addWidget(findButton(m_findPrevious, QStringLiteral("Zurück")));
    findLayout->addWidget(m_findStatus);
    findLayout->addWidget(close);
    m_findBar->hide();
    layout->addWidget(m_findBar);
    connect(m_findEdit, &QLineEdit::textEdited, this, [this] {
        // Typing searches on from where the current match begins.
        QTextCursor from = m_stack->currentWidget() == m_page ? m_page->textCursor()
                                                              : m_message->textCursor();
        // Collapsing the selection to its start lets the longer text match at the same place. With
        // "ab" found and "c" typed, the search for "abc" begins at the a, not after the b.
        from.setPosition(from.selectionStart());
        if (m_stack->currentWidget() == m_page)
            m_page->setTextCursor(from);
        else
            m_message->setTextCursor(from);
        find(false);
    });
    setCentralWidget(central);

    // Panels.
    m_protocol = new ProtocolView(this);
    m_protocol->setObjectName(QStringLiteral("protocolView"));
    m_protocolDock = addPanel("protocolDock", QStringLiteral("Protokoll"), m_protocol,
                              Qt::BottomDockWidgetArea);
    // The dock's toggle action, renamed and given an icon and F12, serves as the tool bar button,
    // the menu entry and the key.
    QAction *protocolToggle = panelAction(
        m_protocolDock, "actionProtocol", QStringLiteral("&Protokoll"),
        QStyle::SP_FileDialogDetailedView, Qt::Key_F12,
        QStringLiteral("Zeigt, was gesendet und empfangen wurde (F12)"));
    // The protocol is drawn only while it is shown, so showing the panel draws the current record
    // at once.
    connect(m_protocolDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            updateProtocol();
    });

    auto *servers = new QWidget(this);
    auto *serversLayout = new QVBoxLayout(servers);
    serversLayout->setContentsMargins(4, 4, 4, 4);
    m_serversSource = new QLabel(servers);
    m_serversSource->setObjectName(QStringLiteral("serversSource"));
    m_serversSource->setWordWrap(true);
    m_serversSource->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_serverList = new QTreeWidget(servers);
    m_serverList->setObjectName(QStringLiteral("serverList"));
    m_serverList->setRootIsDecorated(false);
    m_serverList->setAllColumnsShowFocus(true);
    // Every row is one line of text: the view need not measure each of a large class.
    m_serverList->setUniformRowHeights(true);
    m_serverList->setHeaderLabels({QStringLiteral("Adresse"), QStringLiteral("Servername"),
                                   QStringLiteral("Platz"), QStringLiteral("Online")});
    // Every column as wide as its widest entry: the panel grows to show them whole.
    m_serverList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_serverList->header()->setStretchLastSection(false);
    m_serverList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_serverList->setToolTip(QStringLiteral("Doppelklick oder Eingabetaste öffnet die Startseite"));
    serversLayout->addWidget(m_serverList, 1);
    serversLayout->addWidget(m_serversSource);
    // Each row stores, in column 0, the target to open; updateServerList sets it.
    connect(m_serverList, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        open(item->data(0, Qt::UserRole).toByteArray());
    });
    m_serversDock = addPanel("serversDock", QStringLiteral("Server der Klasse"), servers,
                             Qt::LeftDockWidgetArea);
    QAction *serversToggle = panelAction(
        m_serversDock, "actionServers", QStringLiteral("Server der &Klasse"),
        QStyle::SP_DriveNetIcon, Qt::Key_F9,
        QStringLiteral("Die Rechner der Klasse aus www.ini (F9)"));
    // The list is polled only while its panel shows. Showing the panel updates the list at once
    // and starts the timer, and hiding it stops the timer.
    connect(m_serversDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            updateServerList();
            m_serversTimer.start();
        } else {
            m_serversTimer.stop();
        }
    });
    bar->addSeparator();
    bar->addAction(serversToggle);
    bar->addAction(protocolToggle);

    // Status line: hovered link on the left; progress and the name lookup on the right.
    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QStringLiteral("busyIndicator"));
    // A range of 0 to 0 turns the bar into a busy indicator with no percentage.
    m_busy->setRange(0, 0);
    m_busy->setMaximumWidth(90);
    m_busy->setMaximumHeight(14);
    m_busy->hide();
    m_progressLabel = new QLabel(this);
    m_progressLabel->setObjectName(QStringLiteral("progressLabel"));
    m_resolutionLabel = new QLabel(this);
    m_resolutionLabel->setObjectName(QStringLiteral("resolutionLabel"));
    m_resolutionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addPermanentWidget(m_progressLabel);
    statusBar()->addPermanentWidget(m_busy);
    statusBar()->addPermanentWidget(m_resolutionLabel);

    // Tab moves from the address line through the page, the message, the find field and the server
    // list to the protocol.
    setTabOrder(m_address, m_page);
    setTabOrder(m_page, m_message);
    setTabOrder(m_message, m_findEdit);
    setTabOrder(m_findEdit, m_serverList);
    setTabOrder(m_serverList, m_protocol);
}

// Every panel starts hidden. restoreState in restorePreferences may show it again, finding it by
// the object name set here.
QDockWidget *BrowserWindow::addPanel(const char *name, const QString &title, QWidget *content,
                                     Qt::DockWidgetArea area)
{
    auto *dock = new QDockWidget(title, this);
    dock->setObjectName(QString::fromLatin1(name));
    dock->setWidget(content);
    addDockWidget(area, dock);
    dock->hide();
    return dock;
}

// The dock's own toggle action is reused, so the tool bar button, the menu entry and the key stay
// in step with whether the panel is shown.
QAction *BrowserWindow::panelAction(QDockWidget *dock, const char *name, const QString &text,
                                    QStyle::StandardPixmap icon, Qt::Key key, const QString &tip)
{
    QAction *toggle = dock->toggleViewAction();
    toggle->setObjectName(QString::fromLatin1(name));
    toggle->setText(text);
    toggle->setIcon(style()->standardIcon(icon));
    toggle->setShortcut(QKeySequence(key));
    toggle->setToolTip(tip);
    return toggle;
}

// The menus hold the same action objects as the tool bar and the keys, so they share their enabled
// state. The panel toggles come from the docks built in buildWidgets.
void BrowserWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&Datei"));
    file->addAction(m_quit);
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
    edit->addAction(m_copy);
    edit->addAction(m_selectAll);
    edit->addSeparator();
    edit->addAction(m_find);
    edit->addAction(m_findNext);
    edit->addAction(m_findPrevious);
    QMenu *view = menuBar()->addMenu(QStringLiteral("&Ansicht"));
    view->addAction(m_reload);
    view->addAction(m_stop);
    view->addSeparator();
    view->addAction(m_serversDock->toggleViewAction());
    view->addAction(m_protocolDock->toggleViewAction());
    QMenu *go = menuBar()->addMenu(QStringLiteral("&Gehe zu"));
    go->addAction(m_back);
    go->addAction(m_forward);
    go->addSeparator();
    go->addAction(m_focusAddress);
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    help->addAction(m_about);
}

// Without stored geometry, or when it fails to restore, the window opens at 980 by 700. A stored
// history longer than the limit keeps its first entries, which are the newest, since
// rememberAddress puts new ones in front.
void BrowserWindow::restorePreferences()
{
    if (!restoreGeometry(m_preferences->value(QStringLiteral("window/geometry")).toByteArray()))
        resize(980, 700);
    restoreState(m_preferences->value(QStringLiteral("window/state")).toByteArray());
    QStringList history = m_preferences->value(QStringLiteral("addressHistory")).toStringList();
    if (history.size() > AddressHistorySize)
        history.resize(AddressHistorySize);
    m_addressHistory->setStringList(history);
}

// sync writes the store at once, since this runs from closeEvent.
void BrowserWindow::savePreferences()
{
    m_preferences->setValue(QStringLiteral("window/geometry"), saveGeometry());
    m_preferences->setValue(QStringLiteral("window/state"), saveState());
    m_preferences->setValue(QStringLiteral("addressHistory"), m_addressHistory->stringList());
    m_preferences->sync();
}

// The request is stopped before the window state is saved and the window closes.
void BrowserWindow::closeEvent(QCloseEvent *event)
{
    m_request.stop();
    savePreferences();
    QMainWindow::closeEvent(event);
}

bool BrowserWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Only key events count here. Qt sends ShortcutOverride before the key press, and accepting it
    // below keeps Esc from going to the Stop action's shortcut.
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);

    // Esc in the find bar closes it, and in the address line (while nothing loads) gives
    // back the address of the page shown, as in other browsers; elsewhere it stops.
    const bool escapeHere = key->key() == Qt::Key_Escape
                            && (watched == m_findEdit
                                || (watched == m_address && !m_request.running()));
    if (escapeHere) {
        event->accept(); // an accepted override comes back as a key press
        // The work happens on the key press only, so one Esc acts once even though both events are
        // caught.
        if (type == QEvent::KeyPress) {
            if (watched == m_findEdit) {
                hideFindBar();
            } else {
                m_address->setText(text(m_target));
                m_address->selectAll();
            }
        }
        return true;
    }
    // Enter in the find field searches forward, and Shift+Enter searches backward.
    if (watched == m_findEdit && type == QEvent::KeyPress
        && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        find(key->modifiers() & Qt::ShiftModifier);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- Visits -----------------------------------------------------------------------------

void BrowserWindow::open(const QByteArray &target)
{
    // Opens a new visit, which navigate records in the history and the address list.
    navigate(target, Visit::New);
}

void BrowserWindow::goBack()
{
    // The history moves first, and its new current target is then visited as Back, which navigate
    // does not record again.
    if (m_history.canGoBack())
        navigate(m_history.goBack(), Visit::Back);
}

void BrowserWindow::goForward()
{
    if (m_history.canGoForward())
        navigate(m_history.goForward(), Visit::Forward);
}

void BrowserWindow::reload()
{
    // Reload uses the request part stored in the history, not the address line's text.
    if (!m_history.current().isEmpty())
        navigate(m_history.current(), Visit::Reload);
}

void BrowserWindow::stop()
{
    m_request.stop();
}

quint16 BrowserWindow::port() const
{
    return m_options.port.value_or(m_names.port());
}

void BrowserWindow::navigate(const QByteArray &typed, Visit how)
{
    // A target whose request part is empty is ignored, and whatever was shown stays.
    const TargetParts parts = SplitTarget(typed);
    if (parts.request.isEmpty())
        return;
    // The previous request is let go and the old link targets are dropped before anything new is
    // shown.
    m_request.abandon();
    m_messageTargets.clear();

    // Only a new visit enters the history and the address list. Back and Forward have already
    // moved the history, and Reload leaves it as it is.
    if (how == Visit::New) {
        m_history.visit(parts.request);
        rememberAddress(parts.request);
    }
    m_target = parts.request;
    m_address->setText(text(m_target));
    m_address->setCursorPosition(0);
    setWindowTitle(text(m_target) + QStringLiteral(" – WWW-Browser"));
    statusBar()->clearMessage();

    // The name lookup is timed, in microseconds, for the protocol panel.
    QElapsedTimer lookup;
    lookup.start();
    m_resolution = m_names.resolve(parts.server);
    m_lookupUs = lookup.nsecsElapsed() / 1000;
    updateServerList();

    m_resolutionLabel->setText(ResolutionText(m_resolution));

    // Only a resolved address or name leads to a connection. Any other resolution is reported at
    // once without network traffic, and the protocol then shows the lookup alone.
    m_connects = m_resolution.kind == Resolution::Kind::Address
                 || m_resolution.kind == Resolution::Kind::Name;
    if (!m_connects) {
        showReport(ReportUnresolved(m_resolution, m_names));
        updateActions();
        updateProtocol();
        return;
    }

    // Host and port are kept for the protocol, which still shows them after the request ends.
    m_host = text(m_resolution.address);
    m_port = port();
    m_request.start(m_host, m_port, parts.request, m_options.timeoutMs);
    // What was shown belongs to the visit before: an empty page until the answer comes.
    m_page->clearPage();
    m_stack->setCurrentWidget(m_page);
    setNotice(QString());
    updateActions();
    updateProgress();
    updateProtocol();
}

// An address already in the list moves to the front instead of appearing twice: with b, a listed,
// visiting a gives a, b. The list never grows beyond AddressHistorySize.
void BrowserWindow::rememberAddress(const QByteArray &target)
{
    QStringList list = m_addressHistory->stringList();
    const QString entry = text(target);
    list.removeAll(entry);
    list.prepend(entry);
    if (list.size() > AddressHistorySize)
        list.resize(AddressHistorySize);
    m_addressHistory->setStringList(list);
}

void BrowserWindow::requestStateChanged()
{
    updateActions();
    updateProgress();
    updateProtocol();
}

// The controls follow the ended request first, and then the answer is shown.
void BrowserWindow::requestFinished()
{
    updateActions();
    updateProgress();
    updateProtocol();

    // The report is built from the window's facts about the visit and from what the request
    // recorded. With outcome None, no report replaces what is shown.
    VisitFacts facts;
    facts.target = m_target;
    facts.resolution = m_resolution;
    facts.port = m_port;
    facts.timeoutMs = m_options.timeoutMs;
    facts.outcome = m_request.outcome();
    facts.stateAtEnd = m_request.stateAtEnd();
    facts.errorText = m_request.errorText();
    facts.frame = m_request.frame();
    facts.received = m_request.receivedBytes();
    if (facts.outcome != PageRequest::Outcome::None)
        showReport(ReportVisit(facts));
}

// --- Showing ----------------------------------------------------------------------------

void BrowserWindow::setNotice(const QString &html)
{
    // An empty text hides the notice line.
    m_notice->setText(html);
    m_notice->setVisible(!html.isEmpty());
}

void BrowserWindow::showReport(const VisitReport &report)
{
    // m_messageTargets is refilled by MessageHtml or NoticeHtml with the targets that the links'
    // numbers point to; a page with no notice leaves it empty.
    m_messageTargets.clear();
    // A message replaces the page view and removes the notice line.
    if (report.kind == VisitReport::Kind::Message) {
        m_message->setHtml(MessageHtml(report, &m_messageTargets));
        m_stack->setCurrentWidget(m_message);
        setNotice(QString());
        return;
    }
    QString notice;
    if (report.kind == VisitReport::Kind::PageWithNotice)
        notice = NoticeHtml(report, &m_messageTargets);
    // When showLines returns false, the notice gains a line saying that only the first
    // PageView::MaxBlocks lines are shown, with the number written in German digit grouping.
    if (!m_page->showLines(report.lines, LinkFinder(m_names.serverNames()))) {
        if (!notice.isEmpty())
            notice += QStringLiteral("<br>");
        notice += QStringLiteral("<b>Die Seite hat sehr viele Zeilen:</b> Gezeigt werden die "
                                 "ersten %1.")
                      .arg(QLocale(QLocale::German).toString(PageView::MaxBlocks));
    }
    m_stack->setCurrentWidget(m_page);
    setNotice(notice);
}

void BrowserWindow::messageLinkClicked(const QUrl &url)
{
    // Numbers that do not parse, or that fall outside m_messageTargets, open nothing.
    bool ok = false;
    const int index = url.fragment().mid(1).toInt(&ok);
    if (ok && index >= 0 && index < m_messageTargets.size())
        open(m_messageTargets[index]);
}

void BrowserWindow::showWelcome()
{
    m_names.refresh();
    showReport(WelcomeReport(m_names));
}

// --- Keeping the window up to date ------------------------------------------------------

void BrowserWindow::updateActions()
{
    // Back, Forward and Reload follow the history, and Stop is enabled only while a request runs.
    m_back->setEnabled(m_history.canGoBack());
    m_forward->setEnabled(m_history.canGoForward());
    m_reload->setEnabled(!m_history.current().isEmpty());
    m_stop->setEnabled(m_request.running());
}

// Runs on each state change and every 200 ms while a request runs; the timer starts with the
// request and stops when it is over. Seconds waited are whole and appear from the first full
// second; while receiving, the byte count takes their place.
void BrowserWindow::updateProgress()
{
    const bool running = m_request.running();
    m_busy->setVisible(running);
    if (running && !m_progressTimer.isActive())
        m_progressTimer.start();
    if (!running) {
        m_progressTimer.stop();
        m_progressLabel->clear();
        return;
    }
    const qint64 seconds = m_request.elapsedUs() / 1000000;
    const QString waited =
        seconds > 0 ? QStringLiteral(" %1 s").arg(seconds) : QString();
    switch (m_request.state()) {
    case PageRequest::State::Connecting:
        m_progressLabel->setText(QStringLiteral("Verbinde mit ") + text(m_resolution.address)
                                 + QStringLiteral(" …") + waited);
        break;
    case PageRequest::State::Waiting:
        m_progressLabel->setText(QStringLiteral("Anfrage gesendet, warte auf Antwort …") + waited);
        break;
    case PageRequest::State::Receiving:
        m_progressLabel->setText(QStringLiteral("Empfange … ")
                                 + QLocale(QLocale::German).toString(m_request.receivedTotal())
                                 + QStringLiteral(" Bytes"));
        break;
    default:
        break;
    }
    // While connecting or waiting, the notice names the server and says that Esc stops; once bytes
    // arrive, it is cleared.
    if (m_request.state() != PageRequest::State::Receiving)
        setNotice(QStringLiteral("Warte auf ") + ServerLabel(m_resolution).toHtmlEscaped()
                  + QStringLiteral(" … (Esc hält an)"));
    else
        setNotice(QString());
}

void BrowserWindow::updateProtocol()
{
    // While the panel is hidden, nothing is drawn and the refresh timer stops; showing the panel
    // calls this again.
    if (!m_protocolDock->isVisible()) {
        m_protocolTimer.stop();
        return;
    }
    // The timer runs only while the request runs, and after the end one last call draws the final
    // record.
    if (m_request.running() && !m_protocolTimer.isActive())
        m_protocolTimer.start();
    if (!m_request.running())
        m_protocolTimer.stop();
    // Before any visit, the panel is emptied.
    if (m_target.isEmpty()) {
        m_protocol->clear();
        return;
    }
    ProtocolRecord record;
    record.lookup = m_resolutionLabel->text() + QStringLiteral(" (aus ")
                    + QFile::decodeName(m_names.iniPath()) + QLatin1Char(')');
    record.lookupUs = m_lookupUs;
    record.connects = m_connects;
    record.host = m_host;
    record.port = m_port;
    record.request = &m_request;
    m_protocol->showRecord(record);
}

void BrowserWindow::updateServerList(bool force)
{
    // The list is rebuilt only when refresh reports a change or force is set; the timer calls this
    // every 2 s without force.
    const bool changed = m_names.refresh();
    if (!changed && !force)
        return;
    listenToTheClass();
    m_serverList->clear();
    const QIcon twice = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (const ClassMachine &machine : m_names.machines()) {
        const bool given2 = m_names.nameGivenTwice(machine);
        auto *item = new QTreeWidgetItem(
            m_serverList, {text(machine.address),
                           text(machine.name) + (given2 ? QStringLiteral(" (doppelt)") : QString()),
                           text(machine.platz)});
        // A server is opened by its name; one without a name, or with a name another
        // machine has too, by its address, which the server there answers with its own
        // start page.
        item->setData(0, Qt::UserRole, m_names.targetOf(machine));
        item->setData(1, Qt::UserRole, given2);
        if (given2) {
            // For a name given twice, the tool tip names both the machine the typed name resolves
            // to and this machine's own address.
            const Resolution first = m_names.resolve(machine.name);
            item->setIcon(1, twice);
            item->setForeground(1, QColor(0xa3, 0x3a, 0x00));
            item->setToolTip(1, QStringLiteral("Diesen Namen haben mehrere Rechner. Wer ihn "
                                               "eingibt, kommt zu %1 (dem ersten in www.ini). "
                                               "Ein Doppelklick hier öffnet %2 über die Adresse.")
                                    .arg(text(first.address), text(machine.address)));
        }
    }
    updateOnline();
    fitServerList();
    // The line under the list tells where the names came from, or why there are none.
    const QString file = QFile::decodeName(m_names.iniPath());
    switch (m_names.fileState()) {
    case NameService::FileState::Missing:
        m_serversSource->setText(QStringLiteral("www.ini fehlt: ") + file);
        break;
    case NameService::FileState::Unreadable:
        m_serversSource->setText(QStringLiteral("www.ini nicht lesbar: ") + file);
        break;
    case NameService::FileState::TooLarge:
        m_serversSource->setText(QStringLiteral("www.ini zu groß (mehr als %1 MiB): ")
                                     .arg(IniFile::MaxFileSize / (1024 * 1024))
                                 + file);
        break;
    case NameService::FileState::Read:
        m_serversSource->setText(QStringLiteral("Aus ") + file + QStringLiteral(", Port ")
                                 + QString::number(port()));
        break;
    }
}

// The width is the sum of the visible columns, as ResizeToContents sizes them, plus both frame
// edges, a scroll bar's width and 12. Columns of 100, 120, 60 and 50, a frame of 1 and a scroll
// bar of 16 give 360.
void BrowserWindow::fitServerList()
{
    // The panel as wide as the columns, so that none is cut at its default size.
    int width = 0;
    for (int column = 0; column < m_serverList->columnCount(); ++column) {
        if (!m_serverList->isColumnHidden(column))
            width += m_serverList->header()->sectionSize(column);
    }
    width += 2 * m_serverList->frameWidth()
             + m_serverList->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 12;
    m_serverList->setMinimumWidth(width);
}

void BrowserWindow::listenToTheClass()
{
    // Only listening: the browser never announces anything itself. The class's switch in
    // www.ini says whether there is anything to hear; without it the column stays hidden.
    const ClassSettings settings = ReadClassSettings(m_names.iniPath());
    m_classOn = settings.announce;
    QList<RosterEntry> roster;
    // The roster gives the class view each machine's address, domain and platz.
    for (const ClassMachine &machine : m_names.machines())
        roster.append({machine.address, machine.domain, machine.platz});
    m_classView.setRoster(roster);
    // The socket is reopened only when the class port differs from the one already listened on, so
    // a rebuild with unchanged settings keeps it. A failure shows in the status line for ten
    // seconds.
    if (m_classOn && m_classListener.port() != settings.port) {
        m_classListener.close();
        QString error;
        if (!m_classListener.listen(settings.port, &error))
            statusBar()->showMessage(
                QStringLiteral("Klassenport %1 nicht offen: %2").arg(settings.port).arg(error),
                10000);
    } else if (!m_classOn) {
        m_classListener.close();
    }
    // Column 3 is the Online column.
    m_serverList->setColumnHidden(3, !m_classOn);
}

void BrowserWindow::updateOnline()
{
    // With the class switch off, the Online column is hidden and left alone.
    if (!m_classOn)
        return;
    for (int row = 0; row < m_serverList->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = m_serverList->topLevelItem(row);
        // Rows are matched by the address in column 0, turned back into CP1252 bytes.
        const bool online = m_classView.isOnline(toCp1252(item->text(0)));
        item->setText(3, online ? QStringLiteral("● ja") : QStringLiteral("– nein"));
        item->setForeground(3, online ? QColor(0x1b, 0x5e, 0x20) : QColor(0x75, 0x75, 0x75));
        item->setToolTip(3, online ? QStringLiteral("Der Server dort meldet sich.")
                                   : QStringLiteral("Von dort kam in den letzten Sekunden keine "
                                                    "Meldung: Läuft der WWW-Server dort?"));
    }
}

// --- Find in page -----------------------------------------------------------------------

void BrowserWindow::showFindBar()
{
    // Focus and a full selection let a new search text replace the old one at once.
    m_findBar->show();
    m_findEdit->setFocus(Qt::ShortcutFocusReason);
    m_findEdit->selectAll();
}

void BrowserWindow::hideFindBar()
{
    // Focus returns to whichever view the stack shows, so the keys keep working there.
    m_findBar->hide();
    m_findStatus->clear();
    m_stack->currentWidget()->setFocus(Qt::OtherFocusReason);
}

void BrowserWindow::find(bool backward)
{
    // With the bar hidden, the first find only opens it.
    if (!m_findBar->isVisible()) {
        showFindBar();
        return;
    }
    const QString wanted = m_findEdit->text();
    m_findStatus->clear();
    // An empty search text finds nothing and leaves the status empty.
    if (wanted.isEmpty())
        return;
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    const bool onPage = m_stack->currentWidget() == m_page;
    const auto search = [&] { return onPage ? m_page->find(wanted, flags) : m_message->find(wanted, flags); };
    if (search())
        return;
    // Go round once, from the other end.
    QTextCursor cursor = onPage ? m_page->textCursor() : m_message->textCursor();
    // The cursor from before the wrap is kept, so a search that fails both ways leaves the
    // selection where it was.
    const QTextCursor before = cursor;
    // Wrapping starts from the beginning when going forward and from the end when going backward.
    cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    if (onPage)
        m_page->setTextCursor(cursor);
    else
        m_message->setTextCursor(cursor);
    if (search()) {
        m_findStatus->setText(backward ? QStringLiteral("vom Ende her weitergesucht")
                                       : QStringLiteral("vom Anfang her weitergesucht"));
        return;
    }
    if (onPage)
        m_page->setTextCursor(before);
    else
        m_message->setTextCursor(before);
    m_findStatus->setText(QStringLiteral("nicht gefunden"));
}

} // namespace www
