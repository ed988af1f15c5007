// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "os/Desktop.h"

#include <QtGlobal>

namespace www::os {

// True as soon as one of the three is set to a non-empty value; a variable set to an empty string
// counts as unset.
bool HasGraphicalDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
           || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void UseParentConsole()
{
}

} // namespace www::os
