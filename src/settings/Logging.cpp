// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "settings/Logging.h"

namespace www {

Q_LOGGING_CATEGORY(lcSettings, "www.settings")

} // namespace www
