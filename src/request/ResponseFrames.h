// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>

namespace www {

// "<received from " + localAddress + " >\r\n\r\n"
QByteArray FrameHeader(const QByteArray &localAddress);

// "\r\n<end>"
inline constexpr char kFrameEnd[] = "\r\n<end>";

// "<" + mappedPath + " not found on this server>\r\n"
QByteArray NotFoundLine(const QByteArray &mappedPath);

// "Fehler in Anfrage\r\n"
inline constexpr char kErrorLine[] = "Fehler in Anfrage\r\n";

} // namespace www
