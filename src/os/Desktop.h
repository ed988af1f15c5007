// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

// What a windowed program asks of the system's desktop before it opens a window.
namespace www::os {

// Whether there is a graphical display to show windows on: on Linux one named by
// WAYLAND_DISPLAY or DISPLAY, or a Qt platform chosen by QT_QPA_PLATFORM (offscreen); a
// Windows session always has its desktop.
bool HasGraphicalDisplay();

// A windowed program started from a console window writes what it prints (--help,
// --version, its messages) into that window. Windows starts a GUI program without
// standard streams: where they lead nowhere, they are connected to the console of the
// program that started it, if it has one. Nothing to do on POSIX systems. Once, before
// anything is printed.
void UseParentConsole();

} // namespace www::os
