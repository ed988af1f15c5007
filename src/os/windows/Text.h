// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

// What the Windows half's sources share: paths as the wide strings of the system's calls,
// and the system's texts for its error codes.

#include <QByteArray>
#include <QString>

#include <string>

namespace www::os::windows {

// A path as QFile::encodeName() made it, as the system's calls take it.
std::wstring WidePath(const QByteArray &path);

// A wide path of the system as our paths are written: '/' as the separator, and without
// the "\\?\" prefix that GetFinalPathNameByHandleW puts in front.
QByteArray NarrowPath(const std::wstring &path);

// FormatMessageW's text for a code of GetLastError() or Winsock, without the line end and
// full stop it ends with; "error N" when the system has no text for it.
QString MessageText(unsigned long code);

} // namespace www::os::windows
