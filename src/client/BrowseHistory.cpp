// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "client/BrowseHistory.h"

namespace www {

// A target equal to the current entry adds nothing, but a target equal to an earlier entry is
// appended again.
void BrowseHistory::visit(const QByteArray &target)
{
    if (m_index >= 0 && m_entries[m_index] == target)
        return;
    // Cuts the list after the current entry, dropping everything ahead; with m_index at -1 this
    // empties it.
    m_entries.resize(m_index + 1);
    m_entries.append(target);
    m_index = m_entries.size() - 1;
}

QByteArray BrowseHistory::goBack()
{
    if (canGoBack())
        --m_index;
    return current();
}

QByteArray BrowseHistory::goForward()
{
    if (canGoForward())
        ++m_index;
    return current();
}

} // namespace www
