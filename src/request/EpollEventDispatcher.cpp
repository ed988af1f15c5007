// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/EpollEventDispatcher.h"

#include "request/Logging.h"

#ifdef __linux__

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace www {

namespace {

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Ready events taken from the kernel per round; more stay ready for the next one.
constexpr int kMaxEvents = 256;

} // namespace

EpollEventDispatcher::EpollEventDispatcher(QObject *parent)
    : QAbstractEventDispatcher(parent)
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_epoll >= 0 && m_wakeFd >= 0) {
        epoll_event event {};
        event.events = EPOLLIN;
        event.data.fd = m_wakeFd;
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wakeFd, &event) != 0) {
            ::close(m_wakeFd);
            m_wakeFd = -1;
        }
    }
    if (!isValid()) {
        qCWarning(lcRequest).noquote()
            << QStringLiteral("epoll is not available here (%1); Qt's event dispatcher "
                              "serves instead")
                   .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
}

EpollEventDispatcher::~EpollEventDispatcher()
{
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    if (m_epoll >= 0)
        ::close(m_epoll);
}

void EpollEventDispatcher::registerSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = int(notifier->socket());
    Notifiers &entry = m_notifiers[fd];
    switch (notifier->type()) {
    case QSocketNotifier::Read:
        entry.read = notifier;
        break;
    case QSocketNotifier::Write:
        entry.write = notifier;
        break;
    case QSocketNotifier::Exception:
        entry.exception = notifier;
        break;
    }
    updateInterest(fd);
}

void EpollEventDispatcher::unregisterSocketNotifier(QSocketNotifier *notifier)
{
    if (m_pendingEvents.remove(notifier))
        m_pending.removeOne(notifier);
    const int fd = int(notifier->socket());
    auto it = m_notifiers.find(fd);
    if (it == m_notifiers.end())
        return;
    if (it->read == notifier)
        it->read = nullptr;
    if (it->write == notifier)
        it->write = nullptr;
    if (it->exception == notifier)
        it->exception = nullptr;
    updateInterest(fd);
}

void EpollEventDispatcher::updateInterest(int fd)
{
    auto it = m_notifiers.find(fd);
    if (it == m_notifiers.end())
        return;
    Notifiers &entry = *it;
    quint32 wanted = 0;
    if (entry.read)
        wanted |= EPOLLIN | EPOLLRDHUP;
    if (entry.write)
        wanted |= EPOLLOUT;
    if (entry.exception)
        wanted |= EPOLLPRI;

    if (wanted == 0) {
        // The descriptor may be closed already, which took it out of the set.
        if (entry.inEpoll)
            ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
        m_unpollable.removeOne(fd);
        m_notifiers.erase(it);
        return;
    }
    if (!entry.pollable)
        return;
    epoll_event event {};
    event.events = wanted;
    event.data.fd = fd;
    int op = entry.inEpoll ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
    int result = ::epoll_ctl(m_epoll, op, fd, &event);
    if (result != 0 && errno == ENOENT && op == EPOLL_CTL_MOD) {
        // Closed and opened again under the same number since it was added.
        op = EPOLL_CTL_ADD;
        result = ::epoll_ctl(m_epoll, op, fd, &event);
    } else if (result != 0 && errno == EEXIST && op == EPOLL_CTL_ADD) {
        op = EPOLL_CTL_MOD;
        result = ::epoll_ctl(m_epoll, op, fd, &event);
    }
    if (result == 0) {
        entry.inEpoll = true;
    } else if (errno == EPERM) {
        // epoll takes no regular files; poll() reports them as always ready.
        entry.pollable = false;
        m_unpollable.append(fd);
    }
}

void EpollEventDispatcher::queue(QSocketNotifier *notifier, quint32 events)
{
    if (!notifier || !notifier->isEnabled())
        return;
    const auto it = m_pendingEvents.find(notifier);
    if (it != m_pendingEvents.end()) {
        *it |= events;
        return;
    }
    m_pendingEvents.insert(notifier, events);
    m_pending.append(notifier);
}

int EpollEventDispatcher::activateNotifiers()
{
    int activated = 0;
    // A nested round may take entries from this queue; unregistering removes them.
    while (!m_pending.isEmpty()) {
        QSocketNotifier *notifier = m_pending.takeFirst();
        const quint32 outer = std::exchange(m_activating, m_pendingEvents.take(notifier));
        QEvent event(QEvent::SockAct);
        QCoreApplication::sendEvent(notifier, &event);
        m_activating = outer;
        ++activated;
    }
    return activated;
}

void EpollEventDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                                         QObject *object)
{
    const qint64 due = nowMs() + qMax<qint64>(0, interval);
    m_timers.push_back(Timer {timerId, qMax<qint64>(0, interval), timerType, object, due});
}

std::vector<EpollEventDispatcher::Timer>::iterator EpollEventDispatcher::findTimer(int timerId)
{
    return std::find_if(m_timers.begin(), m_timers.end(),
                        [timerId](const Timer &t) { return t.id == timerId; });
}

bool EpollEventDispatcher::unregisterTimer(int timerId)
{
    const auto it = findTimer(timerId);
    if (it == m_timers.end())
        return false;
    m_timers.erase(it);
    return true;
}

bool EpollEventDispatcher::unregisterTimers(QObject *object)
{
    const auto old = m_timers.size();
    std::erase_if(m_timers, [object](const Timer &t) { return t.object == object; });
    return m_timers.size() != old;
}

QList<QAbstractEventDispatcher::TimerInfo>
EpollEventDispatcher::registeredTimers(QObject *object) const
{
    QList<TimerInfo> list;
    for (const Timer &t : m_timers) {
        if (t.object == object)
            list.append(TimerInfo(t.id, int(t.interval), t.type));
    }
    return list;
}

int EpollEventDispatcher::remainingTime(int timerId)
{
    const auto it = findTimer(timerId);
    if (it == m_timers.end())
        return -1;
    return int(qMax<qint64>(0, it->due - nowMs()));
}

int EpollEventDispatcher::activateTimers()
{
    const qint64 now = nowMs();
    // The timers due now, earliest first; those a timer event adds or removes meanwhile
    // are looked up again by id.
    std::vector<std::pair<qint64, int>> due;
    for (const Timer &t : m_timers) {
        if (!t.running && t.due <= now)
            due.emplace_back(t.due, t.id);
    }
    std::sort(due.begin(), due.end());
    int fired = 0;
    for (const auto &entry : due) {
        auto it = findTimer(entry.second);
        if (it == m_timers.end() || it->running)
            continue;
        it->running = true;
        // The next expiry counts from the one just reached, unless that would fall
        // behind (a busy or suspended loop): then from now.
        it->due = it->due + it->interval > now ? it->due + it->interval : now + it->interval;
        QObject *object = it->object;
        QTimerEvent event(entry.second);
        QCoreApplication::sendEvent(object, &event);
        ++fired;
        it = findTimer(entry.second);
        if (it != m_timers.end())
            it->running = false;
    }
    return fired;
}

int EpollEventDispatcher::waitTimeoutMs(bool canWait) const
{
    if (!canWait || !m_unpollable.isEmpty() || !m_pending.isEmpty())
        return 0;
    qint64 nearest = -1;
    for (const Timer &t : m_timers) {
        if (!t.running && (nearest < 0 || t.due < nearest))
            nearest = t.due;
    }
    if (nearest < 0)
        return -1;
    return int(qBound<qint64>(0, nearest - nowMs(), qint64(24) * 3600 * 1000));
}

bool EpollEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    m_interrupted.store(false);
    // Every event posted up to here is sent now; what is posted from here on sets the
    // flag again, and then the round does not wait.
    m_wakeUpPending.store(false);
    Q_EMIT awake();
    QCoreApplication::sendPostedEvents();

    const bool canWait = (flags & QEventLoop::WaitForMoreEvents) && !m_interrupted.load();
    if (canWait)
        Q_EMIT aboutToBlock();

    // A round nested in a notifier's handler (the request handler's round before each
    // answer) while notifiers found ready before are still waiting serves those and does
    // not ask the kernel again: it would only report them once more (epoll is
    // level-triggered, and re-checking every ready connection on every nested round cost
    // a fifth of the server's time under load). What became ready meanwhile is fetched by
    // the first round that finds nothing waiting, before anything can wait.
    epoll_event events[kMaxEvents];
    int ready = 0;
    if (canWait || m_pending.isEmpty()) {
        const int timeoutMs = waitTimeoutMs(canWait && !m_wakeUpPending.load());
        do {
            ready = ::epoll_wait(m_epoll, events, kMaxEvents, timeoutMs);
        } while (ready < 0 && errno == EINTR);
    }
    if (canWait)
        Q_EMIT awake();

    for (int i = 0; i < ready; ++i) {
        const int fd = events[i].data.fd;
        const quint32 got = events[i].events;
        if (fd == m_wakeFd) {
            std::uint64_t count;
            [[maybe_unused]] const auto n = ::read(m_wakeFd, &count, sizeof count);
            continue;
        }
        const auto it = m_notifiers.constFind(fd);
        if (it == m_notifiers.constEnd())
            continue;
        // As with poll(): hang-up and errors wake readers and writers, so that they
        // find out by reading or writing.
        if (got & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))
            queue(it->read, got);
        if (got & (EPOLLOUT | EPOLLHUP | EPOLLERR))
            queue(it->write, got);
        if (got & EPOLLPRI)
            queue(it->exception, got);
    }
    for (int fd : std::as_const(m_unpollable)) {
        const auto it = m_notifiers.constFind(fd);
        if (it != m_notifiers.constEnd()) {
            queue(it->read, EPOLLIN);
            queue(it->write, EPOLLOUT);
        }
    }

    int handled = 0;
    if (!(flags & QEventLoop::X11ExcludeTimers))
        handled += activateTimers();
    if (!(flags & QEventLoop::ExcludeSocketNotifiers))
        handled += activateNotifiers();
    return handled > 0;
}

void EpollEventDispatcher::wakeUp()
{
    if (m_wakeUpPending.exchange(true))
        return; // already on its way
    // This thread is not waiting in epoll_wait() when it posts: its next round finds the
    // flag and does not wait. Saves writing and reading the eventfd for every event the
    // thread posts to itself (the server socket's delivery, once per request).
    if (QThread::currentThread() == thread())
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(m_wakeFd, &one, sizeof one);
}

void EpollEventDispatcher::interrupt()
{
    m_interrupted.store(true);
    wakeUp();
}

} // namespace www

#endif // __linux__
