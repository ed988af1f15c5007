// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// The two page-line splitters must agree byte for byte: the plain one that gives a list
// and the fast one that builds the wire text directly for the request handler, also when
// it is given the page in pieces (as a page read in chunks is). The wire form check must
// say what the conversion does.

#include "request/PageText.h"

#include <QByteArray>

#include <algorithm>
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

    // In pieces cut where the first byte says (the same input, so the cuts are fuzzed too).
    const qsizetype step = size > 0 ? 1 + data[0] % 37 : 1;
    www::PageLineConverter converter;
    QByteArray pieces(www::PageLineConverter::roomFor(bytes.size()) + 2, '?');
    qsizetype used = 0;
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        const qsizetype n = std::min(step, bytes.size() - at);
        used += converter.convert(bytes.constData() + at, n, pieces.data() + used);
    }
    used += converter.finish(pieces.data() + used);
    if (pieces.left(used) != joined)
        std::abort();

    const www::WireForm form = www::WireFormOf(bytes.constData(), bytes.size());
    const www::WireForm expectedForm = joined == bytes            ? www::WireForm::Exact
                                       : joined == bytes + "\r\n" ? www::WireForm::MissingLastEnd
                                                                  : www::WireForm::Other;
    if (form != expectedForm)
        std::abort();
    return 0;
}
