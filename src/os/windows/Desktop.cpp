// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "os/Desktop.h"

#include <cstdio>

#include <windows.h>

namespace www::os {

namespace {

// True when the process has no handle for that stream; a stream redirected to a file or a pipe has
// one.
bool leadsNowhere(DWORD which)
{
    const HANDLE handle = ::GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

} // namespace

bool HasGraphicalDisplay()
{
    return true;
}

void UseParentConsole()
{
    const bool out = leadsNowhere(STD_OUTPUT_HANDLE);
    const bool err = leadsNowhere(STD_ERROR_HANDLE);
    // Streams redirected to a file or a pipe stay where they lead.
    if ((!out && !err) || !::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // Reached only when a stream led nowhere and the parent's console was attached; AttachConsole
    // fails when the parent has none or this process already has a console.
    const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return;
    FILE *reopened = nullptr;
    // Only a stream that led nowhere is moved, both as the system handle and as the C runtime's
    // FILE.
    if (out) {
        ::SetStdHandle(STD_OUTPUT_HANDLE, console);
        ::freopen_s(&reopened, "CONOUT$", "w", stdout);
    }
    if (err) {
        ::SetStdHandle(STD_ERROR_HANDLE, console);
        ::freopen_s(&reopened, "CONOUT$", "w", stderr);
    }
}

} // namespace www::os
