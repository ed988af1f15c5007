// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QLoggingCategory>

namespace www {

// Warnings of the class view ("www.classroom"): an announcement that could not be sent,
// a class setting that could not be read and the value used instead.
// QT_LOGGING_RULES="www.classroom.warning=false" silences them.
Q_DECLARE_LOGGING_CATEGORY(lcClassroom)

} // namespace www
