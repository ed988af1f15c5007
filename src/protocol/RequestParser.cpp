// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "protocol/RequestParser.h"

#include "text/AsciiCase.h"

namespace www {

QByteArray CleanRequestTarget(QByteArray text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only code 32 is trimmed, so " /a\t" becomes "/a\t" and the tab stays part of the target.
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    text = text.mid(begin, end - begin);
    if (!text.isEmpty() && StartsWithIgnoringAsciiCase(text, "HTTP://"))
        text.remove(0, 7);
    return text;
}

QByteArray MapTargetToPath(const QByteArray &target)
{
    QByteArray path = target;
    // For example, "/dir" becomes "\dir\index.txt", "/" becomes "\index.txt", "/a/b.TXT" becomes
    // "\a\b.TXT", and an empty target stays empty.
    path.replace('/', '\\');
    if (path.isEmpty())
        return path;
    if (AsciiUpper(path.right(4)) == ".TXT")
        return path;
    if (!path.endsWith('\\'))
        path.append('\\');
    path.append("index.txt");
    return path;
}

ParsedRequest ParseRequest(const QByteArray &received, const QByteArray &localAddress,
                           const QByteArray &serverName)
{
    ParsedRequest result;
    result.isRequest = StartsWithIgnoringAsciiCase(received, "REQUEST");

    QByteArray rest = received;
    // Everything up to and including the first colon is dropped, so "REQUEST:/a:b" leaves "/a:b".
    // Without a colon, the whole text is the target.
    const qsizetype colon = rest.indexOf(':');
    if (colon >= 0)
        rest.remove(0, colon + 1);

    // Compared before any trimming: only the bare address stands for this server.
    if (rest == localAddress)
        rest = serverName;

    result.target = CleanRequestTarget(rest);
    result.mappedPath = MapTargetToPath(result.target);
    return result;
}

} // namespace www
