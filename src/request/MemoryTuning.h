// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

namespace www {

// Keeps the memory of answered frames for the next ones. Every request allocates its
// page and frame anew (a 100 KiB page makes a 200 KiB frame buffer); with glibc's
// defaults such blocks are mapped and unmapped, or the heap's top is handed back with
// brk(), for every request, and each new page of memory then costs a page fault. With
// the blocks served from a heap that is only trimmed when much lies free at its top,
// they are reused. Call once at the start of main(), before other threads start.
// Does nothing when GLIBC_TUNABLES is set (the user's settings win) or without glibc.
void KeepFreedMemoryForReuse();

} // namespace www
