// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/PageText.h"

#include <cstring>

namespace www {

namespace {

// Calls onLine(begin, length) for every line of the page, in order: the plain walk, one
// byte at a time. AppendPageLinesWireText makes the same cut with memchr, for speed;
// test_page_text and fuzz_page_lines hold the two to the same lines.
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

void AppendPageLinesWireText(QByteArray &wire, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype end = bytes.size();
    if (const void *nul = std::memchr(data, '\0', size_t(end)))
        end = static_cast<const char *>(nul) - data;
    if (end == 0)
        return;

    // This runs for every request on the whole page, so it works on raw memory: memchr
    // finds the line ends (vectorised in the C library) and each line is one memcpy.
    // The worst case doubles the size (every byte a lone CR or LF becomes CR LF), plus
    // the line end after a last line without one.
    const qsizetype base = wire.size();
    wire.resize(base + 2 * end + 2);
    char *out = wire.data() + base;
    const char *p = data;
    const char *const stop = data + end;
    const auto find = [stop](const char *from, char c) {
        const void *hit = std::memchr(from, c, size_t(stop - from));
        return hit ? static_cast<const char *>(hit) : stop;
    };
    const char *nextCr = find(p, '\r');
    const char *nextLf = find(p, '\n');
    while (p < stop) {
        if (nextCr < p)
            nextCr = find(p, '\r');
        if (nextLf < p)
            nextLf = find(p, '\n');
        const char *eol = nextCr < nextLf ? nextCr : nextLf;
        std::memcpy(out, p, size_t(eol - p));
        out += eol - p;
        *out++ = '\r';
        *out++ = '\n';
        if (eol == stop)
            break; // a last line without a line end
        p = eol + ((*eol == '\r' && eol + 1 < stop && eol[1] == '\n') ? 2 : 1);
    }
    wire.truncate(out - wire.constData());
}

QByteArray PageLinesWireText(const QByteArray &bytes)
{
    QByteArray wire;
    AppendPageLinesWireText(wire, bytes);
    return wire;
}

} // namespace www
