// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "text/Failure.h"

#include <new>

namespace www {

// Rethrows the exception in flight with a bare throw and sorts it by type. UserError must be
// caught before std::exception, which it derives from; otherwise its what() would give only
// "www::UserError". Called outside a catch block, the bare throw ends the program through
// std::terminate.
QString CaughtExceptionText()
{
    try {
        throw;
    } catch (const UserError &error) {
        return error.text();
    } catch (const std::bad_alloc &) {
        // A literal: nothing may need memory here.
        return QStringLiteral("Zu wenig Arbeitsspeicher");
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}

QString ErrorReportText(const QString &message)
{
    // Compares the last character's code with '.', so "Port 80" (ends in '0') becomes "Port 80.".
    // A text ending in '.', '!' or ')' sorts at or before '.' and stays as it is. An empty message
    // is returned unchanged.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

} // namespace www
