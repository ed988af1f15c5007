// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "client/LinkFinder.h"

#include "client/Target.h"

namespace www {

namespace {

bool isSeparator(uchar c)
{
    // Blank, tab and every other control byte, DEL, and the no-break space.
    return c <= 0x20 || c == 0x7F || c == 0xA0;
}

// Opening brackets and quotes, including the Windows-1252 quotes „ ‘ “ ‹ « ».
bool isOpening(uchar c)
{
    switch (c) {
    case '(': case '[': case '{': case '<': case '"': case '\'':
    // Some bytes, such as '"', '\'' and a few of these, are in both this list and isClosing, so
    // they are stripped on both sides of a word.
    case 0x84: case 0x91: case 0x93: case 0x8B: case 0xAB: case 0xBB:
        return true;
    default:
        return false;
    }
}

// Sentence punctuation, closing brackets and quotes, including ’ ” › » « and the ellipsis.
bool isClosing(uchar c)
{
    switch (c) {
    case '.': case ',': case ';': case ':': case '!': case '?':
    case ')': case ']': case '}': case '>': case '"': case '\'':
    case 0x85: case 0x92: case 0x93: case 0x94: case 0x9B: case 0xAB: case 0xBB:
        return true;
    default:
        return false;
    }
}

} // namespace

LinkFinder::LinkFinder(const QList<QByteArray> &serverNames)
{
    // Empty names are skipped and lower-casing merges names that differ only in case, so the set
    // holds each name once.
    for (const QByteArray &name : serverNames) {
        if (!name.isEmpty())
            m_names.insert(AsciiLower(name));
    }
}

bool LinkFinder::isTarget(QByteArrayView word) const
{
    if (word.size() >= 7 && EqualsIgnoringAsciiCase(word.first(7), "http://"))
        word = word.sliced(7);
    const qsizetype slash = word.indexOf('/');
    // The server is the text up to the first '/': "zoo.de/tiere" gives "zoo.de".
    const QByteArrayView server = slash < 0 ? word : word.first(slash);
    if (server.isEmpty())
        return false;
    // Any well-formed dotted IPv4 address is a link, whether or not a machine of the class has it.
    if (ParseDottedIPv4(server))
        return true;
    return m_names.contains(AsciiLower(server.toByteArray()));
}

std::optional<PageLink> LinkFinder::linkInWord(QByteArrayView line, qsizetype begin,
                                               qsizetype end) const
{
    // For "(zoo.de)," the '(' is skipped here and ')' and ',' are dropped below, so the link's
    // start and length cover only "zoo.de".
    while (begin < end && isOpening(uchar(line[begin])))
        ++begin;
    while (end > begin && isClosing(uchar(line[end - 1])))
        --end;
    const QByteArrayView word = line.sliced(begin, end - begin);
    if (word.isEmpty() || !isTarget(word))
        return std::nullopt;
    return PageLink {begin, end - begin, word.toByteArray()};
}

QList<PageLink> LinkFinder::find(QByteArrayView line) const
{
    QList<PageLink> links;
    qsizetype pos = 0;
    // Each pass skips separators, then takes the word up to the next separator; pos ends at that
    // word's end, so the loop always advances.
    while (pos < line.size()) {
        while (pos < line.size() && isSeparator(uchar(line[pos])))
            ++pos;
        qsizetype end = pos;
        while (end < line.size() && !isSeparator(uchar(line[end])))
            ++end;
        if (const std::optional<PageLink> link = linkInWord(line, pos, end))
            links.append(*link);
        pos = end;
    }
    return links;
}

std::optional<PageLink> LinkFinder::linkAt(QByteArrayView line, qsizetype pos) const
{
    // An offset outside the line or on a separator is in no word.
    if (pos < 0 || pos >= line.size() || isSeparator(uchar(line[pos])))
        return std::nullopt;
    qsizetype begin = pos;
    while (begin > 0 && !isSeparator(uchar(line[begin - 1])))
        --begin;
    qsizetype end = pos;
    while (end < line.size() && !isSeparator(uchar(line[end])))
        ++end;
    const std::optional<PageLink> link = linkInWord(line, begin, end);
    // An offset on a stripped bracket or punctuation byte is inside the word but outside the link,
    // so it gives nothing.
    if (link && pos >= link->start && pos < link->start + link->length)
        return link;
    return std::nullopt;
}

} // namespace www
