// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "classroom/ClassView.h"
#include "teacher/ClassPicture.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace www {

// The class area of the teacher's window: one tile per machine of the view, an arrow
// for every request as it comes, and the legend. It draws what ClassView and the
// functions of ClassPicture.h decide; a double click on it asks for projector mode.
class ClassMap : public QWidget
{
    Q_OBJECT

public:
    // A text as it is drawn: its box, the font it fits in, and the text (elided only
    // when even the smallest font is too wide).
    struct PlacedText
    {
        QString text;
        QRectF box;
        QFont font;
    };
    // The smallest letters a text shrinks to before it is elided.
    static constexpr int SmallestPixels = 7;

    explicit ClassMap(const ClassView &view, QWidget *parent = nullptr);

    // The clock of the arrows, the same as the view's (milliseconds, monotonic).
    void setClock(std::function<qint64()> monotonicMs);

    // Draws an arrow for request from now until it has faded: while it waits, and after
    // its answer (updateRequest, the same id) in the outcome's colour.
    void addRequest(const ClassRequest &request);
    void updateRequest(const ClassRequest &request);
    void clearArrows();
    // The requests whose arrows are drawn now (pruned to the clock).
    QList<ClassRequest> arrows();
    // The label of the arrow of a request drawn now: its box and text; placed when it is
    // first asked for, clear of every tile's name and address.
    PlacedText arrowLabel(const ClassRequest &request);

    // Lays the picture out for size: done on every resize and change of the view; public
    // so that a test can lay it out for a screen it does not have.
    void layOut(const QSizeF &size);
    const ClassMapLayout &currentLayout() const { return m_layout; }
    // The texts of tile i as drawn: name, address, seat, counts, band.
    QList<PlacedText> tileTexts(int i) const;
    // The tile under a point, -1 for none; its tooltip text.
    int tileAt(const QPointF &point) const;
    QString toolTipAt(const QPointF &point) const;
    // The pixel size of the legend's text, and its rows.
    int legendPixels() const { return m_legend.pixels; }
    int legendRows() const { return m_legend.rows; }

Q_SIGNALS:
    void doubleClicked();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    struct Tile
    {
        TileLook look;
        TileTexts texts;
        PlacedText name;
        PlacedText address;
        PlacedText seat;
        PlacedText counts;
        PlacedText band;
    };

    void machinesChanged();
    void tick();
    PlacedText fitText(const QString &text, const QRectF &box, int largest, bool bold) const;
    QRectF tileRect(const QByteArray &address) const;
    void paintTile(QPainter &painter, int i);
    void paintArrow(QPainter &painter, const ClassRequest &request, qint64 nowMs);
    void paintLegend(QPainter &painter);
    PlacedText placeLabel(const ClassRequest &request, const QRectF &from, const QRectF &to);
    LegendLayout layOutLegend(const QRectF &strip) const;

    const ClassView &m_view;
    std::function<qint64()> m_clock;
    QSizeF m_size;
    ClassMapLayout m_layout;
    QList<Tile> m_tiles;
    LegendLayout m_legend;
    QList<ClassRequest> m_arrows;
    // The labels placed, by request id; placed again when the tiles move.
    QHash<quint64, PlacedText> m_labels;
    // Every tile's name and address: no label covers them.
    QList<QRectF> m_keepClear;
    QTimer m_animation;
};

} // namespace www
