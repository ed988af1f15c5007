// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArrayView>

// Which names a folder entry may have so that the system takes them as they stand: one
// name, no way to another folder, device or stream. Both rules are plain functions that
// run on every system, so that one table tests both; IsPlainName() is the rule of the
// system the program runs on.
namespace www::os {

// POSIX: not empty, not "." or "..", no '/' and no NUL.
bool IsPlainPosixName(QByteArrayView name);

// Windows, beyond the POSIX rule: no '\\', no ':' (a drive or an alternate data stream),
// no control character and none of < > " | ? *, no trailing dot or blank (Windows drops
// them, so "a.txt." is "a.txt"), and no device name (CON, PRN, AUX, NUL, COM1-COM9,
// LPT1-LPT9, in any letter case, with or without an extension or trailing blanks).
bool IsPlainWindowsName(QByteArrayView name);

// The rule of the system this program runs on.
bool IsPlainName(QByteArrayView name);

} // namespace www::os
