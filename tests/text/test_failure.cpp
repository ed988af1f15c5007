// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "text/Failure.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace {

// Runs thrower and reads the message inside the catch handler, while the thrown object is still
// the exception being handled. If nothing is thrown, it returns a marker text, so a thrower that
// fails to throw cannot pass by accident.
QString textOf(const std::function<void()> &thrower)
{
    try {
        thrower();
    } catch (...) {
        return www::CaughtExceptionText();
    }
    return QStringLiteral("<nothing thrown>");
}

TEST(CaughtExceptionText, eachKindGivesTheUsersText)
{
    EXPECT_EQ(textOf([] { throw www::UserError(QStringLiteral("Stream-Write-Fehler")); }),
              QStringLiteral("Stream-Write-Fehler"));
    EXPECT_EQ(textOf([] { throw std::bad_alloc(); }), QStringLiteral("Zu wenig Arbeitsspeicher"));
    // Derived from bad_alloc: still the memory text, not what() of the library.
    EXPECT_EQ(textOf([] { throw std::bad_array_new_length(); }),
              QStringLiteral("Zu wenig Arbeitsspeicher"));
    EXPECT_EQ(textOf([] { throw std::runtime_error("kaputt"); }), QStringLiteral("kaputt"));
    // A thrown value that is not an exception class still gets a fixed fallback text.
    EXPECT_EQ(textOf([] { throw 42; }), QStringLiteral("Unbekannter Fehler"));
}

} // namespace
