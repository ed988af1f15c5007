// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "teacher/TeacherWindow.h"

#include "classroom/LessonArchive.h"
#include "settings/IniFile.h"
#include "teacher/ClassMap.h"
#include "teacher/ClassPicture.h"
#include "teacher/NewLessonDialog.h"
#include "text/Cp1252.h"
#include "text/Failure.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace www {

namespace {

// Used both as the window's title and as the title of the error boxes.
const QString kTitle = QStringLiteral("WWW-Klasse");
// The preferences key under which projector mode is kept from one run to the next.
const QString kProjectorKey = QStringLiteral("ClassWindow/projector");

// Columns of the list of requests.
enum Column { TimeColumn, ClientColumn, ServerColumn, TargetColumn, OutcomeColumn, ColumnCount };

// The default error report of the suite: the program's title, an error icon, the text
// with its full stop, one OK button.
void showError(QWidget *parent, const QString &message)
{
    // The QPointer becomes null if the box is destroyed while exec() runs its event loop, and
    // deleting a null pointer does nothing.
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Critical, kTitle,
                                                ErrorReportText(message), QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("ErrorReport"));
    box->setTextFormat(Qt::PlainText);
    box->exec();
    delete box.data();
}

// A framed panel filled with the given colour; its text is set to black whatever the desktop
// theme, so that it stays readable on the light colours below.
QFrame *makeBar(QWidget *parent, const char *name, const QColor &colour)
{
    auto *bar = new QFrame(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::WindowText, Qt::black);
    bar->setPalette(pal);
    return bar;
}

const QColor kSwitchBarColour(0xFF, 0xF0, 0xA8);
const QColor kNoticeColour(0xDD, 0xEB, 0xFF);
const QColor kErrorColour(0xFB, 0xD5, 0xD5);

} // namespace

TeacherWindow::TeacherWindow(const Options &options, QWidget *parent)
    : QMainWindow(parent)
    , m_options(options)
    , m_watcher(options.configDir + "www.ini")
{
    setObjectName(QStringLiteral("teacherWindow"));
    setWindowTitle(kTitle);
    // With no preferences file given, the platform's own store for organisation "www-server" and
    // application "www-class" is used; otherwise an INI file at that path.
    if (m_options.preferencesFile.isEmpty())
        m_preferences =
            std::make_unique<QSettings>(QStringLiteral("www-server"), QStringLiteral("www-class"));
    else
        m_preferences =
            std::make_unique<QSettings>(m_options.preferencesFile, QSettings::IniFormat);
    // A clock given in the options replaces the system clock for the view here and for the map
    // further down.
    if (m_options.clock)
        m_view.setClock(*m_options.clock);
    // The listener hands what it hears on the class port to the view, which then emits the signals
    // connected below.
    m_listener.setView(&m_view);

    // The actions must exist before buildMenus puts them into the menus and the tool bar, and the
    // widgets must exist before the settings and applyMode below reach them.
    buildActions();
    buildWidgets();
    buildMenus();
    // A size that fits the screen it opens on, in its middle; the window manager may
    // place it elsewhere.
    const QRect available =
        screen() ? screen()->availableGeometry() : QRect(QPoint(0, 0), QSize(1024, 768));
    // The size comes from InitialWindowSize for the free area of the screen, and the window is
    // centred in that area; without a screen, a 1024 x 768 area is assumed.
    QRect opening(QPoint(0, 0), InitialWindowSize(available.size()));
    opening.moveCenter(available.center());
    setGeometry(opening);

    m_map->setClock(m_options.clock ? m_options.clock->monotonicMs
                                    : ClassClock::system().monotonicMs);
    // Each new request goes both to the map as an arrow and to the list as a row; requestUpdated
    // later reaches the same row again through the request's id.
    connect(&m_view, &ClassView::requestSeen, this, [this](const ClassRequest &request) {
        m_map->addRequest(request);
        addRequestRow(request);
    });
    connect(&m_view, &ClassView::requestUpdated, this, [this](const ClassRequest &request) {
        m_map->updateRequest(request);
        updateRequestRow(request);
    });
    connect(&m_view, &ClassView::machinesChanged, this, &TeacherWindow::updateStatus);
    connect(&m_watcher, &ClassSettingsWatcher::fileChanged, this, &TeacherWindow::applyIniFile);
    connect(&m_watcher, &ClassSettingsWatcher::settingsChanged, this,
            &TeacherWindow::applySettings);

    // The first read is quiet; what it found is applied here.
    m_watcher.start();
    // The first read emits no fileChanged, so the roster and the settings are applied here by
    // hand; applySettings also opens the UDP port for the first time.
    applyIniFile();
    applySettings(m_watcher.settings());

    // Projector mode is restored last, because applyMode needs the menu bar, the tool bar, the
    // status bar and the request list, which exist only from here on.
    m_projector = m_preferences->value(kProjectorKey, false).toBool();
    applyMode();
}

TeacherWindow::~TeacherWindow() = default;

void TeacherWindow::buildActions()
{
    m_newLesson = new QAction(QStringLiteral("&Neue Stunde ..."), this);
    m_newLesson->setObjectName(QStringLiteral("newLessonAction"));
    m_newLesson->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    m_newLesson->setToolTip(QStringLiteral(
        "Die Rechner in www.ini und ihre Seiten ins Archiv verschieben und neu beginnen"));
    connect(m_newLesson, &QAction::triggered, this, &TeacherWindow::startNewLesson);

    m_switchOn = new QAction(QStringLiteral("Klassenansicht &einschalten"), this);
    m_switchOn->setObjectName(QStringLiteral("switchOnAction"));
    connect(m_switchOn, &QAction::triggered, this, &TeacherWindow::switchClassViewOn);

    m_projectorAction = new QAction(QStringLiteral("&Projektormodus"), this);
    m_projectorAction->setObjectName(QStringLiteral("projectorAction"));
    m_projectorAction->setCheckable(true);
    m_projectorAction->setShortcut(QKeySequence(Qt::Key_F11));
    m_projectorAction->setToolTip(
        QStringLiteral("Vollbild für den Projektor (F11 oder Doppelklick; Esc verlässt ihn)"));
    m_projectorAction->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
    connect(m_projectorAction, &QAction::triggered, this,
            [this](bool on) { setProjectorMode(on); });
    // Reached by its key also while the menu bar is hidden.
    addAction(m_projectorAction);

    m_quit = new QAction(QStringLiteral("&Beenden"), this);
    m_quit->setObjectName(QStringLiteral("quitAction"));
    m_quit->setShortcut(QKeySequence::Quit);
    // Quit goes through close(), so it takes the same path as closing the window.
    connect(m_quit, &QAction::triggered, this, &QWidget::close);
}

void TeacherWindow::buildMenus()
{
    QMenu *klasse = menuBar()->addMenu(QStringLiteral("&Klasse"));
    klasse->setObjectName(QStringLiteral("classMenu"));
    klasse->addAction(m_newLesson);
    klasse->addAction(m_switchOn);
    klasse->addSeparator();
    klasse->addAction(m_quit);
    QMenu *ansicht = menuBar()->addMenu(QStringLiteral("&Ansicht"));
    ansicht->setObjectName(QStringLiteral("viewMenu"));
    ansicht->addAction(m_projectorAction);

    // The tool bar is kept in a member so that applyMode can hide it in projector mode.
    m_toolBar = addToolBar(QStringLiteral("Werkzeuge"));
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->addAction(m_newLesson);
    m_toolBar->addAction(m_projectorAction);
}

void TeacherWindow::buildWidgets()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);

    // The bar while the class view is off.
    m_switchBar = makeBar(central, "classViewBar", kSwitchBarColour);
    auto *switchRow = new QHBoxLayout(m_switchBar);
    m_switchText = new QLabel(m_switchBar);
    m_switchText->setObjectName(QStringLiteral("classViewBarText"));
    m_switchText->setWordWrap(true);
    m_switchText->setText(QStringLiteral(
        "Die Klassenansicht ist aus: In www.ini steht nicht „Klassenansicht=1“, darum melden "
        "sich die Server der Klasse nicht. Alle Rechner erscheinen offline."));
    m_switchButton = new QPushButton(QStringLiteral("Für die Klasse &einschalten"), m_switchBar);
    m_switchButton->setObjectName(QStringLiteral("switchOnButton"));
    connect(m_switchButton, &QPushButton::clicked, this, &TeacherWindow::switchClassViewOn);
    switchRow->addWidget(m_switchText, 1);
    switchRow->addWidget(m_switchButton);
    column->addWidget(m_switchBar);

    // What the last action did, or why the class cannot be heard.
    m_noticeBar = makeBar(central, "noticeBar", kNoticeColour);
    auto *noticeRow = new QHBoxLayout(m_noticeBar);
    m_noticeText = new QLabel(m_noticeBar);
    m_noticeText->setObjectName(QStringLiteral("noticeText"));
    m_noticeText->setWordWrap(true);
    // The text can be selected so that an error message, such as one naming a port, can be copied.
    m_noticeText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *closeNotice = new QToolButton(m_noticeBar);
    closeNotice->setObjectName(QStringLiteral("noticeClose"));
    closeNotice->setAutoRaise(true);
    closeNotice->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    closeNotice->setToolTip(QStringLiteral("Meldung schließen"));
    // The close button only hides the bar; the next showNotice sets a new text and shows it again.
    connect(closeNotice, &QToolButton::clicked, m_noticeBar, &QWidget::hide);
    noticeRow->addWidget(m_noticeText, 1);
    noticeRow->addWidget(closeNotice, 0, Qt::AlignTop);
    m_noticeBar->hide();
    column->addWidget(m_noticeBar);

    m_splitter = new QSplitter(Qt::Horizontal, central);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_map = new ClassMap(m_view, m_splitter);
    // The window-level tooltip is emptied, so the only tooltips over the map are its own, one per
    // tile.
    m_map->setToolTip(QString()); // its own tooltips, per tile
    connect(m_map, &ClassMap::doubleClicked, this, [this] { setProjectorMode(!m_projector); });

    auto *side = new QWidget(m_splitter);
    side->setObjectName(QStringLiteral("requestPanel"));
    auto *sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    m_requestsTitle = new QLabel(QStringLiteral("Letzte Anfragen"), side);
    m_requestsTitle->setObjectName(QStringLiteral("requestsTitle"));
    QFont bold = m_requestsTitle->font();
    bold.setBold(true);
    m_requestsTitle->setFont(bold);
    m_requests = new QTreeWidget(side);
    m_requests->setObjectName(QStringLiteral("requestList"));
    m_requests->setColumnCount(ColumnCount);
    m_requests->setHeaderLabels({QStringLiteral("Zeit"), QStringLiteral("Client"),
                                 QStringLiteral("Server"), QStringLiteral("Ziel"),
                                 QStringLiteral("Ergebnis")});
    m_requests->setRootIsDecorated(false);
    m_requests->setUniformRowHeights(true);
    m_requests->setAlternatingRowColors(true);
    m_requests->setSelectionMode(QAbstractItemView::NoSelection);
    m_requests->setFocusPolicy(Qt::NoFocus);
    // Where a target does not fit, its beginning repeats the server's name and its end
    // names the page: the middle goes.
    m_requests->setTextElideMode(Qt::ElideMiddle);
    m_requests->header()->setStretchLastSection(false);
    m_requests->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Every column except the target is as wide as its contents; the target takes the rest of the
    // width and is elided in the middle there.
    m_requests->header()->setSectionResizeMode(TargetColumn, QHeaderView::Stretch);
    sideColumn->addWidget(m_requestsTitle);
    sideColumn->addWidget(m_requests, 1);

    m_splitter->addWidget(m_map);
    m_splitter->addWidget(side);
    // When the window grows or shrinks, the map gets three parts of the change and the list two;
    // neither can be dragged down to nothing.
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 2);
    m_splitter->setChildrenCollapsible(false);
    column->addWidget(m_splitter, 1);
    setCentralWidget(central);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusText"));
    statusBar()->addWidget(m_status, 1);
}

void TeacherWindow::checkIniFile()
{
    m_watcher.poll();
}

void TeacherWindow::applyIniFile()
{
    // The text the watcher read, taken apart once more: no second open of the file.
    IniFile ini(iniPath());
    ini.setContents(m_watcher.contents());
    // The roster read from the file replaces the view's machines; updateStatus then counts the
    // servers again.
    m_view.setRoster(ReadClassRoster(ini));
    updateStatus();
}

void TeacherWindow::applySettings(const ClassSettings &settings)
{
    // Remembered so that the status line can add "Klassenansicht aus" while announcing is off.
    m_announcing = settings.announce;
    m_switchBar->setVisible(!settings.announce);
    m_switchOn->setEnabled(!settings.announce);
    // A port given on the command line wins over klassen-port. The socket is reopened only when
    // the port changed or the last attempt failed, so a change to any other setting leaves the
    // listening socket as it is.
    const quint16 port = m_options.port.value_or(settings.port);
    if (port != m_port || !m_listener.isListening())
        listen(port);
    updateStatus();
}

void TeacherWindow::listen(quint16 port)
{
    // The port is stored even when opening it fails, so the status line names the port that
    // failed, and the next settings change tries it again.
    m_port = port;
    QString error;
    if (m_listener.listen(port, &error)) {
        m_listenError.clear();
        // Only a notice that came from an earlier listen failure is hidden; a notice about
        // anything else stays.
        if (m_noticeBar->property("listenError").toBool())
            m_noticeBar->hide();
    } else {
        m_listenError = error;
        showNotice(QStringLiteral("Der UDP-Port %1 lässt sich nicht öffnen (%2): Die Klasse ist "
                                  "nicht zu hören.")
                       .arg(port)
                       .arg(error),
                   true);
        // Set after showNotice, because showNotice clears this mark on every new notice.
        m_noticeBar->setProperty("listenError", true);
    }
    updateStatus();
}

void TeacherWindow::showNotice(const QString &text, bool error)
{
    // A new notice takes over the bar, so a later successful listen must not hide it; that is why
    // the mark is cleared here.
    m_noticeBar->setProperty("listenError", false);
    QPalette pal = m_noticeBar->palette();
    pal.setColor(QPalette::Window, error ? kErrorColour : kNoticeColour);
    m_noticeBar->setPalette(pal);
    m_noticeText->setText(text);
    m_noticeBar->show();
}

void TeacherWindow::switchClassViewOn()
{
    QString error;
    // On a write error the box gives the reason and returns; nothing else in the window changes.
    if (!WriteClassViewSwitch(iniPath(), true, &error)) {
        showError(this, QStringLiteral("Die Klassenansicht konnte nicht eingeschaltet werden: %1. "
                                       "Das Konfigurationsverzeichnis fehlt, ist nicht "
                                       "eingehängt, oder dieser Benutzer darf dort nicht "
                                       "schreiben")
                            .arg(error));
        return;
    }
    // Read again at once, so the switch bar goes away as soon as the watcher reports the new
    // setting, without waiting for its own check.
    checkIniFile();
    showNotice(QStringLiteral(
        "Die Klassenansicht ist eingeschaltet („Klassenansicht=1“ in www.ini). Laufende Server "
        "merken es innerhalb weniger Sekunden und erscheinen dann online; Server, die danach "
        "starten, melden sich sofort."));
}

void TeacherWindow::startNewLesson()
{
    // The machines as www.ini has them now, and what each announced in this lesson.
    checkIniFile();
    QList<NewLessonDialog::Machine> machines;
    for (const MachineTile &tile : m_view.machines()) {
        if (!tile.listed)
            continue;
        machines.append(
            {tile.address, tile.listedName, tile.listedSeat,
             KindOfProgram(tile.announced ? QByteArrayView(tile.program) : QByteArrayView())});
    }
    const QString question =
        QStringLiteral("Soll eine neue Stunde beginnen ?\n\nDie Rechner in www.ini und ihre "
                       "Seitenordner in %1 kommen in einen neuen Ordner unter „Archiv“; "
                       "gelöscht wird nichts. In www.ini bleiben [common] und, was unten "
                       "angekreuzt ist. Die Liste der Anfragen wird geleert.")
            .arg(QFile::decodeName(m_options.configDir));
    QPointer<NewLessonDialog> dialog = new NewLessonDialog(question, machines, this);
    const bool yes = dialog->exec() == QDialog::Accepted;
    // If the dialog was destroyed during exec(), nothing is archived and nothing is read from it.
    if (!dialog)
        return;
    // The ticks are read before the dialog is deleted, even when the answer was Nein, since they
    // cannot be read afterwards.
    const QList<LessonKeep> keep = dialog->keep();
    delete dialog.data();
    if (!yes)
        return;

    // The archive's time comes from the clock in the options when there is one, so it agrees with
    // the rest of the window.
    const QDateTime when = m_options.clock ? m_options.clock->now() : QDateTime::currentDateTime();
    LessonArchiveResult result;
    QString error;
    const bool done = ArchiveLesson(m_options.configDir, when, keep, &result, &error);
    checkIniFile();
    if (!done) {
        QString kept;
        // When the failure came after the archive folder was made, the message also says how many
        // sections and folders are already in it.
        if (!result.archiveDir.isEmpty())
            kept = QStringLiteral(" Schon in %1: %2 Rechner aus www.ini, %3 Seitenordner.")
                       .arg(QFile::decodeName(result.archiveDir))
                       .arg(result.sections.size())
                       .arg(result.folders.size());
        showError(this, QStringLiteral("Die neue Stunde hat nicht begonnen: %1.%2 Nichts ist "
                                       "gelöscht; www.ini nennt %3")
                            .arg(error, kept,
                                 result.iniShortened ? QStringLiteral("die Rechner nicht mehr")
                                                     : QStringLiteral("noch alle Rechner")));
        return;
    }
    // Only on success are the view's requests, the map's arrows and the list's rows all cleared,
    // so that nothing of the old lesson stays on screen.
    m_view.clearRequests();
    m_map->clearArrows();
    clearRequestRows();
    if (result.archiveDir.isEmpty()) {
        showNotice(QStringLiteral("Neue Stunde: www.ini nennt keine Rechner, es war nichts zu "
                                  "archivieren. Die Liste der Anfragen ist leer."));
        return;
    }
    // Chooses the singular for exactly one and the plural otherwise, for example "1 Rechner" but
    // "3 Rechnern" or "0 Seiten".
    const auto counted = [](qsizetype n, const QString &one, const QString &many) {
        return n == 1 ? QStringLiteral("1 ") + one : QStringLiteral("%1 ").arg(n) + many;
    };
    const QString rechner = QStringLiteral("Rechner");
    QStringList kept;
    // For example, 3 kept seats and 1 kept name give " und die Plätze von 3 Rechnern und die Namen
    // von 1 Rechner" after [common].
    if (!result.keptSeats.isEmpty())
        kept << QStringLiteral("die Plätze von ")
                    + counted(result.keptSeats.size(), rechner, QStringLiteral("Rechnern"));
    if (!result.keptNames.isEmpty())
        kept << QStringLiteral("die Namen von ")
                    + counted(result.keptNames.size(), rechner, QStringLiteral("Rechnern"));
    showNotice(
        QStringLiteral("Neue Stunde: %1 Rechner aus www.ini und %2 Seitenordner liegen jetzt in "
                       "%3, mit %4 aus dem Konfigurationsverzeichnis (Liste in Inhalt.txt); "
                       "Seiten, die nie kopiert wurden, liegen noch auf den Rechnern der "
                       "Schüler. www.ini behält [common]%5. Rechner ohne Namen in www.ini "
                       "tragen sich beim nächsten „Konfiguration speichern“ wieder ein.")
            .arg(result.sections.size())
            .arg(result.folders.size())
            .arg(QFile::decodeName(result.archiveDir))
            .arg(counted(result.pages, QStringLiteral("Seite"), QStringLiteral("Seiten")))
            .arg(kept.isEmpty() ? QString()
                                : QStringLiteral(" und ") + kept.join(QStringLiteral(" und "))));
}

// The address, followed by the server name in brackets when the view knows a tile with a name for
// it; otherwise the address alone.
QString TeacherWindow::machineText(const QByteArray &address) const
{
    const QString shown = fromCp1252(address);
    const MachineTile *tile = m_view.machine(address);
    if (!tile || tile->serverName().isEmpty())
        return shown;
    return shown + QStringLiteral(" (") + fromCp1252(tile->serverName()) + QLatin1Char(')');
}

QString TeacherWindow::serverText(const QByteArray &address) const
{
    const MachineTile *tile = m_view.machine(address);
    if (!tile || tile->serverName().isEmpty())
        return fromCp1252(address);
    // A name that several machines have does not say which of them answered.
    if (tile->duplicateName)
        return fromCp1252(tile->serverName()) + QStringLiteral(" (") + fromCp1252(address)
               + QLatin1Char(')');
    return fromCp1252(tile->serverName());
}

void TeacherWindow::addRequestRow(const ClassRequest &request)
{
    auto *item = new QTreeWidgetItem;
    // Only the time of day, to the second, is shown; the date is left out.
    item->setText(TimeColumn, request.time.toString(QStringLiteral("HH:mm:ss")));
    // Short enough for the list beside the tiles: the client by its address, the server
    // by its name; the tooltips say both.
    item->setText(ClientColumn, fromCp1252(request.client));
    item->setToolTip(ClientColumn, machineText(request.client));
    item->setText(ServerColumn, serverText(request.server));
    item->setToolTip(ServerColumn, machineText(request.server));
    // A target that was cut short gets an ellipsis, so the list shows that it is incomplete.
    item->setText(TargetColumn, fromCp1252(request.target)
                                    + (request.targetCut ? QStringLiteral(u"…") : QString()));
    item->setToolTip(TargetColumn, item->text(TargetColumn));
    // The request's id is kept in the time cell's user data, which is how updateRequestRow finds
    // the row again.
    item->setData(TimeColumn, Qt::UserRole, request.id);
    showRequestState(item, request);
    // The newest on top, as many as the view keeps.
    m_requests->insertTopLevelItem(0, item);
    while (m_requests->topLevelItemCount() > ClassView::MaxRequests)
        delete m_requests->takeTopLevelItem(m_requests->topLevelItemCount() - 1);
    updateStatus();
}

void TeacherWindow::showRequestState(QTreeWidgetItem *item, const ClassRequest &request)
{
    item->setText(OutcomeColumn, RequestStateLabel(request));
    item->setForeground(OutcomeColumn, RequestColour(request));
    // The bold font is derived from the list's current font, so it follows the size that
    // applyScale has set.
    QFont bold = m_requests->font();
    bold.setBold(true);
    item->setFont(OutcomeColumn, bold);
}

void TeacherWindow::updateRequestRow(const ClassRequest &request)
{
    // A request waits for a few seconds at most: it is near the top.
    for (int i = 0; i < m_requests->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_requests->topLevelItem(i);
        // The rows are searched from the top. A request whose row has already been trimmed off the
        // bottom is not found, and the call changes nothing.
        if (item->data(TimeColumn, Qt::UserRole).toULongLong() == request.id) {
            showRequestState(item, request);
            return;
        }
    }
}

void TeacherWindow::clearRequestRows()
{
    m_requests->clear();
    updateStatus();
}

void TeacherWindow::updateStatus()
{
    int servers = 0;
    int online = 0;
    for (const MachineTile &tile : m_view.machines()) {
        // Machines that only asked do not count as servers, neither in the total nor among those
        // online.
        if (IsClientOnly(tile))
            continue;
        ++servers;
        if (tile.online)
            ++online;
    }
    // While no port is open, the status line names the port that was last tried.
    QString listening = m_listener.isListening()
                            ? QStringLiteral("UDP-Port %1").arg(m_listener.port())
                            : QStringLiteral("UDP-Port %1 nicht geöffnet").arg(m_port);
    m_status->setText(
        QStringLiteral(u"%1 von %2 Servern online · %3 Anfragen · %4 · %5%6")
            .arg(online)
            .arg(servers)
            .arg(m_requests->topLevelItemCount())
            .arg(listening, QFile::decodeName(iniPath()),
                 m_announcing ? QString() : QStringLiteral(u" · Klassenansicht aus")));
}

void TeacherWindow::setProjectorMode(bool on)
{
    // A request for the mode the window is already in neither writes the preferences nor lays out
    // the window again.
    if (on == m_projector)
        return;
    m_projector = on;
    m_preferences->setValue(kProjectorKey, on);
    // Written out at once rather than only when the settings object is destroyed.
    m_preferences->sync();
    applyMode();
}

void TeacherWindow::applyMode()
{
    m_projectorAction->setChecked(m_projector);
    menuBar()->setVisible(!m_projector);
    m_toolBar->setVisible(!m_projector);
    statusBar()->setVisible(!m_projector);
    if (m_projector) {
        // The windowed geometry is saved only while the window is visible and not yet full screen.
        // A window that opens straight into projector mode therefore saves nothing, and on leaving
        // the mode it keeps the geometry it has.
        if (isVisible() && !(windowState() & Qt::WindowFullScreen))
            m_normalGeometry = geometry();
        // The full-screen state is carried out by the window manager; the geometry makes
        // it fill the screen without one too. A hidden window takes both when shown.
        if (const QScreen *on = screen())
            setGeometry(on->geometry());
        setWindowState(windowState() | Qt::WindowFullScreen);
        // The fonts are sized for the size the window has at this point.
        applyScale(size());
    } else {
        setWindowState(windowState() & ~Qt::WindowFullScreen);
        if (m_normalGeometry.isValid())
            setGeometry(m_normalGeometry);
        // An invalid size makes applyScale choose the window fonts instead of the projector fonts.
        applyScale(QSize());
    }
}

void TeacherWindow::applyScale(const QSize &screen)
{
    // A window: the desktop's font, larger in a large window. Projector: letters that grow
    // with the screen. The tiles and the legend scale with the class area by themselves.
    QFont font = QApplication::font();
    // A valid size means projector mode: the font grows with that size. Otherwise WindowFontPixels
    // works from the window's size and the pixel size of the desktop font.
    if (screen.isValid())
        font.setPixelSize(ProjectorFontPixels(screen));
    else
        font.setPixelSize(WindowFontPixels(size(), QFontInfo(font).pixelSize()));
    for (QWidget *widget :
         {static_cast<QWidget *>(m_requests), static_cast<QWidget *>(m_switchText),
          static_cast<QWidget *>(m_switchButton), static_cast<QWidget *>(m_noticeText)})
        widget->setFont(font);
    QFont bold = font;
    bold.setBold(true);
    m_requestsTitle->setFont(bold);
    // Each row's outcome column has its own font, set by showRequestState, which does not follow
    // the list's font, so it is set again for every row.
    for (int i = 0; i < m_requests->topLevelItemCount(); ++i)
        m_requests->topLevelItem(i)->setFont(OutcomeColumn, bold);

    // On the projector the class area gets most of the screen and the list goes below it:
    // a few rows are enough there, and its five columns need the whole width in letters
    // that large; the tiles keep their width. Sizes are weights: the splitter shares out
    // what it has in this ratio.
    if (!screen.isValid()) {
        m_splitter->setOrientation(Qt::Horizontal);
        // Horizontal in a window, with the tiles beside the list at 560:440; vertical on the
        // projector, with the list below at 720:280.
        m_splitter->setSizes({560, 440});
    } else {
        m_splitter->setOrientation(Qt::Vertical);
        m_splitter->setSizes({720, 280});
    }
}

void TeacherWindow::layOutProjector(const QSize &size)
{
    // Keeps the top-left corner, takes the given size, sizes the fonts for it, and activates both
    // layouts so that the widgets reach their new places now instead of at the next turn of the
    // event loop.
    setGeometry(QRect(geometry().topLeft(), size));
    applyScale(size);
    if (QLayout *top = layout())
        top->activate();
    if (QLayout *inner = centralWidget()->layout())
        inner->activate();
}

void TeacherWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Every resize sizes the fonts again: on the projector they follow the window's size, and in a
    // window WindowFontPixels is worked out anew from size().
    applyScale(m_projector ? size() : QSize());
}

void TeacherWindow::keyPressEvent(QKeyEvent *event)
{
    // F11 with no modifier toggles the mode whenever the key reaches the window itself.
    if (event->key() == Qt::Key_F11 && event->modifiers() == Qt::NoModifier) {
        setProjectorMode(!m_projector);
        return;
    }
    // Escape only leaves projector mode; in a window it goes on to QMainWindow like every other
    // key.
    if (event->key() == Qt::Key_Escape && m_projector) {
        setProjectorMode(false);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

} // namespace www
