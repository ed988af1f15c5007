// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "os/File.h"

namespace www::os {

QString SystemError::text() const
{
    return SystemErrorText(code);
}

} // namespace www::os
