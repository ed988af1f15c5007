// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <utility>

#include <unistd.h>

namespace www {

// Owns one file descriptor and closes it when it goes; -1 owns nothing. The one owner of
// plain descriptors in the core: whoever opens a file, a directory or a path handle keeps
// it in one of these, so that every way out of a scope closes it exactly once.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes what it owns (a failing close is not reported) and takes fd instead.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Gives the descriptor up without closing it, for a caller that closes it itself and
    // looks at what close() says (a write's last error can show only there).
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

} // namespace www
