// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "os/File.h"

// What both halves of src/os share; each half has its own close(), and the rest.
namespace www::os {

QString SystemError::text() const
{
    return SystemErrorText(code);
}

File::File(File &&other) noexcept
    : m_handle(other.release())
{
}

File &File::operator=(File &&other) noexcept
{
    if (this != &other) {
        close();
        m_handle = other.release();
    }
    return *this;
}

} // namespace www::os
