// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>

namespace www {

// The request log: a list of 8-bit lines that only grows until it is cleared. A class
// can leave the server running for days, so the lines live in one byte buffer with an
// offset per line (about 8 bytes of overhead each) instead of one QString per line, and
// an append costs the same with ten lines or a million.
class RequestLog : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit RequestLog(QObject *parent = nullptr);

    // Appends one line (its bytes as received, shown as Windows-1252).
    void append(const QByteArray &line);
    // Removes every line and gives the memory back.
    void clear();

    qsizetype count() const { return m_ends.size(); }
    QByteArray line(qsizetype row) const;
    // Bytes held for the lines, buffer and offsets together (for the size checks).
    qsizetype memoryUsed() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // After each append, so that the view can select and show the newest line.
    void lineAppended(int row);

private:
    QByteArray m_text;       // all lines back to back, no separators
    QList<qsizetype> m_ends; // end offset of each line in m_text
};

} // namespace www
