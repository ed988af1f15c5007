// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// The two page-line splitters must agree byte for byte: the plain one that gives a list
// and the fast one that builds the wire text directly for the request handler.

#include "request/PageText.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArrayList lines = www::SplitPageLines(bytes);
    QByteArray joined;
    for (const QByteArray &line : lines) {
        // A line never holds a line end or a NUL byte.
        if (line.contains('\r') || line.contains('\n') || line.contains('\0'))
            std::abort();
        joined += line;
        joined += "\r\n";
    }
    if (joined != www::PageLinesWireText(bytes))
        std::abort();
    // Nothing before the first NUL is lost: every byte that is no line end reappears.
    const QByteArray head =
        bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
    QByteArray expected = head;
    expected.replace("\r", "").replace("\n", "");
    QByteArray got = joined;
    got.replace("\r", "").replace("\n", "");
    if (expected != got)
        std::abort();
    return 0;
}
