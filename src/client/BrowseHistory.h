// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QList>

namespace www {

// The targets visited in one window, for back and forward.
class BrowseHistory
{
public:
    // A new visit: drops what lay ahead. Visiting the current target again adds nothing.
    void visit(const QByteArray &target);
    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index + 1 < m_entries.size(); }
    // Moves and gives the target there; only when possible.
    QByteArray goBack();
    QByteArray goForward();
    QByteArray current() const { return m_index >= 0 ? m_entries[m_index] : QByteArray(); }

private:
    QList<QByteArray> m_entries;
    qsizetype m_index = -1;
};

} // namespace www
