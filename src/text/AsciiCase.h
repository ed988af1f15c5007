// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace www {

// Letter case of 8-bit text as the system compares it: only the ASCII letters change
// case; every other byte, umlauts of Windows-1252 included, is compared as it is.

// Upper-cases the ASCII letters a to z only.
QByteArray AsciiUpper(QByteArray text);
// Lower-cases the ASCII letters A to Z only.
QByteArray AsciiLower(QByteArray text);

// a and b are equal when each ASCII letter A-Z counts as its lower-case letter.
bool EqualsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b);

// text begins with prefix, by the same rule.
bool StartsWithIgnoringAsciiCase(QByteArrayView text, QByteArrayView prefix);

} // namespace www
