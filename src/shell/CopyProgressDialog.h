// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "pages/CopyTree.h"

#include <QElapsedTimer>
#include <QStringList>

class QProgressDialog;
class QWidget;

namespace www {

// The progress window of a page tree copy: a bar and a cancel button, no file names, and
// no title of its own (the application's name). It belongs to the main window and lives
// for the whole run; it appears only when a copy takes longer than half a second.
//
// While it is open the event loop keeps running (step() lets pending events through), so
// clients are still answered during a long copy. The window is application-modal, so the
// user cannot start another command meanwhile.
//
// Items that fail are collected and reported together in one message after the copy
// (begin()/finish()), not one box per item: a folder that cannot be written takes its
// whole subtree with it, and a box for each file would have to be clicked away one by one.
class CopyProgressDialog : public CopyProgress
{
public:
    explicit CopyProgressDialog(QWidget *owner);

    // Before a copy: clears what the last copy left.
    void begin();
    // After a copy, also after a failure: hides the window and shows the collected
    // failures in one message box, if any.
    void finish();

    bool step(qint64 done, qint64 total) override;
    void itemFailed(const QByteArray &path, const QString &message) override;

    QProgressDialog *dialog() const { return m_dialog; }
    QStringList failures() const { return m_failures; }

    // At most this many failures are listed in the message; the rest are counted.
    static constexpr int kListedFailures = 15;

private:
    QWidget *m_owner;
    QProgressDialog *m_dialog;
    QStringList m_failures;
    QElapsedTimer m_sinceEvents;
};

// Runs begin() on construction and finish() on destruction, so every path out of a copy
// closes the window.
class CopyProgressScope
{
public:
    explicit CopyProgressScope(CopyProgressDialog &progress)
        : m_progress(progress)
    {
        m_progress.begin();
    }
    ~CopyProgressScope();
    CopyProgressScope(const CopyProgressScope &) = delete;
    CopyProgressScope &operator=(const CopyProgressScope &) = delete;

private:
    CopyProgressDialog &m_progress;
};

} // namespace www
