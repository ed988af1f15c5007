// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// What the request service needs from the event loop, checked on whichever dispatcher
// the test program runs on: Qt's own, and (as test_event_dispatcher_epoll) the epoll
// dispatcher of www-serverd. Both must pass the same cases.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QTemporaryFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Runs rounds of the event loop until done() or the time is up.
template <typename Done>
bool spinUntil(Done done, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A connected pair of local stream sockets, closed at the end.
struct SocketPair
{
    SocketPair()
    {
        ok = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fd) == 0;
    }
    ~SocketPair()
    {
        for (int &f : fd) {
            if (f >= 0)
                ::close(f);
        }
    }
    void send(const char *text = "x") const { [[maybe_unused]] auto n = ::write(fd[0], text, 1); }
    int drain() const
    {
        char buffer[64];
        return int(::read(fd[1], buffer, sizeof buffer));
    }
    int fd[2] = {-1, -1};
    bool ok = false;
};

// A notifier on a pair of its own, made ready by arm(): once it has fired, the loop has
// run a round that looked at every notifier ready before arm() was called. The positive
// signal before checking that another notifier did not fire.
struct MarkerNotifier
{
    MarkerNotifier()
        : notifier(pair.fd[1], QSocketNotifier::Read)
    {
        QObject::connect(&notifier, &QSocketNotifier::activated, [this] {
            pair.drain();
            fired = true;
        });
    }
    // Runs rounds of the loop until the marker has fired.
    bool arm()
    {
        fired = false;
        pair.send();
        return spinUntil([this] { return fired; });
    }
    SocketPair pair;
    QSocketNotifier notifier;
    bool fired = false;
};

// A single-shot timer of intervalMs started now; once it has fired, every timer due
// before it has had its turn. The positive signal before checking that a timer stayed
// quiet.
bool waitForTimerOf(int intervalMs)
{
    bool fired = false;
    QObject context;
    QTimer::singleShot(intervalMs, &context, [&fired] { fired = true; });
    return spinUntil([&fired] { return fired; });
}

// Ends loop after 5 s, so that a loop left waiting for nothing ends the test instead of
// hanging it.
void watch(QTimer &watchdog, QEventLoop &loop)
{
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
    watchdog.start(5000);
}

// Posts an event (from any thread) that notes it ran and ends loop.
void postQuit(QEventLoop &loop, bool &ran)
{
    QMetaObject::invokeMethod(
        &loop,
        [&loop, &ran] {
            ran = true;
            loop.quit();
        },
        Qt::QueuedConnection);
}

class Ticker : public QObject
{
public:
    using QObject::QObject;
    int ticks = 0;
    int depth = 0;
    int maxDepth = 0;
    std::function<void()> onTick;

protected:
    void timerEvent(QTimerEvent *) override
    {
        ++ticks;
        ++depth;
        maxDepth = qMax(maxDepth, depth);
        if (onTick)
            onTick();
        --depth;
    }
};

} // namespace

TEST(EventDispatcher, timers_fireOnceRepeatAndStop)
{
    QElapsedTimer clock;
    clock.start();
    bool single = false;
    qint64 firedAfter = -1;
    QTimer::singleShot(30, [&] {
        single = true;
        firedAfter = clock.elapsed();
    });
    Ticker ticker;
    const int id = ticker.startTimer(5);
    ASSERT_GT(id, 0);
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(&ticker);
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers.first().timerId, id);
    EXPECT_EQ(timers.first().interval, 5);
    const int remaining = QAbstractEventDispatcher::instance()->remainingTime(id);
    EXPECT_GE(remaining, 0);
    EXPECT_LE(remaining, 5);

    ASSERT_TRUE(spinUntil([&] { return single && ticker.ticks >= 3; }));
    EXPECT_GE(firedAfter, 29);
    ticker.killTimer(id);
    EXPECT_EQ(QAbstractEventDispatcher::instance()->remainingTime(id), -1);
    const int ticks = ticker.ticks;
    ASSERT_TRUE(waitForTimerOf(20)); // four of the killed timer's intervals
    EXPECT_EQ(ticker.ticks, ticks);
}

TEST(EventDispatcher, timer_killedInItsOwnEvent_staysQuiet)
{
    Ticker ticker;
    int id = ticker.startTimer(1);
    ticker.onTick = [&] { ticker.killTimer(id); };
    ASSERT_TRUE(spinUntil([&] { return ticker.ticks == 1; }));
    ASSERT_TRUE(waitForTimerOf(10));
    EXPECT_EQ(ticker.ticks, 1);
}

// A handler that runs the event loop itself (as the request handler does) must not be
// entered again by its own timer.
TEST(EventDispatcher, timer_doesNotFireWhileItsEventRuns)
{
    Ticker ticker;
    const int id = ticker.startTimer(1);
    // Until a timer of several of its intervals has fired inside.
    ticker.onTick = [&] { EXPECT_TRUE(waitForTimerOf(10)); };
    ASSERT_TRUE(spinUntil([&] { return ticker.ticks >= 3; }));
    ticker.killTimer(id);
    EXPECT_EQ(ticker.maxDepth, 1);
}

TEST(EventDispatcher, readNotifier_firesForDataAndHangUp_notWhenDisabled)
{
    SocketPair pair;
    ASSERT_TRUE(pair.ok);
    QSocketNotifier notifier(pair.fd[1], QSocketNotifier::Read);
    int fired = 0;
    int lastRead = -2;
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        ++fired;
        lastRead = pair.drain();
    });

    pair.send();
    ASSERT_TRUE(spinUntil([&] { return fired == 1; }));
    EXPECT_EQ(lastRead, 1);

    notifier.setEnabled(false);
    pair.send();
    MarkerNotifier marker;
    ASSERT_TRUE(marker.arm());
    EXPECT_EQ(fired, 1);
    notifier.setEnabled(true);
    ASSERT_TRUE(spinUntil([&] { return fired == 2; })) << "data waiting while disabled";

    ::close(pair.fd[0]);
    pair.fd[0] = -1;
    // The end of the stream stays readable: it fires until the notifier is disabled.
    ASSERT_TRUE(spinUntil([&] { return fired >= 3; })) << "hang-up";
    EXPECT_EQ(lastRead, 0);
    notifier.setEnabled(false);
}

TEST(EventDispatcher, writeNotifier_firesWhileThereIsRoom)
{
    SocketPair pair;
    ASSERT_TRUE(pair.ok);
    QSocketNotifier notifier(pair.fd[0], QSocketNotifier::Write);
    int fired = 0;
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        if (++fired == 2)
            notifier.setEnabled(false);
    });
    ASSERT_TRUE(spinUntil([&] { return fired == 2; }));
    MarkerNotifier marker;
    ASSERT_TRUE(marker.arm());
    EXPECT_EQ(fired, 2);
}

// Two connections ready in the same round: whichever handler runs first disables or
// deletes the other's notifier, which then must not fire.
TEST(EventDispatcher, notifierDisabledOrDeletedByAnotherHandler_doesNotFire)
{
    for (const bool deleteIt : {false, true}) {
        SCOPED_TRACE(deleteIt ? "deleted" : "disabled");
        SocketPair a, b;
        ASSERT_TRUE(a.ok && b.ok);
        auto na = std::make_unique<QSocketNotifier>(a.fd[1], QSocketNotifier::Read);
        auto nb = std::make_unique<QSocketNotifier>(b.fd[1], QSocketNotifier::Read);
        int fired = 0;
        const auto silenceOther = [&](const SocketPair &own,
                                      std::unique_ptr<QSocketNotifier> &other) {
            ++fired;
            own.drain();
            if (!other)
                return;
            if (deleteIt)
                other.reset();
            else
                other->setEnabled(false);
        };
        QObject::connect(na.get(), &QSocketNotifier::activated, [&] { silenceOther(a, nb); });
        QObject::connect(nb.get(), &QSocketNotifier::activated, [&] { silenceOther(b, na); });
        a.send();
        b.send();
        ASSERT_TRUE(spinUntil([&] { return fired >= 1; }));
        MarkerNotifier marker;
        ASSERT_TRUE(marker.arm());
        EXPECT_EQ(fired, 1);
    }
}

// The request handler runs one round of the event loop before it answers: a request of
// another client that is waiting is handled inside that round, and only there.
TEST(EventDispatcher, roundInsideAHandler_servesTheOtherReadyNotifierOnce)
{
    SocketPair a, b;
    ASSERT_TRUE(a.ok && b.ok);
    QSocketNotifier na(a.fd[1], QSocketNotifier::Read);
    QSocketNotifier nb(b.fd[1], QSocketNotifier::Read);
    int firedA = 0, firedB = 0, nestedFirings = 0;
    int depth = 0;
    const auto handler = [&](const SocketPair &pair, int &fired) {
        ++fired;
        pair.drain();
        if (depth > 0)
            ++nestedFirings;
        ++depth;
        QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
        --depth;
    };
    QObject::connect(&na, &QSocketNotifier::activated, [&] { handler(a, firedA); });
    QObject::connect(&nb, &QSocketNotifier::activated, [&] { handler(b, firedB); });
    a.send();
    b.send();
    ASSERT_TRUE(spinUntil([&] { return firedA == 1 && firedB == 1; }));
    MarkerNotifier marker;
    ASSERT_TRUE(marker.arm());
    EXPECT_EQ(firedA, 1);
    EXPECT_EQ(firedB, 1);
    EXPECT_EQ(nestedFirings, 1) << "the second was served inside the first one's round";
}

TEST(EventDispatcher, postedEventFromAnotherThread_wakesTheWaitingLoop)
{
    QEventLoop loop;
    bool ran = false;
    QTimer watchdog;
    watch(watchdog, loop);
    QElapsedTimer clock;
    clock.start();
    std::thread other([&] {
        // Long enough for the loop to be asleep in its wait, which nothing reports.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        postQuit(loop, ran);
    });
    loop.exec();
    other.join();
    EXPECT_TRUE(ran);
    EXPECT_LT(clock.elapsed(), 4000);
}

// An event the loop's own thread posts while a round runs (from a notifier, a timer or a
// posted event of its own) is sent by the next round, which must not wait for anything
// else first: nothing else comes, so a loop that waited would sit until the watchdog.
TEST(EventDispatcher, postedEventFromTheLoopsOwnThread_isSentWithoutWaiting)
{
    enum class From { Notifier, Timer, PostedEvent };
    for (From from : {From::Notifier, From::Timer, From::PostedEvent}) {
        SCOPED_TRACE(int(from));
        QEventLoop loop;
        bool ran = false;
        const auto post = [&] { postQuit(loop, ran); };
        QTimer watchdog;
        watch(watchdog, loop);
        SocketPair pair;
        ASSERT_TRUE(pair.ok);
        QSocketNotifier notifier(pair.fd[1], QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
            pair.drain();
            post();
        });
        switch (from) {
        case From::Notifier:
            pair.send();
            break;
        case From::Timer:
            QTimer::singleShot(1, &loop, post);
            break;
        case From::PostedEvent:
            QMetaObject::invokeMethod(&loop, post, Qt::QueuedConnection);
            break;
        }
        QElapsedTimer clock;
        clock.start();
        loop.exec();
        EXPECT_TRUE(ran);
        EXPECT_LT(clock.elapsed(), 4000);
    }
}

TEST(EventDispatcher, exitFromAnotherThread_endsTheLoop)
{
    QEventLoop loop;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool watchdogFired = false;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        watchdogFired = true;
        loop.exit(1);
    });
    watchdog.start(5000);
    std::thread other([&] {
        // Long enough for the loop to be asleep in its wait, which nothing reports.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        loop.exit(7);
    });
    const int code = loop.exec();
    other.join();
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(code, 7);
}

TEST(EventDispatcher, aboutToBlock_comesBeforeWaiting_andDeleteLaterIsDone)
{
    int blocks = 0;
    const auto connection =
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, [&] { ++blocks; });
    QPointer<QObject> doomed = new QObject;
    doomed->deleteLater();
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    EXPECT_GE(blocks, 1);
    EXPECT_TRUE(doomed.isNull());
}

// poll() reports a regular file as always ready; a notifier on one must fire too.
TEST(EventDispatcher, readNotifierOnARegularFile_fires)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("page");
    file.flush();
    QSocketNotifier notifier(file.handle(), QSocketNotifier::Read);
    int fired = 0;
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        if (++fired == 1)
            notifier.setEnabled(false);
    });
    ASSERT_TRUE(spinUntil([&] { return fired == 1; }));
}
