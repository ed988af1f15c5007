// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/FileDescriptors.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace www {

namespace {

// The reserve: descriptors of "/" opened O_PATH (no file is kept open, nothing to read).
// Lookups may run on several threads (tests, fuzzers); the lock is taken only when the
// reserve changes, which is rare.
std::mutex g_mutex;
std::vector<int> g_held;
int g_wanted = 0;                // held plus released
std::atomic<int> g_released = 0; // released and not yet taken back

int openReserveDescriptor()
{
    return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

bool IsOutOfDescriptors()
{
    return errno == EMFILE || errno == ENFILE;
}

void PrepareFileDescriptors()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        // An unlimited hard limit is more than the kernel allows (EPERM): then the soft
        // limit stays where it is.
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    HoldDescriptorReserve();
}

int HoldDescriptorReserve(int count)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_wanted += count;
    for (int i = 0; i < count; ++i) {
        const int fd = openReserveDescriptor();
        if (fd < 0)
            break;
        g_held.push_back(fd);
    }
    g_released = g_wanted - int(g_held.size());
    return int(g_held.size());
}

bool ReleaseDescriptorReserve()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_held.empty())
        return false;
    for (const int fd : g_held)
        ::close(fd);
    g_held.clear();
    g_released = g_wanted;
    return true;
}

void RestoreDescriptorReserve()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const int saved = errno;
    while (int(g_held.size()) < g_wanted) {
        const int fd = openReserveDescriptor();
        if (fd < 0)
            break;
        g_held.push_back(fd);
    }
    g_released = g_wanted - int(g_held.size());
    errno = saved;
}

int ReleasedDescriptorReserve()
{
    return g_released;
}

} // namespace www
