// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "shell/CopyProgressDialog.h"

#include "request/PendingEvents.h"
#include "shell/Dialogs.h"

#include <QProgressDialog>

namespace www {

namespace {

// The bar counts in thousandths: the copy counts bytes in 64 bits, the bar in an int.
constexpr int kSteps = 1000;

// Events are let through at most this often; a copy of many small files would otherwise
// spend its time in the event loop.
constexpr int kEventIntervalMs = 20;

} // namespace

CopyProgressDialog::CopyProgressDialog(QWidget *owner)
    : m_owner(owner)
    , m_dialog(new QProgressDialog(owner))
{
    m_dialog->setObjectName(QStringLiteral("CopyProgress"));
    m_dialog->setWindowTitle(ApplicationTitle());
    m_dialog->setLabelText(QString());
    m_dialog->setCancelButtonText(QStringLiteral("Abbrechen"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setRange(0, kSteps);
    m_dialog->setMinimumDuration(500);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    // A QProgressDialog starts a timer in its constructor that shows it after the minimum
    // duration, copy or not; reset() stops it.
    m_dialog->reset();
    m_dialog->hide();
}

void CopyProgressDialog::begin()
{
    m_failures.clear();
    m_dialog->reset();
    m_sinceEvents.invalidate();
}

bool CopyProgressDialog::step(qint64 done, qint64 total)
{
    const int value = total > 0 ? int(qBound(qint64(0), done * kSteps / total, qint64(kSteps))) : 0;
    // The first call (done 0) starts the dialog's own clock for the minimum duration.
    if (value != m_dialog->value() || !m_sinceEvents.isValid())
        m_dialog->setValue(value);
    if (!m_sinceEvents.isValid() || m_sinceEvents.elapsed() >= kEventIntervalMs) {
        ProcessPendingEvents();
        m_sinceEvents.start();
    }
    return !m_dialog->wasCanceled();
}

void CopyProgressDialog::itemFailed(const QByteArray &, const QString &message)
{
    m_failures.append(message);
}

void CopyProgressDialog::finish()
{
    m_dialog->reset();
    m_dialog->hide();
    if (m_failures.isEmpty())
        return;
    QStringList lines = m_failures.mid(0, kListedFailures);
    if (m_failures.size() > kListedFailures)
        lines.append(QStringLiteral("... und %1 weitere").arg(m_failures.size() - kListedFailures));
    const QString text = QStringLiteral("Beim Kopieren ist nicht alles gelungen:\n\n")
                         + lines.join(QLatin1Char('\n'));
    m_failures.clear();
    ShowMessage(m_owner, text);
}

CopyProgressScope::~CopyProgressScope()
{
    try {
        m_progress.finish();
    } catch (...) {
        // The copy's own report must not turn an unwinding error into a termination.
    }
}

} // namespace www
