// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QList>
#include <QString>

#include <optional>

class QFileDialog;
class QWidget;

namespace www {

// One of the page editor's two file dialogs ("Ö&ffnen ..." and "Speichern &unter ..."),
// created once and owned by the main window, so that it keeps from one use to the next
// the file name it returned last and the filter chosen last. A cancelled use changes
// neither: both are put back before every showing.
//
// Qt's own (non-native) dialog is used everywhere, so the options below mean the same on
// every desktop. The filters keep their Windows captions ("alle Dateien (*.*)"); the
// patterns behind them are Qt's, and HideNameFilterDetails shows only the caption.
class PageFileDialog
{
public:
    enum class Kind {
        Open, // "Textdatei (.txt)" and "alle Dateien (*.*)"; a typed name of a missing file is
              // accepted
        Save, // "Textdatei (.txt)" only; ".txt" added to a name without suffix; no overwrite
              // question
    };

    PageFileDialog(QWidget *owner, Kind kind, const QString &objectName);

    // Shows the dialog modally, starting in directory, with the name returned last
    // offered (a full path, so its folder is shown instead), or with offeredName when one
    // is given (empty: no name). Returns the chosen full path, or nothing when the user
    // cancelled. Socket events go on being handled while it is open.
    std::optional<QString> run(const QString &directory,
                               const std::optional<QString> &offeredName = std::nullopt);

    QFileDialog *dialog() const { return m_dialog; }
    QString lastFileName() const { return m_lastFile; }
    QString lastFilter() const { return m_lastFilter; }

private:
    QFileDialog *m_dialog;
    QString m_lastFile;
    QString m_lastFilter;
};

// Test seam in the manner of DialogSeam: queued answers are taken by the next file
// dialogs instead of showing them. Once a test has armed the seam (with any of the
// setters), every use is recorded with the state the dialog was shown in, until reset().
// Production code never calls these.
class FileDialogSeam
{
public:
    struct Use
    {
        QString dialog;    // objectName: "openPageDialog" or "savePageDialog"
        QString directory; // the folder the dialog showed first
        QString fileName;  // the name offered (last returned, empty at first use)
        QString filter;    // the name filter selected, as the dialog shows it
    };

    static void setNextFile(const QString &path);
    static void setNextCancel();
    // Records the uses from now on, without answering any.
    static void arm();
    static QList<Use> uses();
    static void reset();

private:
    friend class PageFileDialog;
    static bool s_armed;
    static QList<std::optional<QString>> s_answers;
    static QList<Use> s_uses;
};

} // namespace www
