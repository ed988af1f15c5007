// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "teacher/ClassMap.h"

#include "text/Cp1252.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace www {

namespace {

// Arrows move smoothly enough at 25 pictures a second, and cost little more.
constexpr int kAnimationMs = 40;

QFont sizedFont(const QFont &base, int pixels, bool bold)
{
    QFont font = base;
    font.setPixelSize(std::max(1, pixels));
    font.setBold(bold);
    return font;
}

QString arrowLabel(const ClassRequest &request)
{
    if (request.target.isEmpty())
        return QStringLiteral("(leer)");
    return fromCp1252(request.target) + (request.targetCut ? QStringLiteral(u"…") : QString());
}

// The tiles of the legend: one of each kind, looked at as the tiles are.
struct LegendSwatch
{
    QString text;
    TileLook look;
};

QList<LegendSwatch> legendSwatches()
{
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
    return {{QStringLiteral("online"), LookOfTile(online)},
            {QStringLiteral("offline"), LookOfTile(offline)},
            {QStringLiteral("nur Client"), LookOfTile(client)},
            {QStringLiteral("Name doppelt"), LookOfTile(twice)},
            {QStringLiteral("Konflikt"), LookOfTile(conflict)}};
}

constexpr Announcement::Outcome kOutcomes[] = {
    Announcement::Outcome::Page, Announcement::Outcome::NotFound, Announcement::Outcome::Error};

// The legend's widths in units of its pixel size: a line sample, a swatch, the gap after
// a sample and between items.
constexpr qreal kLineSample = 2.4;
constexpr qreal kSwatch = 1.3;
constexpr qreal kAfterSample = 0.4;
constexpr qreal kBetweenItems = 1.1;

} // namespace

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

void ClassMap::setClock(std::function<qint64()> monotonicMs)
{
    m_clock = std::move(monotonicMs);
}

void ClassMap::addRequest(const ClassRequest &request)
{
    m_arrows.append(request);
    PruneArrows(m_arrows, m_clock());
    if (!m_animation.isActive())
        m_animation.start();
    update();
}

void ClassMap::clearArrows()
{
    m_arrows.clear();
    m_animation.stop();
    update();
}

QList<ClassRequest> ClassMap::arrows()
{
    PruneArrows(m_arrows, m_clock());
    return m_arrows;
}

void ClassMap::tick()
{
    PruneArrows(m_arrows, m_clock());
    if (m_arrows.isEmpty())
        m_animation.stop();
    update();
}

void ClassMap::machinesChanged()
{
    layOut(m_size);
    update();
}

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

void ClassMap::layOut(const QSizeF &size)
{
    m_size = size;
    const QList<MachineTile> &machines = m_view.machines();
    m_layout = LayOutClassMap(int(machines.size()), size);
    m_tiles.clear();
    m_tiles.reserve(machines.size());
    for (qsizetype i = 0; i < machines.size(); ++i) {
        const QRectF rect = m_layout.grid.tiles.value(i);
        const TileRows rows = LayOutTile(rect);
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
        if (tile.counts.font.pixelSize() < ReadablePixels
            || tile.counts.font.pixelSize() < shortCounts.font.pixelSize() * 0.8)
            tile.counts = shortCounts;
        const QRectF bandText =
            rows.band.adjusted(rows.band.height() * 0.3, 0, -rows.band.height() * 0.3, 0);
        tile.band = fitText(tile.texts.band, bandText, int(rows.band.height() * 0.62), true);
        m_tiles.append(tile);
    }

    // The legend: one pixel size for all its items, as large as fits the strip.
    const QRectF legend = m_layout.legend;
    const QList<LegendSwatch> swatches = legendSwatches();
    const auto legendWidth = [&](int px) {
        const QFontMetricsF metrics(sizedFont(font(), px, false));
        qreal width = 0;
        for (const Announcement::Outcome outcome : kOutcomes)
            width += px * (kLineSample + kAfterSample + kBetweenItems)
                     + metrics.horizontalAdvance(OutcomeLabel(outcome));
        for (const LegendSwatch &swatch : swatches)
            width += px * (kSwatch + kAfterSample + kBetweenItems)
                     + metrics.horizontalAdvance(swatch.text);
        return width;
    };
    m_legendPixels =
        FitPixelSize(legendWidth, legend.width(),
                     std::max(SmallestPixels, int(legend.height() * 0.55)), SmallestPixels);
}

QList<ClassMap::PlacedText> ClassMap::tileTexts(int i) const
{
    if (i < 0 || i >= m_tiles.size())
        return {};
    const Tile &tile = m_tiles[i];
    return {tile.name, tile.address, tile.seat, tile.counts, tile.band};
}

int ClassMap::tileAt(const QPointF &point) const
{
    for (qsizetype i = 0; i < m_layout.grid.tiles.size(); ++i) {
        if (m_layout.grid.tiles[i].contains(point))
            return int(i);
    }
    return -1;
}

QString ClassMap::toolTipAt(const QPointF &point) const
{
    const int i = tileAt(point);
    return i < 0 || i >= m_tiles.size() ? QString() : m_tiles[i].texts.toolTip;
}

QRectF ClassMap::tileRect(const QByteArray &address) const
{
    const MachineTile *tile = m_view.machine(address);
    if (!tile)
        return {};
    return m_layout.grid.tiles.value(tile - m_view.machines().constData());
}

bool ClassMap::event(QEvent *event)
{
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
    layOut(size());
}

void ClassMap::mouseDoubleClickEvent(QMouseEvent *event)
{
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

    const qint64 nowMs = m_clock();
    PruneArrows(m_arrows, nowMs);
    for (const ClassRequest &request : std::as_const(m_arrows))
        paintArrow(painter, request, nowMs);

    paintLegend(painter);
}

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

void ClassMap::paintArrow(QPainter &painter, const ClassRequest &request, qint64 nowMs)
{
    const QRectF from = tileRect(request.client);
    const QRectF to = tileRect(request.server);
    if (from.isEmpty() || to.isEmpty())
        return;
    const qreal opacity = ArrowOpacity(nowMs - request.atMs);
    if (opacity <= 0)
        return;
    const qreal unit = to.height();
    const ArrowShape arrow =
        ShapeArrow(from, to, std::max<qreal>(8, unit * 0.16), QRectF(QPointF(0, 0), m_size));
    const QColor colour = OutcomeColour(request.outcome);

    painter.save();
    painter.setOpacity(opacity);
    QPen line(colour, std::max<qreal>(2, unit * 0.04));
    line.setStyle(OutcomeLineStyle(request.outcome));
    line.setCapStyle(Qt::FlatCap);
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

    // The target on a white label with the outcome's colour around it.
    const qreal labelOpacity = LabelOpacity(nowMs - request.atMs);
    if (labelOpacity <= 0) {
        painter.restore();
        return;
    }
    painter.setOpacity(labelOpacity);
    const qreal labelPixels = std::clamp<qreal>(unit * 0.17, 9, 30);
    const qreal maxWidth = std::max(from.width(), to.width()) * 1.6;
    const PlacedText label = fitText(arrowLabel(request), QRectF(0, 0, maxWidth, labelPixels * 1.5),
                                     int(labelPixels), true);
    const QFontMetricsF metrics(label.font);
    const qreal pad = metrics.height() * 0.3;
    QRectF box(0, 0, metrics.horizontalAdvance(label.text) + 2 * pad, metrics.height() + pad);
    box.moveCenter(arrow.label);
    // Whole, also where the arrow runs along an edge of the picture.
    box.moveLeft(std::clamp(box.left(), 0.0, std::max(0.0, m_size.width() - box.width())));
    box.moveTop(std::clamp(box.top(), 0.0, std::max(0.0, m_size.height() - box.height())));
    painter.setBrush(Qt::white);
    painter.setPen(QPen(colour, std::max<qreal>(1.5, unit * 0.02)));
    painter.drawRoundedRect(box, box.height() * 0.3, box.height() * 0.3);
    painter.setPen(Qt::black);
    painter.setFont(label.font);
    painter.drawText(box, Qt::AlignCenter, label.text);
    painter.restore();
}

void ClassMap::paintLegend(QPainter &painter)
{
    const QRectF legend = m_layout.legend;
    if (legend.height() <= 0)
        return;
    const int px = m_legendPixels;
    const QFont font = sizedFont(this->font(), px, false);
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    qreal x = legend.left();
    const qreal mid = legend.center().y();
    for (const Announcement::Outcome outcome : kOutcomes) {
        QPen line(OutcomeColour(outcome), std::max<qreal>(2, px * 0.22));
        line.setStyle(OutcomeLineStyle(outcome));
        line.setCapStyle(Qt::FlatCap);
        painter.setPen(line);
        painter.drawLine(QPointF(x, mid), QPointF(x + px * kLineSample, mid));
        x += px * (kLineSample + kAfterSample);
        painter.setPen(Qt::black);
        const QString text = OutcomeLabel(outcome);
        painter.drawText(
            QRectF(x, legend.top(), metrics.horizontalAdvance(text) + 1, legend.height()),
            Qt::AlignLeft | Qt::AlignVCenter, text);
        x += metrics.horizontalAdvance(text) + px * kBetweenItems;
    }
    for (const LegendSwatch &swatch : legendSwatches()) {
        const QRectF box(x, mid - px * 0.5, px * kSwatch, px);
        painter.setPen(
            QPen(swatch.look.border, std::max<qreal>(1, px * 0.1), swatch.look.borderStyle));
        painter.setBrush(swatch.look.fill);
        painter.drawRect(box);
        painter.fillRect(QRectF(box.left(), box.bottom() - box.height() * 0.35, box.width(),
                                box.height() * 0.35),
                         swatch.look.band);
        x += px * (kSwatch + kAfterSample);
        painter.setPen(Qt::black);
        painter.drawText(
            QRectF(x, legend.top(), metrics.horizontalAdvance(swatch.text) + 1, legend.height()),
            Qt::AlignLeft | Qt::AlignVCenter, swatch.text);
        x += metrics.horizontalAdvance(swatch.text) + px * kBetweenItems;
    }
    painter.restore();
}

} // namespace www
