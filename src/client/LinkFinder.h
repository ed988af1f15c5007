// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>

#include <optional>

namespace www {

// A link in a line of page text: bytes [start, start + length) name the target.
struct PageLink
{
    qsizetype start = 0;
    qsizetype length = 0;
    QByteArray target;
    bool operator==(const PageLink &) const = default;
};

// Finds the targets of the class web in page text. A word is a link when it is a known
// server name or a dotted IPv4 address, alone or followed by "/" and a path, optionally
// behind "http://" (any letter case). Names compare without regard to ASCII letter case.
// Words are separated by white space and control bytes; brackets and quotes before a word
// and punctuation after it (as in "Besuche zoo.de, dann ...") are not part of it.
class LinkFinder
{
public:
    LinkFinder() = default;
    explicit LinkFinder(const QList<QByteArray> &serverNames);

    QList<PageLink> find(QByteArrayView line) const;

    // The link that covers byte offset pos of line, if any.
    std::optional<PageLink> linkAt(QByteArrayView line, qsizetype pos) const;

private:
    bool isTarget(QByteArrayView word) const;
    std::optional<PageLink> linkInWord(QByteArrayView line, qsizetype begin, qsizetype end) const;

    QSet<QByteArray> m_names; // lower-cased
};

} // namespace www
