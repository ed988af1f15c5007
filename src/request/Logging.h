// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QLoggingCategory>

namespace www {

// Warnings of the request service ("www.request"): what the server works around without
// the user noticing. QT_LOGGING_RULES="www.request.warning=false" silences them.
Q_DECLARE_LOGGING_CATEGORY(lcRequest)

} // namespace www
