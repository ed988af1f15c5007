// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/PageText.h"

#include <cstring>

namespace www {

namespace {

// Calls onLine(begin, length) for every line of the page, in order. Both public
// functions share this walk so that they cannot disagree about where lines end.
template <typename OnLine>
void forEachLine(const QByteArray &bytes, OnLine onLine)
{
    const char *data = bytes.constData();
    qsizetype end = bytes.size();
    // A NUL byte ends the text; the line in progress ends with it.
    if (const void *nul = std::memchr(data, '\0', size_t(end)))
        end = static_cast<const char *>(nul) - data;

    qsizetype lineStart = 0;
    qsizetype i = 0;
    while (i < end) {
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            onLine(lineStart, i - lineStart);
            i += (c == '\r' && i + 1 < end && data[i + 1] == '\n') ? 2 : 1;
            lineStart = i;
        } else {
            ++i;
        }
    }
    // A last line without an end is a line; an end at the very end adds none.
    if (lineStart < end)
        onLine(lineStart, end - lineStart);
}

} // namespace

QByteArrayList SplitPageLines(const QByteArray &bytes)
{
    QByteArrayList lines;
    forEachLine(bytes,
                [&](qsizetype begin, qsizetype length) { lines.append(bytes.mid(begin, length)); });
    return lines;
}

QByteArray PageLinesWireText(const QByteArray &bytes)
{
    QByteArray wire;
    // Every line end may grow by one byte (LF or CR to CR LF), plus a final one.
    wire.reserve(bytes.size() + bytes.size() / 8 + 2);
    const char *data = bytes.constData();
    forEachLine(bytes, [&](qsizetype begin, qsizetype length) {
        wire.append(data + begin, length);
        wire.append("\r\n", 2);
    });
    return wire;
}

} // namespace www
