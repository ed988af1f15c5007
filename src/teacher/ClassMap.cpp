// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "teacher/ClassMap.h"

#include "text/Cp1252.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace www {

namespace {

// Arrows move smoothly enough at 25 pictures a second, and cost little more.
constexpr int kAnimationMs = 40;

// Texts are fitted to their boxes by their advance widths: with the letters hinted
// vertically only, as the Linux desktops draw them, the widths are the font's own and
// the same on every system, so a text takes the same size on Windows as on Linux.
QFont sizedFont(const QFont &base, int pixels, bool bold)
{
    QFont font = base;
    // A request for zero or fewer pixels still gives a 1-pixel font, so a box too small for any
    // text never hands QFont an invalid size.
    font.setPixelSize(std::max(1, pixels));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

QString labelText(const ClassRequest &request)
{
    // An empty target shows as "(leer)" rather than as an empty box; a target already marked as
    // cut gets an ellipsis, so the label shows that it is incomplete.
    if (request.target.isEmpty())
        return QStringLiteral("(leer)");
    return fromCp1252(request.target) + (request.targetCut ? QStringLiteral(u"…") : QString());
}

// The items of the legend: the arrows' lines, then one tile of each kind, looked at as
// the tiles are.
struct LegendItem
{
    QString text;
    bool isLine = false;
    QColor colour;
    Qt::PenStyle style = Qt::SolidLine;
    TileLook look;
};

// Ten items in a fixed order: the three outcome lines, the waiting line, then six tile swatches.
// Both layOutLegend and paintLegend call this and match items to m_legend.origins by position, so
// the two must see the same list.
QList<LegendItem> legendItems()
{
    QList<LegendItem> items;
    for (const Announcement::Outcome outcome :
         {Announcement::Outcome::Page, Announcement::Outcome::NotFound,
          Announcement::Outcome::Error}) {
        items.append({OutcomeLabel(outcome), true, OutcomeColour(outcome),
                      OutcomeLineStyle(outcome), TileLook()});
    }
    // A request built only to ask RequestColour and RequestLineStyle for the waiting look, so the
    // legend cannot drift from the arrows.
    ClassRequest waiting;
    waiting.waiting = true;
    items.append({QStringLiteral("wartet"), true, RequestColour(waiting), RequestLineStyle(waiting),
                  TileLook()});

    // Sample tiles carry just the flags that set their look. "client" keeps every flag at its
    // default, and the last three copy "online" and add one flag each. Each goes through
    // LookOfTile like a real tile.
    MachineTile online;
    online.listed = true;
    online.online = true;
    MachineTile offline;
    offline.listed = true;
    MachineTile client;
    MachineTile twice = online;
    twice.duplicateName = true;
    MachineTile conflict = online;
    conflict.conflict = true;
    MachineTile unnamed = online;
    unnamed.announced = true;
    unnamed.heardName = "a";
    const auto swatch = [](const QString &text, const MachineTile &tile) {
        return LegendItem {text, false, QColor(), Qt::SolidLine, LookOfTile(tile)};
    };
    items.append(swatch(QStringLiteral("online"), online));
    items.append(swatch(QStringLiteral("offline"), offline));
    items.append(swatch(QStringLiteral("nur Client"), client));
    items.append(swatch(QStringLiteral("Name doppelt"), twice));
    items.append(swatch(QStringLiteral("Name fehlt in www.ini"), unnamed));
    items.append(swatch(QStringLiteral("Konflikt"), conflict));
    return items;
}

// The legend's widths in units of its pixel size: a line sample, a swatch, the gap after
// a sample and between items.
constexpr qreal kLineSample = 2.4;
constexpr qreal kSwatch = 1.3;
constexpr qreal kAfterSample = 0.4;
constexpr qreal kBetweenItems = 1.1;

// The smallest letters of an arrow's label, and its letters relative to the tile's height:
// about as large as the address, so that it reads as a note on the picture, near its arrow.
constexpr int kSmallestLabelPixels = 9;
constexpr qreal kLabelScale = 0.13;
constexpr int kLargestLabelPixels = 26;

} // namespace

// The clock defaults to the system's monotonic milliseconds. The layout is computed once here so
// that tiles exist before the first resize, and a change in the view's machines lays the map out
// again.
ClassMap::ClassMap(const ClassView &view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
    , m_clock(ClassClock::system().monotonicMs)
{
    setObjectName(QStringLiteral("classMap"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setMinimumSize(320, 240);
    m_animation.setInterval(kAnimationMs);
    connect(&m_animation, &QTimer::timeout, this, &ClassMap::tick);
    connect(&view, &ClassView::machinesChanged, this, &ClassMap::machinesChanged);
    layOut(size());
}

// Replaces the time source behind pruning, arrow ages and the waiting line's dash motion; every
// later frame reads the new callable.
void ClassMap::setClock(std::function<qint64()> monotonicMs)
{
    m_clock = std::move(monotonicMs);
}

// Appends without looking for an existing id; updateRequest is the path that matches ids. Pruning
// runs with the current time on each addition, and the timer starts only if it is idle.
void ClassMap::addRequest(const ClassRequest &request)
{
    m_arrows.append(request);
    PruneArrows(m_arrows, m_clock());
    if (!m_animation.isActive())
        m_animation.start();
    update();
}

// Replaces the first arrow with the same id and keeps its place in the list. An unknown id is
// added as new. The cached label in m_labels is left as it is, so the label keeps the text and
// place it was first given.
void ClassMap::updateRequest(const ClassRequest &request)
{
    const auto drawn = std::find_if(m_arrows.begin(), m_arrows.end(),
                                    [&](const ClassRequest &r) { return r.id == request.id; });
    if (drawn == m_arrows.end()) {
        addRequest(request);
        return;
    }
    *drawn = request;
    update();
}

// Labels go with the arrows because they are keyed by arrow id, and the timer stops since nothing
// is left to animate.
void ClassMap::clearArrows()
{
    m_arrows.clear();
    m_labels.clear();
    m_animation.stop();
    update();
}

// Not const: it prunes expired arrows first, so callers only see arrows that are still alive at
// the clock's current time.
QList<ClassRequest> ClassMap::arrows()
{
    PruneArrows(m_arrows, m_clock());
    return m_arrows;
}

// The timer stops once pruning leaves no arrow, and addRequest restarts it. The label sweep runs
// only when there are more labels than arrows, so most ticks skip building the set.
void ClassMap::tick()
{
    PruneArrows(m_arrows, m_clock());
    if (m_arrows.isEmpty())
        m_animation.stop();
    // The labels of the arrows gone go with them.
    if (m_labels.size() > m_arrows.size()) {
        QSet<quint64> drawn;
        for (const ClassRequest &request : std::as_const(m_arrows))
            drawn.insert(request.id);
        m_labels.removeIf([&](const auto &label) { return !drawn.contains(label.key()); });
    }
    update();
}

// Lays out again at the last size given to layOut, not at size(), since the widget has not been
// resized.
void ClassMap::machinesChanged()
{
    layOut(m_size);
    update();
}

// FitPixelSize searches sizes between SmallestPixels and largest, where largest is raised to at
// least SmallestPixels, using the text's advance width. Only the box's width constrains the size.
// If even the chosen size overflows, the text is elided on the right.
ClassMap::PlacedText ClassMap::fitText(const QString &text, const QRectF &box, int largest,
                                       bool bold) const
{
    PlacedText placed;
    placed.box = box;
    const int pixels = FitPixelSize(
        [&](int px) { return QFontMetricsF(sizedFont(font(), px, bold)).horizontalAdvance(text); },
        box.width(), std::max(SmallestPixels, largest), SmallestPixels);
    placed.font = sizedFont(font(), pixels, bold);
    const QFontMetricsF metrics(placed.font);
    placed.text = metrics.horizontalAdvance(text) <= box.width()
                      ? text
                      : metrics.elidedText(text, Qt::ElideRight, box.width());
    return placed;
}

// Each item is px × (sample + 0.4 + 1.1) plus its text width. At px 10 a line item costs 39 pixels
// and a swatch 28, each plus its text. The starting size is the strip's height divided by
// LegendRowEm.
LegendLayout ClassMap::layOutLegend(const QRectF &strip) const
{
    const QList<LegendItem> items = legendItems();
    const auto itemWidth = [&](int i, int px) {
        const LegendItem &item = items[i];
        return px * ((item.isLine ? kLineSample : kSwatch) + kAfterSample + kBetweenItems)
               + QFontMetricsF(sizedFont(font(), px, false)).horizontalAdvance(item.text);
    };
    return LayOutLegend(strip, int(items.size()), itemWidth,
                        std::max(SmallestPixels, int(strip.height() / LegendRowEm)),
                        SmallestPixels);
}

// Two rows are tried only when the one-row letters fall below 90% of what the row allows, and they
// are kept only if they come out more than 15% larger. For example, a row that allows 20 px giving
// 16 px leads to a two-row try, and 19 px would win (over 18.4).
void ClassMap::layOut(const QSizeF &size)
{
    m_size = size;
    const QList<MachineTile> &machines = m_view.machines();
    const QList<QRectF> before = m_layout.grid.tiles;
    // The legend on one row where its letters are about as large as that row allows,
    // else on two, when that makes them larger.
    m_layout = LayOutClassMap(int(machines.size()), size);
    m_legend = layOutLegend(m_layout.legend);
    if (m_legend.pixels < m_layout.legend.height() / LegendRowEm * 0.9) {
        const ClassMapLayout twoRows = LayOutClassMap(int(machines.size()), size, 2);
        const LegendLayout legend = layOutLegend(twoRows.legend);
        if (legend.pixels > m_legend.pixels * 1.15) {
            m_layout = twoRows;
            m_legend = legend;
        }
    }
    // Cached label boxes are absolute positions near the old tiles, so they are dropped once any
    // tile moves or resizes.
    if (m_layout.grid.tiles != before)
        m_labels.clear();

    m_tiles.clear();
    m_tiles.reserve(machines.size());
    m_keepClear.clear();
    for (qsizetype i = 0; i < machines.size(); ++i) {
        // value() gives an empty rectangle when the grid has fewer tiles than machines; such a
        // tile is then skipped by paintTile.
        const QRectF rect = m_layout.grid.tiles.value(i);
        const TileRows rows = LayOutTile(rect);
        // Name and address rows of every tile are areas that arrow labels must not cover when
        // placeLabel searches for room.
        m_keepClear.append(rows.name.united(rows.address));
        Tile tile;
        tile.look = LookOfTile(machines[i]);
        tile.texts = TextsOfTile(machines[i], machines);
        tile.name = fitText(tile.texts.name, rows.name, int(rows.name.height() * 0.8), true);
        tile.address =
            fitText(tile.texts.address, rows.address, int(rows.address.height() * 0.78), false);
        tile.seat = fitText(tile.texts.seat, rows.seat, int(rows.seat.height() * 0.78), false);
        // The counts in words where they fit well, else in their short form.
        tile.counts =
            fitText(tile.texts.counts, rows.counts, int(rows.counts.height() * 0.78), false);
        const PlacedText shortCounts =
            fitText(tile.texts.countsShort, rows.counts, int(rows.counts.height() * 0.78), false);
        // For example, long counts fitted at 10 px against short ones at 14 px switch to the short
        // form, since 10 is below 11.2. The short form is also chosen whenever the long one drops
        // below ReadablePixels.
        if (tile.counts.font.pixelSize() < ReadablePixels
            || tile.counts.font.pixelSize() < shortCounts.font.pixelSize() * 0.8)
            tile.counts = shortCounts;
        // The band's text is inset on each side by 30% of the band's height, which keeps it off
        // the rounded corners.
        const QRectF bandText =
            rows.band.adjusted(rows.band.height() * 0.3, 0, -rows.band.height() * 0.3, 0);
        tile.band = fitText(tile.texts.band, bandText, int(rows.band.height() * 0.62), true);
        if (tile.band.text != tile.texts.band) // cut: the short form, whole
            tile.band =
                fitText(tile.texts.bandShort, bandText, int(rows.band.height() * 0.62), true);
        m_tiles.append(tile);
    }
}

QList<ClassMap::PlacedText> ClassMap::tileTexts(int i) const
{
    // Out of range gives an empty list rather than failing.
    if (i < 0 || i >= m_tiles.size())
        return {};
    const Tile &tile = m_tiles[i];
    return {tile.name, tile.address, tile.seat, tile.counts, tile.band};
}

int ClassMap::tileAt(const QPointF &point) const
{
    // The first tile rectangle holding the point wins; -1 means the point is over no tile.
    for (qsizetype i = 0; i < m_layout.grid.tiles.size(); ++i) {
        if (m_layout.grid.tiles[i].contains(point))
            return int(i);
    }
    return -1;
}

QString ClassMap::toolTipAt(const QPointF &point) const
{
    const int i = tileAt(point);
    // The index is checked against m_tiles as well, because it comes from the grid, whose length
    // can differ.
    return i < 0 || i >= m_tiles.size() ? QString() : m_tiles[i].texts.toolTip;
}

QRectF ClassMap::tileRect(const QByteArray &address) const
{
    const MachineTile *tile = m_view.machine(address);
    if (!tile)
        return {};
    // The tile's index is its offset in the view's machine list, which holds only if machine()
    // points into that same list. An unknown address, or one without a grid entry, gives an empty
    // rectangle, which callers treat as "not drawn".
    return m_layout.grid.tiles.value(tile - m_view.machines().constData());
}

bool ClassMap::event(QEvent *event)
{
    // Every tooltip event is consumed here, so the widget's own tooltip never shows; an empty text
    // hides any tooltip still showing.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

void ClassMap::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The base handler runs first, then the whole map is laid out for the new size.
    layOut(size());
}

void ClassMap::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Only the left button emits; other buttons' double-clicks reach QWidget.
    if (event->button() == Qt::LeftButton) {
        Q_EMIT doubleClicked();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void ClassMap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    if (m_tiles.isEmpty()) {
        const QRectF area = m_layout.tileArea;
        const PlacedText note =
            fitText(QStringLiteral(
                        "Noch kein Rechner: www.ini nennt keinen, und keiner hat sich gemeldet."),
                    area, std::max(SmallestPixels, int(area.height() * 0.05)), false);
        painter.setFont(note.font);
        painter.setPen(QColor(0x50, 0x50, 0x50));
        painter.drawText(area, Qt::AlignCenter, note.text);
    }
    for (int i = 0; i < m_tiles.size(); ++i)
        paintTile(painter, i);

    // One time value serves the whole frame, so pruning, arrows and labels all agree on each
    // arrow's age.
    const qint64 nowMs = m_clock();
    PruneArrows(m_arrows, nowMs);
    for (const ClassRequest &request : std::as_const(m_arrows))
        paintArrow(painter, request, nowMs);
    // The labels over every line, so that no arrow hides a target.
    for (const ClassRequest &request : std::as_const(m_arrows)) {
        // Labels fade on their own curve, separately from their arrow. A label is skipped when
        // either end's tile is not drawn, the same test paintArrow uses.
        const qreal opacity = LabelOpacity(ArrowAgeMs(request, nowMs));
        const QRectF to = tileRect(request.server);
        if (opacity <= 0 || tileRect(request.client).isEmpty() || to.isEmpty())
            continue;
        const PlacedText label = arrowLabel(request);
        const QColor colour = RequestColour(request);
        painter.save();
        painter.setOpacity(opacity);
        painter.setBrush(Qt::white);
        painter.setPen(QPen(colour, std::max<qreal>(1.5, to.height() * 0.02)));
        painter.drawRoundedRect(label.box, label.box.height() * 0.3, label.box.height() * 0.3);
        painter.setPen(Qt::black);
        painter.setFont(label.font);
        painter.drawText(label.box, Qt::AlignCenter, label.text);
        painter.restore();
    }

    paintLegend(painter);
}

// The band is filled under a clip to the rounded shape so that its corners follow the tile's
// curve. The border is stroked last, over fill and band, with a width scaled by the look's weight.
void ClassMap::paintTile(QPainter &painter, int i)
{
    const Tile &tile = m_tiles[i];
    const QRectF rect = m_layout.grid.tiles.value(i);
    if (rect.isEmpty())
        return;
    const TileRows rows = LayOutTile(rect);
    const qreal radius = rect.height() * 0.08;
    const qreal borderWidth = std::max<qreal>(1.5, rect.height() * 0.025);

    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, tile.look.fill);
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(rows.band, tile.look.band);
    painter.restore();
    QPen border(tile.look.border, borderWidth * tile.look.borderWeight);
    border.setStyle(tile.look.borderStyle);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);

    painter.setPen(tile.look.text);
    for (const PlacedText *text : {&tile.name, &tile.address, &tile.seat, &tile.counts}) {
        painter.setFont(text->font);
        painter.drawText(text->box, Qt::AlignLeft | Qt::AlignVCenter, text->text);
    }
    painter.setPen(tile.look.bandText);
    painter.setFont(tile.band.font);
    painter.drawText(tile.band.box, Qt::AlignCenter, tile.band.text);
}

// The arrow's shape is computed against the widget's whole rectangle. For a waiting request at
// nowMs 1500, 1.5 × 9 = 13.5, and 13.5 mod 9 = 4.5, so the offset is -4.5. Taking nowMs modulo one
// million keeps that product small.
void ClassMap::paintArrow(QPainter &painter, const ClassRequest &request, qint64 nowMs)
{
    const QRectF from = tileRect(request.client);
    const QRectF to = tileRect(request.server);
    if (from.isEmpty() || to.isEmpty())
        return;
    const qreal opacity = ArrowOpacity(ArrowAgeMs(request, nowMs));
    if (opacity <= 0)
        return;
    const ArrowShape arrow =
        ShapeArrow(from, to, ArrowHeadLength(to), QRectF(QPointF(0, 0), m_size));
    const QColor colour = RequestColour(request);

    painter.save();
    painter.setOpacity(opacity);
    QPen line(colour, std::max<qreal>(2, to.height() * 0.04));
    line.setStyle(RequestLineStyle(request));
    line.setCapStyle(Qt::FlatCap);
    if (request.waiting) {
        // The pattern runs towards the server, one length a second: it waits for an answer.
        constexpr qreal kDashDotPattern = 4 + 2 + 1 + 2; // Qt's dash-dot, in pen widths
        line.setDashOffset(
            -std::fmod(qreal(nowMs % 1000000) / 1000.0 * kDashDotPattern, kDashDotPattern));
    }
    painter.setPen(line);
    painter.setBrush(Qt::NoBrush);
    QPainterPath path(arrow.start);
    // The line stops where the tip begins, so that a dashed line does not fray it.
    const QPointF tipBase = (arrow.head.value(1) + arrow.head.value(2)) / 2;
    path.quadTo(arrow.control, tipBase);
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(arrow.head);
    painter.restore();
}

// Placed once per arrow and then reused, so a label keeps its spot for its arrow's whole life
// instead of jumping as other labels come and go.
ClassMap::PlacedText ClassMap::arrowLabel(const ClassRequest &request)
{
    if (const auto placed = m_labels.constFind(request.id); placed != m_labels.cend())
        return *placed;
    const PlacedText label =
        placeLabel(request, tileRect(request.client), tileRect(request.server));
    m_labels.insert(request.id, label);
    return label;
}

ClassMap::PlacedText ClassMap::placeLabel(const ClassRequest &request, const QRectF &from,
                                          const QRectF &to)
{
    // Other visible labels' boxes are gathered so that the new one avoids them. Labels that have
    // faded to nothing no longer block any place.
    const QString text = labelText(request);
    const QRectF bounds(QPointF(0, 0), m_size);
    const ArrowShape arrow = ShapeArrow(from, to, ArrowHeadLength(to), bounds);
    // The labels of the other arrows drawn now.
    QList<QRectF> taken;
    const qint64 nowMs = m_clock();
    for (const ClassRequest &other : std::as_const(m_arrows)) {
        const auto placed = m_labels.constFind(other.id);
        if (other.id != request.id && placed != m_labels.cend()
            && LabelOpacity(ArrowAgeMs(other, nowMs)) > 0)
            taken.append(placed->box);
    }
    // Sizes the box to the text plus a padding of 30% of the line height on each side and below.
    // The box sits at the origin here; PlaceLabel or the fallback moves it.
    const auto framed = [](PlacedText label) {
        const QFontMetricsF metrics(label.font);
        const qreal pad = metrics.height() * 0.3;
        label.box =
            QRectF(0, 0, metrics.horizontalAdvance(label.text) + 2 * pad, metrics.height() + pad);
        return label;
    };

    // A label may be up to 1.6 times the wider of the two tiles.
    const qreal maxWidth = std::max(from.width(), to.width()) * 1.6;
    // The start size is 13% of the server tile's height, held to 9–26 px. For example, a 100-pixel
    // tile starts at 13 px and a 300-pixel one at 26 px.
    int pixels = int(
        std::clamp<qreal>(to.height() * kLabelScale, kSmallestLabelPixels, kLargestLabelPixels));
    for (;;) {
        PlacedText label =
            framed(fitText(text, QRectF(0, 0, maxWidth, pixels * 1.5), pixels, true));
        const QRectF box = PlaceLabel(arrow, label.box.size(), m_keepClear, taken, bounds);
        if (!box.isEmpty()) {
            label.box = box;
            return label;
        }
        if (pixels <= kSmallestLabelPixels)
            break;
        // Each failed try shrinks by a fifth, floored at 9. From 26 the tries run 26, 20, 16, 12,
        // 9, and then the loop gives up.
        pixels = std::max(kSmallestLabelPixels, int(pixels * 0.8));
    }
    // Nowhere else free: in the server's tile, below its name and address, as large as
    // fits there.
    const TileRows rows = LayOutTile(to);
    // The fallback covers the seat and counts rows, one pixel down. It does not look at the other
    // labels' boxes.
    const QRectF below = rows.seat.united(rows.counts).adjusted(0, 1, 0, 0);
    PlacedText label = framed(fitText(text, below, int(below.height() * 0.6), true));
    // Still too large: the text is elided in the middle to 80% of the width, so both ends of the
    // target stay readable. The box is then cut to fit and centred in the rows.
    if (label.box.width() > below.width() || label.box.height() > below.height()) {
        const QFontMetricsF metrics(label.font);
        label.text = metrics.elidedText(text, Qt::ElideMiddle, below.width() * 0.8);
        label = framed(label);
    }
    label.box.setSize(label.box.size().boundedTo(below.size()));
    label.box.moveCenter(below.center());
    return label;
}

void ClassMap::paintLegend(QPainter &painter)
{
    const QRectF strip = m_layout.legend;
    // A zero-height strip means the layout left no room for a legend.
    if (strip.height() <= 0)
        return;
    const int px = m_legend.pixels;
    const QFont font = sizedFont(this->font(), px, false);
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    const QList<LegendItem> items = legendItems();
    // The loop is bounded by both lists, so a layout with fewer origins than items simply draws
    // fewer items.
    for (qsizetype i = 0; i < items.size() && i < m_legend.origins.size(); ++i) {
        const LegendItem &item = items[i];
        qreal x = m_legend.origins[i].x();
        const qreal mid = m_legend.origins[i].y();
        if (item.isLine) {
            // The line sample is 2.4 px long and at least 2 pixels thick, matching the widths
            // layOutLegend reserved.
            QPen line(item.colour, std::max<qreal>(2, px * 0.22));
            line.setStyle(item.style);
            line.setCapStyle(Qt::FlatCap);
            painter.setPen(line);
            painter.drawLine(QPointF(x, mid), QPointF(x + px * kLineSample, mid));
            x += px * (kLineSample + kAfterSample);
        } else {
            // The swatch is 1.3 px wide and px high, centred on the row. Its lower 35% is painted
            // in the band colour, like a tile's band.
            const QRectF box(x, mid - px * 0.5, px * kSwatch, px);
            painter.setPen(
                QPen(item.look.border, std::max<qreal>(1, px * 0.1), item.look.borderStyle));
            painter.setBrush(item.look.fill);
            painter.drawRect(box);
            painter.fillRect(QRectF(box.left(), box.bottom() - box.height() * 0.35, box.width(),
                                    box.height() * 0.35),
                             item.look.band);
            x += px * (kSwatch + kAfterSample);
        }
        painter.setPen(Qt::black);
        // The text box is as tall as a whole legend row and centred on the origin's y. It is one
        // pixel wider than the text so that rounding does not clip it.
        painter.drawText(QRectF(x, mid - px * LegendRowEm / 2,
                                metrics.horizontalAdvance(item.text) + 1, px * LegendRowEm),
                         Qt::AlignLeft | Qt::AlignVCenter, item.text);
    }
    painter.restore();
}

} // namespace www
