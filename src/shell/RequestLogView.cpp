// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "shell/RequestLogView.h"

#include "request/RequestLog.h"
#include "text/Cp1252.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace www {

RequestLogView::RequestLogView(RequestLog *log, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_log(log)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setBackgroundRole(QPalette::Base);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);

    // New lines are shown by the next sync of the view (see requestSync).
    connect(m_log, &QAbstractItemModel::rowsInserted, this, [this] { requestSync(); });
    connect(m_log, &QAbstractItemModel::modelReset, this, [this] {
        m_syncTimer.stop();
        m_current = -1;
        m_shownCurrent = -1;
        m_followNewest = false;
        updateScrollRange();
        verticalScrollBar()->setValue(0);
        viewport()->update();
        m_shownCount = m_log->count();
        Q_EMIT currentRowChanged(m_current);
    });
    m_syncTimer.setSingleShot(true);
    connect(&m_syncTimer, &QTimer::timeout, this, &RequestLogView::syncNow);
    updateScrollRange();
    m_shownCount = m_log->count();
}

void RequestLogView::requestSync()
{
    // Under load a line arrives every few hundred microseconds; bringing each one into
    // view at once repainted the scroll bar (a gradient, filled by Qt's painter threads)
    // and scrolled the rows for every request, which was most of what the window cost.
    // The view now follows the log at most once per frame: the first line after a pause
    // at once, those that follow within kSyncIntervalMs together.
    if (m_syncTimer.isActive())
        return;
    const qint64 since = m_lastSync.isValid() ? m_lastSync.elapsed() : kSyncIntervalMs;
    if (since >= kSyncIntervalMs)
        syncNow();
    else
        m_syncTimer.start(int(kSyncIntervalMs - since));
}

void RequestLogView::syncNow()
{
    m_syncTimer.stop();
    m_lastSync.start();
    updateScrollRange();
    if (m_followNewest) {
        m_followNewest = false;
        ensureVisible(m_current);
    }
    // Repaint what changed and can be seen: lines added since the last sync, and the
    // rows that lost or gained the selection. Rows scrolled into view were painted by
    // the scroll.
    const int first = firstVisibleRow();
    const int last = first + visibleRowCount();
    const auto repaintRows = [&](qsizetype from, qsizetype to) {
        from = qMax<qsizetype>(from, first);
        to = qMin<qsizetype>(to, last);
        if (from <= to)
            viewport()->update(0, int(from - first) * kRowHeight, viewport()->width(),
                               int(to - from + 1) * kRowHeight);
    };
    repaintRows(m_shownCount, m_log->count() - 1);
    if (m_shownCurrent != m_current) {
        repaintRows(m_shownCurrent, m_shownCurrent);
        repaintRows(m_current, m_current);
    }
    m_shownCount = m_log->count();
    m_shownCurrent = m_current;
}

int RequestLogView::firstVisibleRow() const
{
    return verticalScrollBar()->value();
}

int RequestLogView::visibleRowCount() const
{
    return qMax(1, viewport()->height() / kRowHeight);
}

void RequestLogView::updateScrollRange()
{
    const int rows = int(m_log->count());
    const int page = visibleRowCount();
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(page);
    bar->setRange(0, qMax(0, rows - page));
}

void RequestLogView::ensureVisible(int row)
{
    if (row < 0)
        return;
    QScrollBar *bar = verticalScrollBar();
    const int first = bar->value();
    const int page = visibleRowCount();
    if (row < first)
        bar->setValue(row);
    else if (row >= first + page)
        bar->setValue(row - page + 1);
}

void RequestLogView::setCurrentRow(int row)
{
    const int rows = int(m_log->count());
    // A row chosen by the user is shown at once.
    select(rows == 0 ? -1 : qBound(0, row, rows - 1), true);
}

void RequestLogView::selectLastRow()
{
    select(int(m_log->count()) - 1, false);
}

void RequestLogView::select(int row, bool showNow)
{
    if (row == m_current)
        return;
    m_current = row;
    m_followNewest = true;
    if (showNow)
        syncNow();
    else
        requestSync();
    Q_EMIT currentRowChanged(m_current);
}

int RequestLogView::rowAt(int y) const
{
    const int row = firstVisibleRow() + y / kRowHeight;
    return row < m_log->count() ? row : -1;
}

void RequestLogView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    const int first = firstVisibleRow();
    const int from = first + qMax(0, dirty.top()) / kRowHeight;
    const int to = qMin<qsizetype>(m_log->count() - 1, first + dirty.bottom() / kRowHeight);
    const int width = viewport()->width();
    const QPalette &pal = palette();
    const bool focused = hasFocus();
    // The highlight follows the selection as the last sync showed it, not m_current: a
    // paint between two syncs (the request handler lets the window repaint before it
    // answers) must not highlight a newer row while the row the sync last highlighted
    // still shows as selected, since only the sync repaints that one.
    for (int row = from; row <= to; ++row) {
        const QRect rect(0, (row - first) * kRowHeight, width, kRowHeight);
        if (row == m_shownCurrent) {
            painter.fillRect(rect, pal.brush(focused ? QPalette::Active : QPalette::Inactive,
                                             QPalette::Highlight));
            painter.setPen(pal.color(focused ? QPalette::Active : QPalette::Inactive,
                                     QPalette::HighlightedText));
        } else {
            painter.setPen(pal.color(QPalette::Text));
        }
        painter.drawText(rect.adjusted(2, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         www::fromCp1252(m_log->line(row)));
    }
}

void RequestLogView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void RequestLogView::scrollContentsBy(int, int)
{
    // Every visible row is painted anew. New lines scroll the view at most once per
    // frame (see requestSync), so moving the painted pixels instead saved little.
    viewport()->update();
}

void RequestLogView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const int row = rowAt(int(event->position().y()));
        if (row >= 0)
            setCurrentRow(row);
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void RequestLogView::keyPressEvent(QKeyEvent *event)
{
    const int page = visibleRowCount();
    switch (event->key()) {
    case Qt::Key_Up:
        setCurrentRow(m_current - 1);
        break;
    case Qt::Key_Down:
        setCurrentRow(m_current + 1);
        break;
    case Qt::Key_PageUp:
        setCurrentRow(m_current - page);
        break;
    case Qt::Key_PageDown:
        setCurrentRow(m_current + page);
        break;
    case Qt::Key_Home:
        setCurrentRow(0);
        break;
    case Qt::Key_End:
        selectLastRow();
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace www
