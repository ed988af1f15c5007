// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/PendingEvents.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

namespace www {

void ProcessPendingEvents()
{
    // One round, not a loop until nothing is left: what arrives meanwhile is handled by
    // the next round of whichever loop runs next. More rounds per request looked thorough
    // but cost dearly: while large frames are being sent the write notifiers keep every
    // round busy, so each request ran the maximum number of rounds and the answers nested
    // ever deeper (with 32 clients of a 100 KiB page, a tenth of the throughput and
    // stalls of a second).
    QCoreApplication::sendPostedEvents();
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->processEvents(QEventLoop::AllEvents);
    else
        QCoreApplication::processEvents();
    // Not another round: only what this one found and queued until all of it was seen.
    QCoreApplication::sendPostedEvents(nullptr, AfterRoundEventType());
}

QEvent::Type AfterRoundEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace www
