// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/RequestLog.h"

#include "text/Cp1252.h"

#include <limits>

namespace www {

// Keeps the log's lines in one byte array with an end offset per line and offers them to views as
// a list model. append adds the bytes and their end offset between beginInsertRows and
// endInsertRows, then signals the new row; line and data cut a row back out between the previous
// end and its own; clear resets both containers inside a model reset.
RequestLog::RequestLog(QObject *parent)
    : QAbstractListModel(parent)
{
}

void RequestLog::append(const QByteArray &line)
{
    // A view's row numbers are int: past that the log stops growing rather than wrap.
    if (m_ends.size() >= std::numeric_limits<int>::max())
        return;
    const int row = int(m_ends.size());
    beginInsertRows(QModelIndex(), row, row);
    m_text.append(line);
    m_ends.append(m_text.size());
    endInsertRows();
    Q_EMIT lineAppended(row);
}

void RequestLog::clear()
{
    beginResetModel();
    m_text = QByteArray();
    m_ends = QList<qsizetype>();
    endResetModel();
}

QByteArray RequestLog::line(qsizetype row) const
{
    if (row < 0 || row >= m_ends.size())
        return QByteArray();
    // Row 0 begins at offset 0, any other row where the one before ended: with ends {3, 8}, row 1
    // is bytes 3 to 7.
    const qsizetype begin = row == 0 ? 0 : m_ends.at(row - 1);
    return m_text.mid(begin, m_ends.at(row) - begin);
}

qsizetype RequestLog::memoryUsed() const
{
    // Capacities, not sizes, so reserved but unused room counts too.
    return m_text.capacity() + m_ends.capacity() * qsizetype(sizeof(qsizetype));
}

int RequestLog::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ends.size());
}

QVariant RequestLog::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_ends.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return fromCp1252(line(index.row()));
    return QVariant();
}

} // namespace www
