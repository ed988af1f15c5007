// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace www {

// How much of a text a log line shows.
inline constexpr qsizetype LogLineLimit = 300;

// A text for one line of a line-oriented log (www-serverd's standard output, the journal,
// a program's stderr), whatever bytes it holds: a client's text must neither end the line
// early nor forge the next one, nor make lines of megabytes.
//
// - The control bytes 0x00-0x1F and 0x7F, and '%' itself, are written as '%' and two
//   upper-case hexadecimal digits ("%0D%0A" for CR LF, "%25" for '%'), so that the
//   line reads back unambiguously. Every other byte stays as it is: a backslash (the
//   separator of a mapped path), and the 8-bit bytes of Windows-1252 text.
// - A text of more than limit bytes shows its first limit bytes, then "... (N Bytes)"
//   with N the length of the whole text.
// limit 0 or less: never cut.
QByteArray LogLine(QByteArrayView text, qsizetype limit = LogLineLimit);

} // namespace www
