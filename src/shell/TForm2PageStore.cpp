// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers

// The page store half of the main window: the editor's four commands of the menu
// "&Datei", the page import at the first timer tick, "&Konfiguration speichern" with the
// page export, and the question before the window closes.

#include "shell/TForm2.h"

#include "pages/DirUtils.h"
#include "pages/PageFile.h"
#include "pages/PageSync.h"
#include "pages/SyncTexts.h"
#include "request/PendingEvents.h"
#include "settings/Settings.h"
#include "shell/Dialogs.h"
#include "shell/Twwwgross.h"
#include "text/Cp1252.h"
#include "text/Failure.h"

#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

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

} // namespace

// ---- Page editor ----------------------------------------------------------------------

QByteArray TForm2::editorBytes() const
{
    // toRawText, not toPlainText: toPlainText turns a no-break space (0xA0 on the page)
    // into a blank. Block and soft line separators become CR LF in EditorTextToBytes.
    return www::EditorTextToBytes(MeWWW->document()->toRawText());
}

void TForm2::writeEditorTo(const QByteArray &path)
{
    QString error;
    if (!www::SavePageFile(path, editorBytes(), &error))
        throw www::UserError(error);
    m_pages.PagesSaved = true;
}

void TForm2::forceWebRoot()
{
    // A plain failure is left to the dialog; only a relative web root whose first folder
    // is missing ends the command, before the dialog opens.
    if (www::DirExists(m_state.WebRoot))
        return;
    QString error;
    if (www::ForceDirectories(m_state.WebRoot, &error) == www::ForceResult::Raised)
        throw www::UserError(error);
}

void TForm2::Neu2Click()
{
    MeWWW->clear();
    m_state.PageFileName.clear();
    UpdateCaption();
}

void TForm2::ffnen1Click()
{
    forceWebRoot();
    const std::optional<QString> chosen = OpenDialog1.run(QFile::decodeName(m_state.WebRoot));
    if (!chosen)
        return;
    const QByteArray path = QFile::encodeName(*chosen);
    QByteArray text;
    QString error;
    if (!www::LoadPageFile(path, &text, &error))
        throw www::UserError(error);
    MeWWW->setPlainText(www::BytesToEditorText(text));
    m_state.PageFileName = path;
    UpdateCaption();
}

void TForm2::Speichernunter1Click()
{
    forceWebRoot();
    const std::optional<QString> chosen = SaveDialog1.run(QFile::decodeName(m_state.WebRoot));
    if (!chosen)
        return;
    // Bound to the new name before the write: a failed write leaves it in the caption, and
    // the next "&Speichern" tries it again.
    m_state.PageFileName = QFile::encodeName(*chosen);
    UpdateCaption();
    writeEditorTo(m_state.PageFileName);
}

void TForm2::Speichern1Click()
{
    if (m_state.PageFileName.isEmpty()) {
        Speichernunter1Click();
        return;
    }
    writeEditorTo(m_state.PageFileName);
}

// ---- Configuration directory ----------------------------------------------------------

void TForm2::saveServerSettings()
{
    QString error;
    if (!www::SaveServerSettings(m_state.IniPath, m_state.LocalAddress,
                                 www::toCp1252(EdServer->text()), www::toCp1252(edPlatz->text()),
                                 &error)) {
        throw www::UserError(error);
    }
    SettingsChanged = false;
}

void TForm2::ImportPages()
{
    www::Answer answer = www::Answer::No;
    if (www::ShouldOfferImport(m_state)) {
        answer = www::ConfirmQuestion(
            this, www::fromCp1252(www::ImportQuestion(m_state.LocalAddress)), false);
    }
    if (answer != www::Answer::Yes)
        return;

    WaitCursor wait;
    www::CopyProgressScope progress(m_copyProgress);
    QString error;
    // Events waiting now (a request, a repaint) run once, before the copy starts.
    if (!www::ImportSharedPages(m_state, &m_copyProgress, &www::ProcessPendingEvents, &error)) {
        throw www::UserError(error);
    }
}

void TForm2::ExportPages()
{
    WaitCursor wait;
    www::CopyProgressScope progress(m_copyProgress);
    QString error;
    if (!www::ExportLocalPages(m_state, m_pages, &m_copyProgress, &error))
        throw www::UserError(error);
}

void TForm2::Konfigurationspeichern1Click()
{
    // Written also when nothing changed; a failed write ends the command here, with
    // SettingsChanged still set and nothing copied.
    saveServerSettings();
    SettingsChanged = false;
    if (www::DirExists(m_state.WebRoot))
        ExportPages();
    m_pages.PagesSaved = false;
}

void TForm2::FormCloseQuery(bool &CanClose)
{
    CanClose = true;
    if (!SettingsChanged && !m_pages.PagesSaved)
        return;
    switch (www::ConfirmQuestion(this, www::fromCp1252(www::CloseQuestion()), true)) {
    case www::Answer::Yes:
        // A failed settings write leaves by exception: the close is refused and nothing
        // is copied.
        if (SettingsChanged)
            saveServerSettings();
        if (m_pages.PagesSaved && www::DirExists(m_state.WebRoot))
            ExportPages();
        break;
    case www::Answer::Cancel:
        CanClose = false;
        break;
    case www::Answer::No:
        break;
    }
}
