// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "client/Target.h"

#include "protocol/RequestParser.h"

namespace www {

TargetParts SplitTarget(const QByteArray &typed)
{
    TargetParts parts;
    parts.request = typed.trimmed();
    const QByteArray cleaned = CleanRequestTarget(parts.request);
    const qsizetype slash = cleaned.indexOf('/');
    // Without a '/', the whole cleaned text is the server part.
    parts.server = slash < 0 ? cleaned : cleaned.left(slash);
    return parts;
}

std::optional<quint32> ParseDottedIPv4(QByteArrayView text)
{
    quint32 address = 0;
    int parts = 0;
    qsizetype pos = 0;
    while (parts < 4) {
        int value = 0;
        int digits = 0;
        // The loop stops after four digits, so the value stays small, and the check below rejects
        // that four-digit part ("0001").
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
            value = value * 10 + (text[pos] - '0');
            ++digits;
            ++pos;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return std::nullopt;
        address = (address << 8) | quint32(value);
        ++parts;
        if (parts < 4) {
            // The first three parts must each be followed by a dot, which rejects "10.1".
            if (pos >= text.size() || text[pos] != '.')
                return std::nullopt;
            ++pos;
        }
    }
    if (pos != text.size())
        return std::nullopt;
    return address;
}

QByteArray CleanServerName(const QByteArray &name)
{
    return CleanRequestTarget(name);
}

} // namespace www
