// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QTimer>

namespace www {

class RequestLog;

// The request log's list: one line per row, rows of a fixed height, one selected row.
//
// QListView lays out every row again whenever rows are inserted (its per-row position
// table is rebuilt even with uniform item sizes), so with a long log each new line costs
// more than the one before. This view only knows the row count and paints the rows that
// are visible: appending costs the same with ten lines or a million.
class RequestLogView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit RequestLogView(RequestLog *log, QWidget *parent = nullptr);

    static constexpr int kRowHeight = 13;
    // New lines are brought into view at most this often (about one screen frame).
    static constexpr qint64 kSyncIntervalMs = 16;

    // The selected row, -1 when none.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    // Selects the newest line at once and scrolls it into view with the next sync of the
    // view, within kSyncIntervalMs.
    void selectLastRow();
    int firstVisibleRow() const;
    int visibleRowCount() const;

Q_SIGNALS:
    void currentRowChanged(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Selects row; scrolls it into view now or with the next sync.
    void select(int row, bool showNow);
    void requestSync();
    void syncNow();
    void updateScrollRange();
    void ensureVisible(int row);
    int rowAt(int y) const;

    RequestLog *m_log;
    int m_current = -1;
    // What the last sync showed: the line count and the selected row.
    qsizetype m_shownCount = 0;
    int m_shownCurrent = -1;
    bool m_followNewest = false; // the next sync scrolls m_current into view
    QTimer m_syncTimer;
    QElapsedTimer m_lastSync;
};

} // namespace www
