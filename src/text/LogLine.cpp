// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "text/LogLine.h"

namespace www {

namespace {

bool escaped(unsigned char c)
{
    // '%' is escaped along with the controls, so an input that already reads "%0D" comes out as
    // "%250D" and cannot be taken for an escaped CR.
    return c < 0x20 || c == 0x7F || c == '%';
}

} // namespace

QByteArray LogLine(QByteArrayView text, qsizetype limit)
{
    static const char kHex[] = "0123456789ABCDEF";
    // The cut counts raw bytes before escaping. With limit 300 and a 1000-byte text, the escaped
    // first 300 bytes are followed by "... (1000 Bytes)", so the escaped part can be up to three
    // times longer than limit.
    const bool cut = limit > 0 && text.size() > limit;
    const QByteArrayView shown = cut ? text.first(limit) : text;

    QByteArray line;
    line.reserve(shown.size() + 32);
    for (const char byte : shown) {
        const auto c = static_cast<unsigned char>(byte);
        if (escaped(c)) {
            // High nibble first: CR (0x0D) gives '%', '0', 'D', and '%' (0x25) gives "%25".
            line.append('%').append(kHex[c >> 4]).append(kHex[c & 0xF]);
        } else {
            line.append(byte);
        }
    }
    if (cut)
        line.append("... (").append(QByteArray::number(text.size())).append(" Bytes)");
    return line;
}

} // namespace www
