// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/MemoryTuning.h"

#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace www {

void KeepFreedMemoryForReuse()
{
#ifdef __GLIBC__
    if (std::getenv("GLIBC_TUNABLES"))
        return;
    // Blocks below 16 MiB come from the heap (a page of a few MiB included), and the
    // heap gives memory back once 32 MiB lie free at its top, so what a class's
    // burst of requests needed stays for the next one but no more.
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
#endif
}

} // namespace www
