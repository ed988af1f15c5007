// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>

namespace www {

// What a received text asks for. All texts are 8-bit bytes exactly as received.
struct ParsedRequest
{
    bool isRequest = false; // the text begins with "REQUEST" in any letter case
    QByteArray target;      // cleaned request target, "/" stays "/"
    QByteArray mappedPath;  // page path relative to the web root, '\' as separator
};

// Takes a received text apart. serverName replaces a target that equals localAddress.
ParsedRequest ParseRequest(const QByteArray &received, const QByteArray &localAddress,
                           const QByteArray &serverName);

// Trims blanks (code 32 only) at both ends, then drops one leading "HTTP://" in any case.
QByteArray CleanRequestTarget(QByteArray text);

// "/" becomes '\'; a target not ending in ".txt" (any case) gets "\index.txt".
QByteArray MapTargetToPath(const QByteArray &target);

} // namespace www
