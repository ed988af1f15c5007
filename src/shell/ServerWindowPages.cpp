// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers

// The page store half of the main window: the editor's four commands of the file menu,
// the page import at the first timer tick, saving the configuration with the page export,
// and the question before the window closes.

#include "shell/ServerWindow.h"

#include "classroom/ClassView.h"
#include "desk/PageMove.h"
#include "desk/ServerName.h"
#include "pages/DirUtils.h"
#include "pages/PageFile.h"
#include "pages/PageSync.h"
#include "pages/PosixPath.h"
#include "pages/SyncTexts.h"
#include "protocol/RequestParser.h"
#include "request/PageAddress.h"
#include "request/PendingEvents.h"
#include "settings/IniFile.h"
#include "settings/ProgramLog.h"
#include "settings/Settings.h"
#include "shell/Dialogs.h"
#include "text/Cp1252.h"
#include "text/Failure.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>

#include <utility>

namespace www {

namespace {

// The hourglass for the length of a scope; the override cursor stack puts back whatever
// pointer was current before, also when the scope is left by an exception.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// The progress of a copy that nobody watches: failures go to the log.
class LoggedProgress : public CopyProgress
{
public:
    bool step(qint64, qint64) override { return true; }
    void itemFailed(const QByteArray &, const QString &message) override
    {
        LogMessage(LogPriority::Warning, message);
    }
};

} // namespace

// A page copy while it runs; an end asked for meanwhile (endUnattended) follows its end.
class CopyingScope
{
public:
    explicit CopyingScope(ServerWindow &window)
        : m_window(window)
    {
        ++m_window.m_copying;
    }
    ~CopyingScope()
    {
        if (--m_window.m_copying == 0 && std::exchange(m_window.m_endWaitsForCopy, false))
            QTimer::singleShot(0, &m_window, [window = &m_window] { window->endUnattended(); });
    }
    CopyingScope(const CopyingScope &) = delete;
    CopyingScope &operator=(const CopyingScope &) = delete;

private:
    ServerWindow &m_window;
};

// ---- Page editor ----------------------------------------------------------------------

QByteArray ServerWindow::editorBytes() const
{
    // toRawText, not toPlainText: toPlainText turns a no-break space (0xA0 on the page)
    // into a blank. Block and soft line separators become CR LF in EditorTextToBytes.
    return EditorTextToBytes(m_editor->document()->toRawText());
}

void ServerWindow::writeEditorTo(const QByteArray &path)
{
    QString error;
    if (!SavePageFile(path, editorBytes(), &error))
        throw UserError(error);
    m_pages.pagesSaved = true;
    m_editor->document()->setModified(false);
    noteChange();
    updatePageAddress();
}

ServerWindow::TypedText ServerWindow::offerToSaveTypedText(const QString &text)
{
    if (!m_editor->document()->isModified())
        return TypedText::Saved;
    Question question;
    question.text = text;
    question.cancellable = true;
    // Saving keeps the text.
    question.enter = Answer::Yes;
    switch (Ask(this, question)) {
    case Answer::Yes:
        if (m_pageFile.isEmpty())
            return saveAs() ? TypedText::Saved : TypedText::Cancelled;
        writeEditorTo(m_pageFile);
        return TypedText::Saved;
    case Answer::No:
        return TypedText::LeftOut;
    case Answer::Cancel:
        break;
    }
    return TypedText::Cancelled;
}

bool ServerWindow::keepTypedText()
{
    return offerToSaveTypedText(QStringLiteral("Der Text im Editor ist noch nicht gespeichert.\r"
                                               "Soll er gespeichert werden ?"))
           != TypedText::Cancelled;
}

void ServerWindow::forceWebRoot()
{
    // A plain failure is left to the dialog; only a relative web root whose first folder
    // is missing ends the command, before the dialog opens.
    if (DirExists(m_state.webRoot))
        return;
    QString error;
    if (ForceDirectories(m_state.webRoot, &error) == ForceResult::Raised)
        throw UserError(error);
}

void ServerWindow::newPage()
{
    if (!keepTypedText())
        return;
    m_editor->clear();
    m_editor->document()->setModified(false);
    setPageFile(QByteArray());
}

void ServerWindow::openPage()
{
    if (!keepTypedText())
        return;
    forceWebRoot();
    const std::optional<QString> chosen = m_openDialog.run(QFile::decodeName(m_state.webRoot));
    if (!chosen)
        return;
    const QByteArray path = QFile::encodeName(*chosen);
    QByteArray text;
    QString error;
    if (!LoadPageFile(path, &text, &error))
        throw UserError(error);
    m_editor->setPlainText(BytesToEditorText(text));
    m_editor->document()->setModified(false);
    setPageFile(path);
}

std::optional<QByteArray> ServerWindow::saveFolder()
{
    const QByteArray name = toCp1252(m_serverName->text());
    const QByteArray folder = ServerFolder(m_state.webRoot, name);
    if (folder.isEmpty())
        return m_state.webRoot;
    if (const QByteArray there = ExistingServerFolder(m_state.webRoot, name); !there.isEmpty())
        return there;
    const QString shownName = fromCp1252(CleanRequestTarget(name));
    switch (ConfirmQuestion(this,
                            QStringLiteral("Ordner für ") + shownName
                                + QStringLiteral(" anlegen ?\r(") + posix::displayPath(folder)
                                + QLatin1Char(')'),
                            true)) {
    case Answer::Yes: {
        QString error;
        if (ForceDirectories(folder, &error) == ForceResult::Raised)
            throw UserError(error);
        // A folder that could not be made is left to the dialog, which shows the web root.
        return DirExists(folder) ? folder : m_state.webRoot;
    }
    case Answer::No:
        return m_state.webRoot;
    case Answer::Cancel:
        break;
    }
    return std::nullopt;
}

bool ServerWindow::saveAs()
{
    forceWebRoot();
    const std::optional<QByteArray> folder = saveFolder();
    if (!folder)
        return false;
    // The name of the page the editor holds, not of the one saved last: after "Neu" a
    // Return must not replace the page before.
    QString directory = QFile::decodeName(*folder);
    QString offered = QFile::decodeName(m_pageFile);
    const QByteArray name = toCp1252(m_serverName->text());
    if (m_pageFile.isEmpty()) {
        // A new page in the server's folder, which has no start page yet: the start page.
        if (*folder != m_state.webRoot && StartPageOf(m_state.webRoot, name).isEmpty())
            offered = QStringLiteral("index.txt");
    } else if (AddressOfPage(m_state.webRoot, name, m_pageFile).kind
               != PageAddress::Kind::Reachable) {
        // A page that lies where the class does not find it under this name (another
        // server's folder after a rename, the web root): its name, in this server's
        // folder, not its old folder.
        offered = QFile::decodeName(posix::lastNameOf(m_pageFile));
    }
    QByteArray path;
    for (;;) {
        const std::optional<QString> chosen = m_saveDialog.run(directory, offered);
        if (!chosen)
            return false;
        path = QFile::encodeName(*chosen);
        if (!QFileInfo::exists(*chosen))
            break;
        Question replace;
        replace.text = QStringLiteral("Datei ") + posix::displayPath(path)
                       + QStringLiteral(" existiert bereits.\rErsetzen ?");
        // Keeping the file that is there keeps work; replacing it takes a click on "Ja".
        replace.enter = Answer::No;
        if (Ask(this, replace) == Answer::Yes)
            break;
        // Back to the dialog, in the same folder, for another name.
        directory = QFileInfo(*chosen).absolutePath();
        offered = *chosen;
    }
    // Bound to the new name before the write: a failed write leaves it in the caption, and
    // the next "&Speichern" tries it again.
    setPageFile(path);
    writeEditorTo(m_pageFile);
    return true;
}

void ServerWindow::savePageAs()
{
    saveAs();
}

void ServerWindow::savePage()
{
    if (m_pageFile.isEmpty()) {
        saveAs();
        return;
    }
    writeEditorTo(m_pageFile);
}

// ---- Configuration directory ----------------------------------------------------------

QByteArray ServerWindow::saveServerSettings(QString *keptOut)
{
    // The class list as it is now: another machine may have saved the name a moment ago.
    readRoster();
    const QByteArray typed = toCp1252(m_serverName->text());
    const NameStanding standing =
        JudgeServerName(m_roster, m_state.localAddress, typed, m_savedName);
    QByteArray domain = typed;
    bool nameKept = false;
    // Enter keeps both pupils' work: the seat and the pages are saved, and the name that
    // would take another machine's place is not.
    if (AsksBeforeSaving(standing)
        && Ask(this, Question {DoubledNameQuestion(standing), false, Answer::No, QString()}) != Answer::Yes) {
        domain = standing.listedName;
        nameKept = true;
    }
    QString error;
    if (!SaveServerSettings(m_state.iniPath, m_state.localAddress, domain, toCp1252(m_seat->text()),
                            &error)) {
        throw UserError(error);
    }
    m_savedName = domain;
    readRoster();
    // A name kept out of www.ini is still to be saved.
    m_settingsChanged = nameKept;
    if (keptOut)
        *keptOut = nameKept ? NameKeptOutText(standing) : QString();
    return domain;
}

void ServerWindow::readRoster()
{
    IniFile ini(m_state.iniPath);
    if (ini.reload())
        m_roster = ReadClassRoster(ini);
    else
        m_roster.reset();
}

void ServerWindow::rosterChanged()
{
    const ClassSettingsWatcher &watcher = m_classView->watcher();
    switch (watcher.fileState()) {
    case ClassSettingsWatcher::FileState::Missing:
        m_roster = QList<RosterEntry>();
        break;
    case ClassSettingsWatcher::FileState::Read: {
        IniFile ini(m_state.iniPath);
        ini.setContents(watcher.contents());
        m_roster = ReadClassRoster(ini);
        break;
    }
    case ClassSettingsWatcher::FileState::Unreadable:
        m_roster.reset();
        break;
    }
    // What "Konfiguration speichern" said stays its few seconds; the line follows then.
    if (!m_noticeTimer->isActive())
        updatePageAddress();
}

void ServerWindow::rememberEarlierName()
{
    const QByteArray typed = toCp1252(m_serverName->text());
    // Typed away from a name whose folder holds pages: those pages may move along.
    if (!m_lastTypedName.isEmpty() && PagesUnderName(m_state.webRoot, m_lastTypedName))
        m_earlierName = m_lastTypedName;
    m_lastTypedName = typed;
}

void ServerWindow::movePages()
{
    if (!m_moveOffer)
        return;
    const MoveOffer offer = *m_moveOffer;
    QByteArray moved;
    QString error;
    if (!MovePages(m_state.webRoot, offer, m_pageFile, &moved, &error)) {
        updatePageAddress();
        throw UserError(error);
    }
    m_earlierName.clear();
    // The pages are somewhere else now, also in the copy the configuration directory gets.
    m_pages.pagesSaved = true;
    if (moved != m_pageFile)
        setPageFile(moved);
    showNotice(QStringLiteral("Verschoben: Die Seiten von ") + fromCp1252(offer.from)
               + QStringLiteral(" liegen jetzt im Ordner ")
               + posix::displayPath(posix::joinPath(m_state.webRoot, offer.to) + '/')
               + QLatin1Char('.'));
}

void ServerWindow::offerPageImport()
{
    Answer answer = Answer::No;
    if (ShouldOfferImport(m_state)) {
        Question question;
        question.text = fromCp1252(ImportQuestion(m_state.localAddress));
        // What Yes will fetch, and which pages stay because they are newer here.
        question.details = ImportPlanText(PlanImport(m_state));
        answer = Ask(this, question);
    }
    if (answer != Answer::Yes)
        return;

    CopyTreeResult copied;
    {
        CopyingScope copying(*this);
        WaitCursor wait;
        CopyProgressScope progress(m_copyProgress);
        QString error;
        // Events waiting now (a request, a repaint) run once, before the copy starts.
        if (!ImportSharedPages(m_state, &m_copyProgress, &ProcessPendingEvents, &error, &copied)) {
            throw UserError(error);
        }
    }
    // A page kept because it is newer here is not in the configuration directory yet: it
    // counts as saved since the last copy, so that closing offers to copy it.
    if (!copied.keptNewer.isEmpty())
        m_pages.pagesSaved = true;
    showNotice(ImportDoneText(copied));
    if (!copied.keptNewer.isEmpty())
        ShowNote(this, KeptPagesText(copied));
}

CopyTreeResult ServerWindow::exportPages()
{
    CopyingScope copying(*this);
    WaitCursor wait;
    CopyProgressScope progress(m_copyProgress);
    QString error;
    CopyTreeResult copied;
    if (!ExportLocalPages(m_state, m_pages, &m_copyProgress, &error, &copied))
        throw UserError(error);
    return copied;
}

void ServerWindow::saveConfiguration()
{
    // Only what is saved is copied: text typed since the last save is offered to be saved
    // first.
    const TypedText typed = offerToSaveTypedText(
        QStringLiteral("Der Text im Editor ist noch nicht gespeichert und käme so nicht ins\r"
                       "Konfigurationsverzeichnis.\r"
                       "Soll er zuerst gespeichert werden ?"));
    if (typed == TypedText::Cancelled)
        return;
    // Written also when nothing changed; a failed write ends the command here, with
    // the settings still marked changed and nothing copied. A name that another machine
    // has and the pupil keeps out of www.ini stays marked changed.
    QString keptOut;
    const QByteArray written = saveServerSettings(&keptOut);
    std::optional<CopyTreeResult> copied;
    if (DirExists(m_state.webRoot))
        copied = exportPages();
    m_pages.pagesSaved = false;
    QString notice = ConfigurationSavedText(written, toCp1252(m_seat->text()), copied);
    if (!keptOut.isEmpty())
        notice += QLatin1Char(' ') + keptOut;
    if (typed == TypedText::LeftOut)
        notice +=
            QStringLiteral(" Der Text im Editor ist nicht gespeichert und fehlt in der Kopie.");
    showNotice(notice);
}

void ServerWindow::saveUnattended()
{
    // Nothing here may ask or show a box: nobody is there to answer it.
    if (m_editor->document()->isModified()) {
        LogMessage(LogPriority::Warning,
                   m_pageFile.isEmpty()
                       ? QStringLiteral("the text typed in the editor was never saved and has "
                                        "no file name to be saved under; it is lost")
                       : QStringLiteral("the text typed in the editor since the last save of "
                                        "%1 is not saved; the file keeps what was saved last")
                             .arg(posix::displayPath(m_pageFile)));
    }
    if (m_settingsChanged) {
        LogMessage(
            LogPriority::Warning,
            QStringLiteral("the changed server name or seat is not written to %3 (server "
                           "name \"%1\", seat \"%2\")")
                .arg(m_serverName->text(), m_seat->text(), posix::displayPath(m_state.iniPath)));
    }
    if (!m_pages.pagesSaved || !DirExists(m_state.webRoot))
        return;
    LoggedProgress progress;
    QString error;
    CopyTreeResult copied;
    if (!ExportLocalPages(m_state, m_pages, &progress, &error, &copied, ReplaceRule::UnlessNewer)) {
        LogMessage(LogPriority::Error, QStringLiteral("cannot copy the pages saved since the last "
                                                      "copy: %1")
                                           .arg(error));
        return;
    }
    LogMessage(LogPriority::Info, QStringLiteral("pages saved since the last copy: %1 copied to %2")
                                      .arg(copied.filesCopied == 1
                                               ? QStringLiteral("1 file")
                                               : QStringLiteral("%1 files").arg(copied.filesCopied),
                                           posix::displayPath(SharedPageTree(m_state))));
    for (const KeptFile &kept : std::as_const(copied.keptNewer)) {
        LogMessage(LogPriority::Warning,
                   QStringLiteral("%1 is newer in %2 than here and was not replaced")
                       .arg(posix::displayPath(kept.relative),
                            posix::displayPath(SharedPageTree(m_state))));
    }
}

void ServerWindow::queryClose(bool &canClose)
{
    canClose = true;
    // Typed text first: saving it makes a page to copy, which the question below offers.
    if (!keepTypedText()) {
        canClose = false;
        return;
    }
    if (!m_settingsChanged && !m_pages.pagesSaved)
        return;
    switch (ConfirmQuestion(this, fromCp1252(CloseQuestion()), true)) {
    case Answer::Yes:
        // A failed settings write leaves by exception: the close is refused and nothing
        // is copied.
        if (m_settingsChanged)
            saveServerSettings();
        if (m_pages.pagesSaved && DirExists(m_state.webRoot))
            exportPages();
        break;
    case Answer::Cancel:
        canClose = false;
        break;
    case Answer::No:
        break;
    }
}

} // namespace www
