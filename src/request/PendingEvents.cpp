// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/PendingEvents.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QThread>

namespace www {

namespace {

// The event-loop levels (QThread::loopLevel) of the rounds that are open on this thread,
// innermost last, and the receivers of the round's end.
thread_local QList<int> t_openRounds;
thread_local QList<QPointer<QObject>> t_receivers;

// Open from construction to destruction, also when an exception unwinds.
class OpenRound
{
public:
    OpenRound() { t_openRounds.append(QThread::currentThread()->loopLevel()); }
    ~OpenRound() { t_openRounds.removeLast(); }
    OpenRound(const OpenRound &) = delete;
    OpenRound &operator=(const OpenRound &) = delete;
};

} // namespace

void ProcessPendingEvents()
{
    // One round, not a loop until nothing is left: what arrives meanwhile is handled by
    // the next round of whichever loop runs next. More rounds per request looked thorough
    // but cost dearly: while large frames are being sent the write notifiers keep every
    // round busy, so each request ran the maximum number of rounds and the answers nested
    // ever deeper (with 32 clients of a 100 KiB page, a tenth of the throughput and
    // stalls of a second).
    {
        const OpenRound open;
        QCoreApplication::sendPostedEvents();
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->processEvents(QEventLoop::AllEvents);
        else
            QCoreApplication::processEvents();
    }
    // What was queued before the round and what it found, in the order it arrived; last,
    // so that a handler that ran meanwhile does not make its caller look again (a busy
    // server would keep the handlers below it waiting, each round finding more).
    const QList<QPointer<QObject>> receivers = t_receivers;
    for (const QPointer<QObject> &receiver : receivers) {
        if (receiver) {
            QEvent roundEnd(RoundEndEventType());
            QCoreApplication::sendEvent(receiver, &roundEnd);
        }
    }
}

QEvent::Type AfterRoundEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

QEvent::Type RoundEndEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void AddRoundEndReceiver(QObject *receiver)
{
    t_receivers.append(receiver);
}

void RemoveRoundEndReceiver(QObject *receiver)
{
    t_receivers.removeIf([receiver](const QPointer<QObject> &p) { return p == receiver || !p; });
}

bool RoundIsOpen()
{
    return !t_openRounds.isEmpty() && t_openRounds.last() == QThread::currentThread()->loopLevel();
}

} // namespace www
