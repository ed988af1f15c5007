// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "os/File.h"

#include <chrono>
#include <optional>

// The standard output and error of a program, binary on every system.
namespace www::os {

enum class StandardStream { Output, Error };

// Switches stdin, stdout and stderr to binary (Windows opens them in text mode and turns
// "\n" into "\r\n"); nothing to do on POSIX systems. Once, at the start of main().
void UseBinaryStandardStreams();

// Writes all size bytes to the stream; false with *error set when it stops short.
bool WriteAll(StandardStream stream, const char *data, qint64 size, SystemError *error);

enum class WriteResult { Written, TimedOut, Failed };

// Writes all size bytes to stdout, unless deadline passes while its reader (a pipe, a
// terminal) takes nothing. On Windows a write that has begun is not interrupted: the
// deadline is checked between writes only.
WriteResult WriteOutputBefore(const char *data, qint64 size,
                              std::chrono::steady_clock::time_point deadline, SystemError *error);

// Which file the stream is, when it is a file the system can name (a file, pipe or
// terminal); nothing when it is closed or cannot be looked at.
std::optional<FileId> StandardStreamId(StandardStream stream);

} // namespace www::os
