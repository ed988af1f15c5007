// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "os/Console.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace www::os {

namespace {

HANDLE handleOf(StandardStream stream)
{
    return ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// A standard stream as a File that is not ours to close.
class Borrowed
{
public:
    explicit Borrowed(StandardStream stream)
        : m_file(reinterpret_cast<NativeHandle>(handleOf(stream)))
    {
    }
    ~Borrowed() { m_file.release(); }
    Borrowed(const Borrowed &) = delete;
    Borrowed &operator=(const Borrowed &) = delete;
    const File &file() const { return m_file; }
    bool valid() const
    {
        const HANDLE handle = reinterpret_cast<HANDLE>(m_file.native());
        return handle != nullptr && handle != INVALID_HANDLE_VALUE;
    }

private:
    File m_file;
};

} // namespace

void UseBinaryStandardStreams()
{
    // The C runtime opens them in text mode, which writes "\n" as "\r\n" and stops reading
    // at a Ctrl+Z: frames and pages must pass byte for byte.
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

bool WriteAll(StandardStream stream, const char *data, qint64 size, SystemError *error)
{
    // WriteFile on the handle bypasses the C runtime's text mode and buffers, as write()
    // on a descriptor does on POSIX systems. A program without a console has no handle:
    // what it says goes nowhere, as on a closed stderr.
    const Borrowed borrowed(stream);
    if (!borrowed.valid())
        return true;
    std::fflush(stream == StandardStream::Output ? stdout : stderr);
    return WriteAll(borrowed.file(), data, size, error);
}

WriteResult WriteOutputBefore(const char *data, qint64 size,
                              std::chrono::steady_clock::time_point deadline, SystemError *error)
{
    // Windows has no signal that interrupts a blocked WriteFile: the deadline is looked at
    // between writes of at most 64 KiB.
    constexpr qint64 kPiece = 64 * 1024;
    while (size > 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return WriteResult::TimedOut;
        const qint64 piece = size < kPiece ? size : kPiece;
        if (!WriteAll(StandardStream::Output, data, piece, error))
            return WriteResult::Failed;
        data += piece;
        size -= piece;
    }
    return WriteResult::Written;
}

std::optional<FileId> StandardStreamId(StandardStream stream)
{
    const Borrowed borrowed(stream);
    if (!borrowed.valid())
        return std::nullopt;
    FileInfo info;
    if (!Info(borrowed.file(), &info, nullptr) || info.kind != FileKind::Regular)
        return std::nullopt;
    return info.id;
}

} // namespace www::os
