// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/ResponseFrames.h"

namespace www {

QByteArray FrameHeader(const QByteArray &localAddress)
{
    QByteArray header;
    // 21 is the fixed text around the address: 15 bytes for "<received from " plus 6 for "
    // >\r\n\r\n", so appending never reallocates.
    header.reserve(localAddress.size() + 21);
    header.append("<received from ").append(localAddress).append(" >\r\n\r\n");
    return header;
}

QByteArray NotFoundLine(const QByteArray &mappedPath)
{
    QByteArray line;
    // 29 is the fixed text: 1 byte for '<' plus 28 for " not found on this server>\r\n", so the
    // line is built in one allocation.
    line.reserve(mappedPath.size() + 29);
    line.append('<').append(mappedPath).append(" not found on this server>\r\n");
    return line;
}

} // namespace www
