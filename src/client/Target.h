// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "text/AsciiCase.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace www {

// A target as the pupil typed it, taken apart. All texts are Windows-1252 bytes.
struct TargetParts
{
    QByteArray request; // what follows "REQUEST:": the typed text without white space around it
    QByteArray server;  // the server part: before the first '/' once blanks and one
                        // leading "HTTP://" (any letter case) are removed
};

TargetParts SplitTarget(const QByteArray &typed);

// The 32-bit address of a dotted IPv4 text: exactly four decimal parts 0-255, one to
// three digits each, nothing else (no blanks, no sign, no shortened forms like "10.1").
std::optional<quint32> ParseDottedIPv4(QByteArrayView text);

// A server name as www.ini or a page may spell it, cleaned the way the server cleans a
// request target: blanks at both ends and one leading "HTTP://" removed.
QByteArray CleanServerName(const QByteArray &name);

} // namespace www
