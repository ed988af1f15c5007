// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QLoggingCategory>

namespace www {

// Warnings of the settings module ("www.settings"): a setting that could not be read and
// what is used instead. QT_LOGGING_RULES="www.settings.warning=false" silences them.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)

} // namespace www
