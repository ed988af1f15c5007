// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "text/Cp1252.h"

namespace www {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F. The five bytes that Windows
// leaves undefined keep their C1 control, so decoding never loses a byte.
constexpr char16_t kHighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98
};

// Byte for a character outside Latin-1 (or a C1 control), '?' when there is none.
char encodeSpecial(char16_t c)
{
    for (int i = 0; i < 32; ++i) {
        if (kHighTable[i] == c)
            return char(0x80 + i);
    }
    return '?';
}

} // namespace

QString fromCp1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *out++ = (u >= 0x80 && u < 0xA0) ? kHighTable[u - 0x80] : char16_t(u);
    }
    return text;
}

QByteArray toCp1252(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            bytes.append(char(c));
        } else if (QChar::isHighSurrogate(c)) {
            // One '?' per character, not one per UTF-16 unit.
            if (i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode()))
                ++i;
            bytes.append('?');
        } else {
            bytes.append(encodeSpecial(c));
        }
    }
    return bytes;
}

} // namespace www
