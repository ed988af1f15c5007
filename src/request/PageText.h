// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QByteArrayList>

namespace www {

// Splits page bytes into lines: a line ends at CR LF, a lone CR or a lone LF; a last
// line without an end is a line; an end at the very end makes no extra empty line; an
// empty file has no lines. A NUL byte ends the text (the line in progress ends there).
// The rule written plainly; the request handler uses AppendPageLinesWireText, which
// must give the same lines.
QByteArrayList SplitPageLines(const QByteArray &bytes);

// The page lines as they go on the wire: every line followed by CR LF, in one array.
// Same result as joining SplitPageLines with "\r\n" after each line, without the list.
QByteArray PageLinesWireText(const QByteArray &bytes);
// The same, appended to wire (the frame being built), without an extra copy.
void AppendPageLinesWireText(QByteArray &wire, const QByteArray &bytes);

} // namespace www
