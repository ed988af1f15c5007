// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

// The exchange race against a running server: below the web root a real directory
// "xchg" and a symbolic link "xchg_alt" to a directory outside the web root swap their
// names with renameat2(RENAME_EXCHANGE) in a loop, while clients on threads of their own
// keep asking for pages below "xchg" in several spellings. Whatever the lookup does, no
// frame may carry the marker of the outside files.

#include "TestSupport.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace wwwtest {

inline const QByteArray kOutsideMarker = QByteArrayLiteral("DRAUSSEN-0815");

// The request targets of the race: exact names, the letter-case fallback on the swapped
// directory and on the file in it, and the directory's index page.
inline const QByteArrayList kRaceTargets = {"xchg/secret.txt", "XCHG/secret.txt", "xchg",
                                            "Xchg/Secret.txt", "xchg/index.txt"};

// How long each race runs: WWW_RACE_MS, else a few seconds.
inline int RaceDurationMs()
{
    const int ms = qEnvironmentVariableIntValue("WWW_RACE_MS");
    return ms > 0 ? ms : 3000;
}

// Builds filesDir/www/xchg/ (index.txt, secret.txt: pages of the web root),
// filesDir/outside/ (index.txt, secret.txt, both carrying the marker) and the link
// filesDir/www/xchg_alt to the outside directory by its absolute path. filesDir must be
// absolute and may exist.
inline bool MakeExchangeTree(const QByteArray &filesDir)
{
    const auto put = [](const QByteArray &path, const QByteArray &bytes) {
        QFile file(QFile::decodeName(path));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
               && file.write(bytes) == bytes.size();
    };
    for (const char *dir : {"", "www", "www/xchg", "outside"}) {
        if (::mkdir((filesDir + dir).constData(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return put(filesDir + "www/xchg/index.txt", "Index drinnen")
           && put(filesDir + "www/xchg/secret.txt", "Seite drinnen")
           && put(filesDir + "outside/index.txt", kOutsideMarker + " index")
           && put(filesDir + "outside/secret.txt", kOutsideMarker + " secret")
           && ::symlink((filesDir + "outside").constData(), (filesDir + "www/xchg_alt").constData())
                  == 0;
}

// Swaps webRoot/xchg and webRoot/xchg_alt on one thread while `clients` connections on
// 127.0.0.1:port ask for kRaceTargets in turn, each sending its next request once the
// frame of the last one has ended. Runs for durationMs after start(); the server's own
// event loop must keep running meanwhile (finished() tells when to stop pumping it).
class ExchangeRace
{
public:
    ExchangeRace(const QByteArray &webRoot, quint16 port, int clients, int durationMs)
        : m_webRoot(webRoot)
        , m_port(port)
        , m_clients(clients)
        , m_durationMs(durationMs)
    {
    }
    ~ExchangeRace() { stop(); }
    ExchangeRace(const ExchangeRace &) = delete;
    ExchangeRace &operator=(const ExchangeRace &) = delete;

    std::atomic<qint64> swaps = 0;
    std::atomic<qint64> frames = 0;   // complete frames received
    std::atomic<qint64> leaked = 0;   // frames that carried the outside marker
    std::atomic<qint64> served = 0;   // page frames of the inside pages
    std::atomic<qint64> notFound = 0; // not-found frames
    std::atomic<qint64> failures = 0; // connections that broke, or requests left unanswered
    std::atomic<int> swapError = 0;   // errno of a failed exchange, 0 when every one worked

    // The counts, for the test's output.
    QByteArray summary() const
    {
        return QByteArray::number(swaps.load()) + " swaps, " + QByteArray::number(frames.load())
               + " frames, " + QByteArray::number(leaked.load()) + " leaked, "
               + QByteArray::number(served.load()) + " inside pages, "
               + QByteArray::number(notFound.load()) + " not found, "
               + QByteArray::number(failures.load()) + " unanswered";
    }

    QByteArray firstLeak() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_firstLeak;
    }

    void start()
    {
        m_stop = false;
        m_running = m_clients + 1;
        m_threads.emplace_back([this] { swapLoop(); });
        for (int i = 0; i < m_clients; ++i)
            m_threads.emplace_back([this, i] { clientLoop(i); });
    }

    bool finished() const { return m_running == 0; }

    // Waits until the race has run its time (the server must run elsewhere meanwhile).
    void wait()
    {
        for (std::thread &thread : m_threads)
            thread.join();
        m_threads.clear();
    }

    void stop()
    {
        m_stop = true;
        wait();
    }

private:
    bool timeUp(std::chrono::steady_clock::time_point begin) const
    {
        return m_stop
               || std::chrono::steady_clock::now() - begin
                      >= std::chrono::milliseconds(m_durationMs);
    }

    void swapLoop()
    {
        const QByteArray a = m_webRoot + "xchg";
        const QByteArray b = m_webRoot + "xchg_alt";
        const auto begin = std::chrono::steady_clock::now();
        while (!timeUp(begin)) {
            if (::syscall(SYS_renameat2, AT_FDCWD, a.constData(), AT_FDCWD, b.constData(),
                          RENAME_EXCHANGE)
                != 0) {
                swapError = errno;
                break;
            }
            ++swaps;
        }
        --m_running;
    }

    static int connectTo(quint16 port)
    {
        const int fd = connectLoopback(port);
        // A request left unanswered must not hang the test.
        timeval timeout {5, 0};
        if (fd >= 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        return fd;
    }

    void classify(const QByteArray &target, const QByteArray &frame)
    {
        ++frames;
        if (frame.contains(kOutsideMarker)) {
            if (leaked++ == 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_firstLeak = "REQUEST:" + target + " -> " + frame;
            }
        } else if (frame.contains(" not found on this server>")) {
            ++notFound;
        } else if (frame.contains(" drinnen\r\n")) {
            ++served;
        }
    }

    void clientLoop(int index)
    {
        const auto begin = std::chrono::steady_clock::now();
        int fd = -1;
        qsizetype next = index;
        QByteArray frame;
        char buffer[4096];
        while (!timeUp(begin)) {
            if (fd < 0 && (fd = connectTo(m_port)) < 0) {
                ++failures;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            const QByteArray target = kRaceTargets[next++ % kRaceTargets.size()];
            const QByteArray request = "REQUEST:" + target;
            if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL)
                != request.size()) {
                ++failures;
                ::close(fd);
                fd = -1;
                continue;
            }
            frame.clear();
            bool complete = false;
            for (;;) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                frame.append(buffer, n);
                if (frame.endsWith("\r\n<end>")) {
                    complete = true;
                    break;
                }
            }
            if (frame.contains(kOutsideMarker) || complete)
                classify(target, frame);
            if (!complete) {
                ++failures;
                ::close(fd);
                fd = -1;
            }
        }
        if (fd >= 0)
            ::close(fd);
        --m_running;
    }

    const QByteArray m_webRoot;
    const quint16 m_port;
    const int m_clients;
    const int m_durationMs;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_running = 0;
    std::vector<std::thread> m_threads;
    mutable std::mutex m_mutex;
    QByteArray m_firstLeak;
};

} // namespace wwwtest
