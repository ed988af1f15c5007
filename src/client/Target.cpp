// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "client/Target.h"

#include "request/RequestParser.h"

namespace www {

TargetParts SplitTarget(const QByteArray &typed)
{
    TargetParts parts;
    parts.request = typed.trimmed();
    const QByteArray cleaned = CleanRequestTarget(parts.request);
    const qsizetype slash = cleaned.indexOf('/');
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

QByteArray AsciiLower(QByteArray text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

bool EqualsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace www
