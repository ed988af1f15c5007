// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/Logging.h"

namespace www {

Q_LOGGING_CATEGORY(lcRequest, "www.request")

} // namespace www
