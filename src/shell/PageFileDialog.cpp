// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "shell/PageFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace www {

bool FileDialogSeam::s_armed = false;
QList<std::optional<QString>> FileDialogSeam::s_answers;
QList<FileDialogSeam::Use> FileDialogSeam::s_uses;

void FileDialogSeam::setNextFile(const QString &path)
{
    s_armed = true;
    s_answers.append(path);
}
void FileDialogSeam::setNextCancel()
{
    s_armed = true;
    s_answers.append(std::nullopt);
}
void FileDialogSeam::arm()
{
    s_armed = true;
}
QList<FileDialogSeam::Use> FileDialogSeam::uses()
{
    return s_uses;
}

void FileDialogSeam::reset()
{
    s_armed = false;
    s_answers.clear();
    s_uses.clear();
}

namespace {

// "*.*" of the Windows captions matches every name there, also one without a dot; Qt's
// "*.*" would not, so the pattern behind "alle Dateien (*.*)" is "*".
const QString kTextFilter = QStringLiteral("Textdatei (.txt) (*.txt)");
const QString kAllFilter = QStringLiteral("alle Dateien (*.*) (*)");

} // namespace

PageFileDialog::PageFileDialog(QWidget *owner, Kind kind, const QString &objectName)
    : m_dialog(new QFileDialog(owner))
{
    m_dialog->setObjectName(objectName);
    m_dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails
                         | QFileDialog::DontConfirmOverwrite);
    // A name typed into either dialog needs not exist: the open dialog passes it on, and
    // loading it then reports "Datei ... kann nicht geöffnet werden".
    m_dialog->setFileMode(QFileDialog::AnyFile);
    if (kind == Kind::Open) {
        m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
        m_dialog->setNameFilters({kTextFilter, kAllFilter});
    } else {
        m_dialog->setAcceptMode(QFileDialog::AcceptSave);
        m_dialog->setNameFilters({kTextFilter});
        m_dialog->setDefaultSuffix(QStringLiteral("txt"));
    }
    m_lastFilter = kTextFilter;
}

std::optional<QString> PageFileDialog::run(const QString &directory,
                                           const std::optional<QString> &offeredName)
{
    m_dialog->setDirectory(directory);
    m_dialog->selectNameFilter(m_lastFilter);
    // The name returned last is a full path: offered again, it also opens its folder,
    // so opening the next page of the same server starts where the last one was.
    const QString offered = offeredName.value_or(m_lastFile);
    if (offered.isEmpty()) {
        // selectFile() ignores an empty name and would leave the one typed last.
        if (auto *name = m_dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->clear();
    } else {
        m_dialog->selectFile(offered);
    }

    if (FileDialogSeam::s_armed) {
        FileDialogSeam::s_uses.append({m_dialog->objectName(), m_dialog->directory().absolutePath(),
                                       offered, m_dialog->selectedNameFilter()});
    }
    std::optional<QString> chosen;
    if (!FileDialogSeam::s_answers.isEmpty()) {
        chosen = FileDialogSeam::s_answers.takeFirst();
    } else if (m_dialog->exec() == QDialog::Accepted && !m_dialog->selectedFiles().isEmpty()) {
        chosen = m_dialog->selectedFiles().constFirst();
        // With HideNameFilterDetails the dialog reports the caption only, and takes
        // only the whole filter back in selectNameFilter.
        const QString shown = m_dialog->selectedNameFilter();
        for (const QString &filter : m_dialog->nameFilters()) {
            if (filter.startsWith(shown))
                m_lastFilter = filter;
        }
    }
    if (chosen)
        m_lastFile = *chosen;
    return chosen;
}

} // namespace www
