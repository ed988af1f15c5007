// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "classroom/Logging.h"

namespace www {

Q_LOGGING_CATEGORY(lcClassroom, "www.classroom")

} // namespace www
