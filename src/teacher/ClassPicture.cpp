// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "teacher/ClassPicture.h"

#include "text/Cp1252.h"

#include <QLineF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace www {

namespace {

// Thin wrapper over std::clamp, which needs low <= high; every pair of bounds passed in this file
// meets that.
qreal clamped(qreal value, qreal low, qreal high)
{
    return std::clamp(value, low, high);
}

// Scales v to length 1. A zero vector gives (1, 0) rather than a division by zero, so a degenerate
// direction still yields a defined point further on.
QPointF unit(const QPointF &v)
{
    const qreal length = std::hypot(v.x(), v.y());
    return length > 0 ? v / length : QPointF(1, 0);
}

// Where a ray from the centre of rect in direction d leaves the rect.
QPointF edgePoint(const QRectF &rect, const QPointF &d)
{
    // The ray reaches the nearer of the vertical and horizontal sides first, so t is the smaller
    // of halfW/|dx| and halfH/|dy|. A component below 1e-9 is skipped because it would never reach
    // its side. Example: a 100×40 rect with d = (0.6, 0.8) gives t = min(83.3, 25) = 25, a point
    // 15 right of and 20 below the centre, on the bottom edge.
    const qreal halfW = rect.width() / 2;
    const qreal halfH = rect.height() / 2;
    qreal t = std::numeric_limits<qreal>::max();
    if (std::abs(d.x()) > 1e-9)
        t = std::min(t, halfW / std::abs(d.x()));
    if (std::abs(d.y()) > 1e-9)
        t = std::min(t, halfH / std::abs(d.y()));
    // Both components near zero leave t at its maximum; t = 0 returns the centre instead of a
    // point at infinity.
    if (t == std::numeric_limits<qreal>::max())
        t = 0;
    return rect.center() + d * t;
}

// Every address, name and seat that reaches a tile or tooltip passes through this one CP1252
// decoding.
QString shown(const QByteArray &bytes)
{
    return fromCp1252(bytes);
}

QString quoted(const QByteArray &bytes)
{
    return QStringLiteral(u"„") + shown(bytes) + QStringLiteral(u"“");
}

} // namespace

TileGrid LayOutTiles(int count, const QRectF &area)
{
    TileGrid grid;
    // No tiles, or an area with no width or height, returns the default grid with no tile rects.
    if (count <= 0 || area.width() <= 0 || area.height() <= 0)
        return grid;
    // The gap is 1.2 % of the shorter side, kept within 3 to 16 pixels; an 800×500 area gives 6.
    grid.gap = clamped(std::min(area.width(), area.height()) * 0.012, 3, 16);

    // The number of columns whose cells hold the largest box of the preferred shape.
    qreal bestWidth = -1;
    // Tries every column count from 1 to count; rows is the ceiling of count/columns.
    for (int columns = 1; columns <= count; ++columns) {
        const int rows = (count + columns - 1) / columns;
        const qreal cellW = (area.width() - grid.gap * (columns - 1)) / columns;
        const qreal cellH = (area.height() - grid.gap * (rows - 1)) / rows;
        if (cellW <= 0 || cellH <= 0)
            continue;
        // The widest box of TileAspect shape that fits the cell is limited either by the cell's
        // width or by its height times the aspect. Only a strictly wider box replaces the best, so
        // on a tie the smaller column count is kept.
        const qreal boxWidth = std::min(cellW, cellH * TileAspect);
        if (boxWidth > bestWidth) {
            bestWidth = boxWidth;
            grid.columns = columns;
            grid.rows = rows;
        }
    }
    // Columns stays 0 only when every trial had a non-positive cell, that is when the gaps alone
    // use up the area.
    if (grid.columns == 0) {
        // Not even one column fits with the gaps: one row, without them.
        grid.columns = count;
        grid.rows = 1;
        grid.gap = 0;
    }
    // The cells are recomputed for the chosen grid, with the gap that may just have been set to 0.
    qreal cellW = (area.width() - grid.gap * (grid.columns - 1)) / grid.columns;
    qreal cellH = (area.height() - grid.gap * (grid.rows - 1)) / grid.rows;
    // The tiles fill their cells, but a few tiles on a large area do not turn into
    // stripes or towers.
    cellW = std::min(cellW, cellH * 2.6);
    // The order matters: the width is capped at 2.6 heights first, then the height at 0.9 of that
    // possibly reduced width. Example: one tile in 800×200 gives cellW = min(800, 520) = 520 and
    // cellH = min(200, 468) = 200.
    cellH = std::min(cellH, cellW * 0.9);
    // The capped block can be smaller than the area; origin centres it both ways.
    const qreal blockW = cellW * grid.columns + grid.gap * (grid.columns - 1);
    const qreal blockH = cellH * grid.rows + grid.gap * (grid.rows - 1);
    const QPointF origin(area.left() + (area.width() - blockW) / 2,
                         area.top() + (area.height() - blockH) / 2);
    grid.tiles.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Tiles run row by row, left to right, so tile i is at row i / columns and column i %
        // columns.
        const int row = i / grid.columns;
        const int column = i % grid.columns;
        grid.tiles.append(QRectF(origin.x() + column * (cellW + grid.gap),
                                 origin.y() + row * (cellH + grid.gap), cellW, cellH));
    }
    return grid;
}

ClassMapLayout LayOutClassMap(int count, const QSizeF &size, int legendRows)
{
    ClassMapLayout layout;
    // The margin is 1.5 % of the shorter side, kept within 4 to 20 pixels.
    const qreal margin = clamped(std::min(size.width(), size.height()) * 0.015, 4, 20);
    // Each legend row is 5.5 % of the height, kept within 20 to 56, and at least one row is
    // reserved even for legendRows 0. A height of 1000 gives 55 per row, 110 for two rows.
    const qreal legendH = clamped(size.height() * 0.055, 20, 56) * std::max(1, legendRows);
    layout.legend =
        QRectF(margin, size.height() - margin - legendH, size.width() - 2 * margin, legendH);
    // The tile area runs from the top margin to one margin above the legend.
    layout.tileArea =
        QRectF(margin, margin, size.width() - 2 * margin, layout.legend.top() - 2 * margin);
    // On a window too short for the legend the height would be negative; 0 makes LayOutTiles
    // return no tiles.
    if (layout.tileArea.height() < 0)
        layout.tileArea.setHeight(0);
    layout.grid = LayOutTiles(count, layout.tileArea);
    return layout;
}

// Picks the largest text size at which all legend items fit the strip, then places each item's
// origin.
LegendLayout LayOutLegend(const QRectF &strip, int count,
                          const std::function<qreal(int, int)> &itemWidth, int largest,
                          int smallest)
{
    // The rows that the items take at pixels, each a list of item widths.
    const auto wrap = [&](int pixels, QList<int> *rowOf) {
        // Greedy filling: an item opens a new row only when the current row already holds
        // something, so an item wider than the strip still gets a row of its own. No items give 0
        // rows.
        int row = 0;
        qreal x = 0;
        for (int i = 0; i < count; ++i) {
            const qreal width = itemWidth(i, pixels);
            if (x > 0 && x + width > strip.width()) {
                ++row;
                x = 0;
            }
            x += width;
            if (rowOf)
                rowOf->append(row);
        }
        return count == 0 ? 0 : row + 1;
    };
    // A size fits only if every item alone fits the strip's width and all rows, LegendRowEm times
    // pixels high each, fit its height.
    const auto fits = [&](int pixels) {
        const int rows = wrap(pixels, nullptr);
        qreal widest = 0;
        for (int i = 0; i < count; ++i)
            widest = std::max(widest, itemWidth(i, pixels));
        return widest <= strip.width() && rows * pixels * LegendRowEm <= strip.height();
    };
    LegendLayout legend;
    // Smallest is never tested: the loop counts down from largest, stops at the first size that
    // fits, and smallest is the fallback even when nothing fits.
    legend.pixels = smallest;
    for (int pixels = std::max(smallest, largest); pixels > smallest; --pixels) {
        if (fits(pixels)) {
            legend.pixels = pixels;
            break;
        }
    }
    QList<int> rowOf;
    // Wrapped again at the chosen size with rowOf filled, so the item rows agree with legend.rows.
    legend.rows = wrap(legend.pixels, &rowOf);
    const qreal rowH = legend.pixels * LegendRowEm;
    // The rows are centred vertically; rows that overflow the strip start at its top instead of
    // above it.
    const qreal top = strip.top() + std::max<qreal>(0, (strip.height() - legend.rows * rowH) / 2);
    qreal x = strip.left();
    for (int i = 0; i < count; ++i) {
        if (i > 0 && rowOf[i] != rowOf[i - 1])
            x = strip.left();
        // Each origin is an item's left edge at the vertical middle of its row (rowOf + 0.5 rows
        // down).
        legend.origins.append(QPointF(x, top + rowH * (rowOf[i] + 0.5)));
        x += itemWidth(i, legend.pixels);
    }
    return legend;
}

TileRows LayOutTile(const QRectF &tile)
{
    TileRows rows;
    // The band takes the bottom 22 % of the tile.
    const qreal bandH = tile.height() * 0.22;
    rows.band = QRectF(tile.left(), tile.bottom() - bandH, tile.width(), bandH);
    // The pad is 6 % of the shorter side; the text area starts 0.6 pad below the top and ends 0.6
    // pad above the band. Example: a 200×120 tile has a 26.4 band, pad 7.2, and a text area 185.6
    // wide and about 85 high.
    const qreal pad = std::min(tile.width(), tile.height()) * 0.06;
    const QRectF text(tile.left() + pad, tile.top() + pad * 0.6, tile.width() - 2 * pad,
                      tile.height() - bandH - pad * 1.2);
    // The name gets 34 % of the text height and the other three rows share the rest equally; the
    // 200×120 tile gives a name row of about 28.9 and rows of about 18.7.
    const qreal nameH = text.height() * 0.34;
    const qreal lineH = (text.height() - nameH) / 3;
    rows.name = QRectF(text.left(), text.top(), text.width(), nameH);
    rows.address = QRectF(text.left(), rows.name.bottom(), text.width(), lineH);
    rows.seat = QRectF(text.left(), rows.address.bottom(), text.width(), lineH);
    rows.counts = QRectF(text.left(), rows.seat.bottom(), text.width(), lineH);
    return rows;
}

int FitPixelSize(const std::function<qreal(int)> &widthAt, qreal width, int largest, int smallest)
{
    // With largest not above smallest there is no search: largest is returned, but never below 1.
    if (largest <= smallest)
        return std::max(1, largest);
    // The common case of fitting at full size costs one measurement.
    if (widthAt(largest) <= width)
        return largest;
    int low = smallest;
    int high = largest - 1;
    // Binary search below largest, assuming widthAt grows with the size; mid rounds up so that low
    // = mid always moves. With nothing fitting, smallest comes back. Example: smallest 7, largest
    // 20, fitting up to 12: mid 13 fails, 10, 11 and 12 fit, result 12.
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (widthAt(mid) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

int ProjectorFontPixels(const QSize &screen)
{
    // 2.4 % of the screen height, kept within 12 to 48; a 1080 screen gives 26.
    return int(clamped(std::round(screen.height() * 0.024), 12, 48));
}

int WindowFontPixels(const QSize &window, int desktopPixels)
{
    // 1.6 % of the window height, at most 40, never below the desktop's size; a 1000-high window
    // gives 16.
    const int grown = int(clamped(std::round(window.height() * 0.016), 0, 40));
    return std::max(desktopPixels, grown);
}

QSize InitialWindowSize(const QSize &available)
{
    // 90 % of the available space, at most 1600×1000; 1920×1080 available gives 1600×972.
    return QSize(int(std::min(available.width() * 0.9, 1600.0)),
                 int(std::min(available.height() * 0.9, 1000.0)));
}

ArrowShape ShapeArrow(const QRectF &from, const QRectF &to, qreal headLength, const QRectF &bounds)
{
    ArrowShape arrow;
    // Equal rects mean a request from a machine to itself: a loop from 30 % to 70 % along the top
    // edge, with its control point 0.9 tile heights above.
    if (from == to) {
        // A loop over the top of the tile.
        arrow.start = QPointF(from.left() + from.width() * 0.3, from.top());
        arrow.end = QPointF(from.left() + from.width() * 0.7, from.top());
        arrow.control = QPointF(from.center().x(), from.top() - from.height() * 0.9);
    } else {
        const QPointF way = to.center() - from.center();
        const qreal distance = std::hypot(way.x(), way.y());
        const QPointF d = unit(way);
        // To the right of the way, as the screen's y runs down.
        const QPointF right(-d.y(), d.x());
        // The control point is the midpoint moved to the right of the way by a quarter of the
        // distance, so A→B and B→A bow to opposite sides. Example: from (0,0) to (200,0), right is
        // (0,1) and the control is (100,50).
        arrow.control = (from.center() + to.center()) / 2 + right * (distance * 0.25);
        // An invalid bounds rect leaves the control point unclamped.
        if (bounds.isValid())
            arrow.control = QPointF(std::clamp(arrow.control.x(), bounds.left(), bounds.right()),
                                    std::clamp(arrow.control.y(), bounds.top(), bounds.bottom()));
        // Half way between the centre and the edge: the arrow runs over the tiles, so
        // that it shows between neighbours too, and its tip points into the server.
        arrow.start = (from.center() + edgePoint(from, unit(arrow.control - from.center()))) / 2;
        arrow.end = (to.center() + edgePoint(to, unit(arrow.control - to.center()))) / 2;
    }
    // The head follows the curve's tangent at its end, which points from the control point to the
    // end.
    const QPointF dir = unit(arrow.end - arrow.control);
    const QPointF across(-dir.y(), dir.x());
    const QPointF base = arrow.end - dir * headLength;
    // A triangle with its tip at the end and a base headLength back, reaching headLength/2 to each
    // side.
    arrow.head << arrow.end << base + across * (headLength * 0.5)
               << base - across * (headLength * 0.5);
    // With weights 1/4, 1/2, 1/4 this is the curve's point at t = 0.5.
    arrow.label = arrow.start * 0.25 + arrow.control * 0.5 + arrow.end * 0.25;
    return arrow;
}

namespace {

// The quadratic Bézier of start, control and end at t.
QPointF pointOnCurve(const ArrowShape &arrow, qreal t)
{
    const qreal u = 1 - t;
    return arrow.start * (u * u) + arrow.control * (2 * u * t) + arrow.end * (t * t);
}

// The box of size inside bounds as near to where as it can be.
QRectF boxInside(const QRectF &bounds, QRectF box)
{
    // When the box is larger than bounds, the max keeps the clamp's range valid and aligns the box
    // with the left or top edge.
    box.moveLeft(std::clamp(box.left(), bounds.left(),
                            std::max(bounds.left(), bounds.right() - box.width())));
    box.moveTop(std::clamp(box.top(), bounds.top(),
                           std::max(bounds.top(), bounds.bottom() - box.height())));
    return box;
}

qreal overlapArea(const QRectF &a, const QRectF &b)
{
    const QRectF both = a.intersected(b);
    return both.isValid() ? both.width() * both.height() : 0;
}

} // namespace

QRectF PlaceLabel(const ArrowShape &arrow, const QSizeF &size, const QList<QRectF> &keepClear,
                  const QList<QRectF> &taken, const QRectF &bounds)
{
    // A label larger than the bounds cannot be placed and yields a null rect.
    if (size.width() > bounds.width() || size.height() > bounds.height())
        return QRectF();
    // 25 points along the curve measure how much of the arrow a box hides.
    constexpr int kCurveSamples = 24;
    QList<QPointF> curve;
    for (int i = 0; i <= kCurveSamples; ++i)
        curve.append(pointOnCurve(arrow, qreal(i) / kCurveSamples));
    const qreal gap = size.height() * 0.15;
    const qreal area = size.width() * size.height();
    const QList<QRectF> inTheWay = keepClear + taken;

    QRectF best;
    qreal bestScore = std::numeric_limits<qreal>::max();
    // A box touching any kept-clear rect is dropped outright. The rest score lower for being
    // closer to the anchor (in label heights), nearer the curve's middle, covering fewer curve
    // points and overlapping other labels less. Example: a box centred on the t = 0.5 anchor
    // covering 5 of 25 points with no overlap scores 6·5/25 = 1.2.
    const auto consider = [&](const QPointF &anchor, qreal along, QRectF box) {
        box = boxInside(bounds, box);
        for (const QRectF &clear : keepClear) {
            if (box.intersects(clear))
                return;
        }
        int covered = 0;
        for (const QPointF &p : std::as_const(curve))
            covered += box.contains(p) ? 1 : 0;
        qreal overlap = 0;
        for (const QRectF &other : taken)
            overlap += overlapArea(box, other);
        const QPointF off = box.center() - anchor;
        // Overlapping another label is worse than anything else a free box can be.
        const qreal score = std::hypot(off.x(), off.y()) / size.height() + along * 4
                            + 6.0 * covered / curve.size() + 1000 * overlap / area;
        if (score < bestScore) {
            bestScore = score;
            best = box;
        }
    };

    // Anchors are tried from the middle outward; with a strict < in consider, the earlier box wins
    // a tie.
    for (const qreal t : {0.5, 0.42, 0.58, 0.34, 0.66, 0.26, 0.74, 0.18, 0.82}) {
        const QPointF p = pointOnCurve(arrow, t);
        const qreal along = std::abs(t - 0.5);
        QRectF centred(QPointF(), size);
        centred.moveCenter(p);
        // The box centred on the anchor, then moved off it by half its size plus the gap, up,
        // down, left and right.
        QList<QRectF> boxes {centred, centred.translated(0, -(size.height() / 2 + gap)),
                             centred.translated(0, size.height() / 2 + gap),
                             centred.translated(-(size.width() / 2 + gap), 0),
                             centred.translated(size.width() / 2 + gap, 0)};
        // Just clear of what the box would cover, above, below or to either side of it;
        // twice, for a box that is moved onto the next thing in the way.
        qsizetype from = 0;
        // The first pass moves the five start boxes one pixel past each thing they hit, four ways;
        // the second pass does the same only for the boxes the first pass added, and what it adds
        // is not moved again.
        for (int pass = 0; pass < 2; ++pass) {
            const qsizetype to = boxes.size();
            for (qsizetype i = from; i < to; ++i) {
                const QRectF box = boxInside(bounds, boxes[i]);
                for (const QRectF &clear : inTheWay) {
                    if (!box.intersects(clear))
                        continue;
                    boxes.append(box.translated(0, clear.bottom() + 1 - box.top()));
                    boxes.append(box.translated(0, clear.top() - 1 - box.bottom()));
                    boxes.append(box.translated(clear.right() + 1 - box.left(), 0));
                    boxes.append(box.translated(clear.left() - 1 - box.right(), 0));
                }
            }
            from = to;
        }
        for (const QRectF &box : std::as_const(boxes))
            consider(p, along, box);
    }
    // Stays a null rect if every candidate touched a kept-clear rect.
    return best;
}

qreal ArrowHeadLength(const QRectF &to)
{
    // 16 % of the target tile's height, kept within 8 to 24.
    return clamped(to.height() * 0.16, 8, 24);
}

qint64 ArrowAgeMs(const ClassRequest &request, qint64 nowMs)
{
    // A waiting request has age 0 and so never fades; age counts from its settling time.
    return request.isSettled() ? nowMs - request.settledAtMs() : 0;
}

qreal ArrowOpacity(qint64 ageMs)
{
    // Full until ArrowHoldMs, then falling linearly to 0 at ArrowLifeMs, so half way between the
    // two it is 0.5.
    if (ageMs <= ArrowHoldMs)
        return 1;
    if (ageMs >= ArrowLifeMs)
        return 0;
    return 1 - qreal(ageMs - ArrowHoldMs) / qreal(ArrowLifeMs - ArrowHoldMs);
}

qreal LabelOpacity(qint64 ageMs)
{
    // Twice as steep and cut at 0: the label is gone once the arrow is at half opacity.
    return std::max<qreal>(0, 2 * ArrowOpacity(ageMs) - 1);
}

void PruneArrows(QList<ClassRequest> &arrows, qint64 nowMs)
{
    // Faded arrows go first; then, above MaxArrows, the surplus is removed from the front of the
    // list.
    arrows.removeIf([nowMs](const ClassRequest &r) { return ArrowAgeMs(r, nowMs) >= ArrowLifeMs; });
    if (arrows.size() > MaxArrows)
        arrows.remove(0, arrows.size() - MaxArrows);
}

QColor OutcomeColour(Announcement::Outcome outcome)
{
    switch (outcome) {
    case Announcement::Outcome::Page:
        return QColor(0x00, 0x88, 0x7A); // teal
    case Announcement::Outcome::NotFound:
        return QColor(0xD3, 0x5F, 0x00); // orange
    case Announcement::Outcome::Error:
        return QColor(0xC2, 0x18, 0x7A); // magenta
    }
    // A value outside the three cases falls back to black.
    return QColor(Qt::black);
}

Qt::PenStyle OutcomeLineStyle(Announcement::Outcome outcome)
{
    switch (outcome) {
    case Announcement::Outcome::Page:
        return Qt::SolidLine;
    case Announcement::Outcome::NotFound:
        return Qt::DashLine;
    case Announcement::Outcome::Error:
        return Qt::DotLine;
    }
    // Outcomes differ by line style too; an unknown value falls back to a solid line.
    return Qt::SolidLine;
}

QString OutcomeLabel(Announcement::Outcome outcome)
{
    return QString::fromLatin1(OutcomeText(outcome));
}

QColor WaitingColour()
{
    return QColor(0x4D, 0x4D, 0x4D);
}

QColor RequestColour(const ClassRequest &request)
{
    // Waiting and unanswered requests share the grey; only a settled answer takes its outcome's
    // colour.
    if (request.waiting || request.noAnswer)
        return WaitingColour();
    return OutcomeColour(request.outcome);
}

Qt::PenStyle RequestLineStyle(const ClassRequest &request)
{
    // Waiting is checked before noAnswer; the unanswered dotted line matches Error's style but is
    // drawn grey.
    if (request.waiting)
        return Qt::DashDotLine;
    if (request.noAnswer)
        return Qt::DotLine;
    return OutcomeLineStyle(request.outcome);
}

QString RequestStateLabel(const ClassRequest &request)
{
    if (request.waiting)
        return QStringLiteral(u"wartet …");
    if (request.noAnswer)
        return QStringLiteral("keine Antwort");
    return OutcomeLabel(request.outcome);
}

bool IsClientOnly(const MachineTile &tile)
{
    return !tile.listed && !tile.announced;
}

TileLook LookOfTile(const MachineTile &tile)
{
    TileLook look;
    // The base look by state: client-only first, then online, then offline.
    if (IsClientOnly(tile)) {
        look.fill = QColor(0xE3, 0xEC, 0xF7);
        look.border = QColor(0x3F, 0x62, 0x96);
        look.borderStyle = Qt::DotLine;
        look.text = QColor(0x1A, 0x2E, 0x4C);
        look.band = QColor(0x3F, 0x62, 0x96);
        look.bandText = QColor(Qt::white);
    } else if (tile.online) {
        look.fill = QColor(0xBD, 0xE5, 0xB3);
        look.border = QColor(0x1B, 0x6E, 0x2F);
        look.text = QColor(Qt::black);
        look.band = QColor(0x1B, 0x6E, 0x2F);
        look.bandText = QColor(Qt::white);
    } else {
        look.fill = QColor(0xF2, 0xF2, 0xF2);
        look.border = QColor(0x6E, 0x6E, 0x6E);
        look.borderStyle = Qt::DashLine;
        look.text = QColor(0x55, 0x55, 0x55);
        look.band = QColor(0x6E, 0x6E, 0x6E);
        look.bandText = QColor(Qt::white);
    }
    // The marks win over the state: they are what the teacher has to act on.
    if (tile.nameMissingFromIni()) {
        look.band = QColor(0x6A, 0x3D, 0x9A);
        look.bandText = QColor(Qt::white);
    }
    if (tile.duplicateName) {
        look.band = QColor(0xFF, 0xCC, 0x00);
        look.bandText = QColor(Qt::black);
    }
    if (tile.conflict) {
        look.border = QColor(0xD0, 0x00, 0x00);
        look.borderStyle = Qt::SolidLine;
        look.borderWeight = 2;
        look.band = QColor(0xD0, 0x00, 0x00);
        look.bandText = QColor(Qt::white);
    }
    return look;
}

TileTexts TextsOfTile(const MachineTile &tile, const QList<MachineTile> &all)
{
    TileTexts texts;
    const QString address = shown(tile.address);
    const QByteArray name = tile.serverName();
    const QByteArray seat = tile.seat();
    QStringList tip;

    if (IsClientOnly(tile)) {
        texts.name = address;
        texts.address = QStringLiteral("nicht in www.ini");
        tip << QStringLiteral("%1: ein Client, der nicht in www.ini steht und keinen Server "
                              "meldet")
                   .arg(address);
    } else {
        texts.name = name.isEmpty() ? QStringLiteral("(kein Servername)") : shown(name);
        texts.address = address;
        texts.seat = shown(seat);
        // The first tooltip line is the address, with name and seat added only when present.
        tip << address + (name.isEmpty() ? QString() : QStringLiteral(u" – ") + shown(name))
                   + (seat.isEmpty() ? QString() : QStringLiteral(", Platz ") + shown(seat));
        // A listed and announced machine whose listed name or seat differs from what it announces
        // gets a line with the listed values.
        if (!tile.listed)
            tip << QStringLiteral("nicht in www.ini: nur gehört");
        else if (tile.announced
                 && (tile.listedName != tile.heardName || tile.listedSeat != tile.heardSeat))
            tip << QStringLiteral("in www.ini: %1, Platz %2 (der Server speichert erst mit "
                                  u"„Konfiguration speichern“)")
                       .arg(quoted(tile.listedName), quoted(tile.listedSeat));
    }

    // Announced servers count answers and misses; other machines that asked something count their
    // requests, singular for one; otherwise counts stay empty. The short forms are used where the
    // full ones do not fit.
    if (tile.announced) {
        texts.counts = QStringLiteral(u"%1 beantwortet · %2 nicht gefunden")
                           .arg(tile.answered)
                           .arg(tile.notFound);
        texts.countsShort =
            QStringLiteral(u"%1 beantw. · %2 nicht gef.").arg(tile.answered).arg(tile.notFound);
    } else if (tile.requestsMade > 0) {
        texts.counts = tile.requestsMade == 1
                           ? QStringLiteral("1 Anfrage gestellt")
                           : QStringLiteral("%1 Anfragen gestellt").arg(tile.requestsMade);
        texts.countsShort = QStringLiteral("%1 gefragt").arg(tile.requestsMade);
    }

    // One state line: online, offline after being heard, or offline never heard; a client-only
    // tile gets none.
    if (tile.online)
        tip << QStringLiteral("online: meldet sich alle 2 Sekunden");
    else if (tile.announced)
        tip << QStringLiteral("offline: seit mehr als 6 Sekunden nichts mehr gehört");
    else if (!IsClientOnly(tile))
        tip << QStringLiteral("offline: noch nichts gehört (der Server läuft nicht, oder die "
                              "Klassenansicht ist aus)");
    if (tile.announced) {
        tip << QStringLiteral("%1 %2: %3 Anfragen beantwortet, davon %4 nicht gefunden")
                   .arg(shown(tile.program), shown(tile.version))
                   .arg(tile.answered)
                   .arg(tile.notFound);
    }
    // The line of served pages appears only when at least one count is non-zero.
    if (tile.pagesServed + tile.notFoundServed + tile.errorsServed > 0)
        tip << QStringLiteral("in dieser Stunde gesehen: %1 Seiten, %2 nicht gefunden, %3 Fehler")
                   .arg(tile.pagesServed)
                   .arg(tile.notFoundServed)
                   .arg(tile.errorsServed);
    if (tile.requestsMade > 0)
        tip << QStringLiteral("als Client: %1 Anfragen").arg(tile.requestsMade);

    QStringList marks;
    // The band's marks are collected in the order conflict, missing name, duplicate name.
    if (tile.conflict) {
        marks << QStringLiteral("Konflikt");
        if (!tile.claimedAddress.isEmpty())
            tip << QStringLiteral("Konflikt: Datagramme von %1 geben sich als %2 aus; ihnen "
                                  "wird nicht geglaubt")
                       .arg(address, shown(tile.claimedAddress));
        if (!tile.claimedBy.isEmpty())
            tip << QStringLiteral("Konflikt: %1 gibt sich als dieser Rechner aus; ihm wird "
                                  "nicht geglaubt")
                       .arg(shown(tile.claimedBy));
    }
    if (tile.nameMissingFromIni()) {
        marks << QStringLiteral("Name fehlt in www.ini");
        tip << QStringLiteral(u"Name fehlt in www.ini: Der Server antwortet als %1, aber sein "
                              u"Abschnitt [%2] in www.ini nennt %3. Die Browser der Klasse "
                              u"finden ihn unter diesem Namen erst, wenn er dort steht: am "
                              u"Schülerrechner mit „Konfiguration speichern“, bei www-serverd "
                              u"mit „Domain=“ in seinem Abschnitt.")
                   .arg(quoted(name), address,
                        tile.listed && !tile.listedName.isEmpty() ? quoted(tile.listedName)
                                                                  : QStringLiteral("keinen Namen"));
    }
    if (tile.duplicateName) {
        marks << QStringLiteral("Name doppelt");
        QStringList others;
        // Other machines with the same name key; comparing addresses leaves this tile out.
        for (const MachineTile &other : all) {
            if (other.address != tile.address && other.nameKey == tile.nameKey)
                others << shown(other.address);
        }
        tip << QStringLiteral("Name doppelt: %1 hat auch %2. Ein Browser findet unter einem "
                              "Namen nur einen Rechner; jeder Server braucht einen eigenen.")
                   .arg(quoted(name), others.join(QStringLiteral(", ")));
    }

    QString state;
    if (IsClientOnly(tile))
        state = QStringLiteral("nur Client");
    else
        state = tile.online ? QStringLiteral("online") : QStringLiteral("offline");
    // The band shows the marks joined, or the state when there are none; the short form only
    // shortens the missing-name mark.
    texts.band = marks.isEmpty() ? state : marks.join(QStringLiteral(u" · "));
    texts.bandShort = texts.band;
    texts.bandShort.replace(QStringLiteral("Name fehlt in www.ini"), QStringLiteral("Name fehlt"));
    texts.toolTip = tip.join(QLatin1Char('\n'));
    return texts;
}

} // namespace www
