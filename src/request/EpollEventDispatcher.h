// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QAbstractEventDispatcher>
#include <QHash>
#include <QList>

#include <atomic>
#include <vector>

class QSocketNotifier;

namespace www {

// An event dispatcher for a thread without windows, built on Linux's epoll (built on
// Linux only).
//
// Qt's own dispatcher hands every enabled socket notifier to poll() on each round, so a
// round costs as much as there are connections, and the request handler runs one round
// per request. Here the kernel keeps the set: a round asks only for what is ready.
//
// The behaviour is that of Qt's dispatcher: posted events first, then timers and socket
// notifiers; a notifier found ready is activated once per round, not at all if it is
// disabled or deleted before its turn; a round nested in a notifier's handler activates
// what the outer round found and has not activated yet; a timer does not fire again
// while its own event runs. wakeUp() and interrupt() may be called from any thread.
class EpollEventDispatcher final : public QAbstractEventDispatcher
{
    Q_OBJECT

public:
    explicit EpollEventDispatcher(QObject *parent = nullptr);
    ~EpollEventDispatcher() override;

    // False when the kernel refused epoll or eventfd (a warning on lcRequest says so); use
    // Qt's dispatcher then.
    bool isValid() const { return m_epoll >= 0 && m_wakeFd >= 0; }

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;

    // The epoll events the kernel reported for the socket notifier that is being
    // activated right now (EPOLLIN, EPOLLRDHUP, EPOLLHUP, EPOLLERR ...), so that its
    // handler knows, without asking the kernel again, whether the peer's end is already
    // there; 0 outside an activation.
    quint32 activatingEvents() const { return m_activating; }

    void registerSocketNotifier(QSocketNotifier *notifier) override;
    void unregisterSocketNotifier(QSocketNotifier *notifier) override;

    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                       QObject *object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject *object) override;
    QList<TimerInfo> registeredTimers(QObject *object) const override;
    int remainingTime(int timerId) override;

    void wakeUp() override;
    void interrupt() override;

private:
    struct Notifiers
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
        QSocketNotifier *exception = nullptr;
        bool inEpoll = false;
        bool pollable = true; // false for descriptors epoll refuses (regular files)
    };
    struct Timer
    {
        int id;
        qint64 interval;
        Qt::TimerType type;
        QObject *object;
        qint64 due;           // milliseconds on the monotonic clock
        bool running = false; // its timer event is being delivered
    };

    void updateInterest(int fd);
    void queue(QSocketNotifier *notifier, quint32 events);
    int activateTimers();
    int activateNotifiers();
    int waitTimeoutMs(bool canWait) const;
    std::vector<Timer>::iterator findTimer(int timerId);

    int m_epoll = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_wakeUpPending {false};
    std::atomic<bool> m_interrupted {false};
    QHash<int, Notifiers> m_notifiers;
    QList<int> m_unpollable; // descriptors that count as always ready
    // Found ready and not activated yet, in the order found, with what the kernel
    // reported for them; shared by nested rounds.
    QList<QSocketNotifier *> m_pending;
    QHash<QSocketNotifier *, quint32> m_pendingEvents;
    quint32 m_activating = 0;
    std::vector<Timer> m_timers;
};

} // namespace www
