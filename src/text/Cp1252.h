// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QString>

namespace www {

// Windows-1252, the 8-bit text of pages, settings and the wire. Qt 6 ships no codec for
// it, so this is our own table. Bytes that Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the C1 control of the same value, so that every byte
// round-trips: fromCp1252(toCp1252(s)) == s for every decoded s, and
// toCp1252(fromCp1252(b)) == b for every byte array b.
QString fromCp1252(const QByteArray &bytes);

// Characters that Windows-1252 cannot hold become '?'.
QByteArray toCp1252(const QString &text);

} // namespace www
