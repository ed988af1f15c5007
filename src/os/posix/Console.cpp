// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "os/Console.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace www::os {

namespace {

int fdOf(StandardStream stream)
{
    return stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
}

void onAlarm(int)
{
}

// A write to stdout blocks while its reader takes nothing. While one is under way an
// alarm comes at the deadline and then every 20 ms: it interrupts the write (its handler
// has no SA_RESTART), and the loop sees that the time is up. The repeats cover an alarm
// that came just before the write began.
class WriteAlarm
{
public:
    explicit WriteAlarm(std::chrono::steady_clock::time_point deadline)
    {
        static const bool installed = [] {
            struct sigaction action
            {
            };
            action.sa_handler = onAlarm;
            sigemptyset(&action.sa_mask);
            return ::sigaction(SIGALRM, &action, nullptr) == 0;
        }();
        Q_UNUSED(installed);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const long ms = std::max<long>(long(left.count()) + 1, 1);
        itimerval timer {};
        timer.it_value = {ms / 1000, (ms % 1000) * 1000};
        timer.it_interval = {0, 20 * 1000};
        ::setitimer(ITIMER_REAL, &timer, nullptr);
    }
    ~WriteAlarm()
    {
        const itimerval off {};
        ::setitimer(ITIMER_REAL, &off, nullptr);
    }
    WriteAlarm(const WriteAlarm &) = delete;
    WriteAlarm &operator=(const WriteAlarm &) = delete;
};

} // namespace

void UseBinaryStandardStreams()
{
}

bool WriteAll(StandardStream stream, const char *data, qint64 size, SystemError *error)
{
    File borrowed(fdOf(stream));
    const bool written = WriteAll(borrowed, data, size, error);
    borrowed.release(); // not ours to close
    return written;
}

WriteResult WriteOutputBefore(const char *data, qint64 size,
                              std::chrono::steady_clock::time_point deadline, SystemError *error)
{
    const WriteAlarm alarm(deadline);
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size_t(size));
        if (n < 0 && errno == EINTR) {
            if (std::chrono::steady_clock::now() >= deadline)
                return WriteResult::TimedOut;
            continue;
        }
        if (n <= 0) {
            if (error)
                *error = SystemError {SystemError::Kind::Other, n == 0 ? ENOSPC : errno};
            return WriteResult::Failed;
        }
        data += n;
        size -= qint64(n);
    }
    return WriteResult::Written;
}

std::optional<FileId> StandardStreamId(StandardStream stream)
{
    struct stat st
    {
    };
    if (::fstat(fdOf(stream), &st) != 0)
        return std::nullopt;
    return FileId {quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace www::os
