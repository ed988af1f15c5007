// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "teacher/ClassPicture.h"

#include <QLineF>
#include <QtTest>

#include <cmath>

using namespace www;
using Outcome = Announcement::Outcome;

namespace {

// WCAG's contrast ratio of two colours (1 to 21).
qreal contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](qreal v) {
            // Linearises one sRGB channel: small values are divided by 12.92, the rest follow the
            // power curve. For example 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about 0.214.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        // Relative luminance weights green most and blue least, so pure white comes to 1 and black
        // to 0.
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF())
               + 0.0722 * channel(c.blueF());
    };
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    // The 0.05 added to both sides keeps black from dividing by zero. Taking max over min makes
    // the order of a and b irrelevant. White on black gives 1.05 / 0.05 = 21; a colour against
    // itself gives 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Inside r, half way from its centre to its edge: doubled, the offset reaches the edge.
bool halfWayOut(const QRectF &r, const QPointF &p)
{
    const QPointF out = p - r.center();
    // A point outside the rectangle fails, and so does its exact centre, since a zero offset
    // reaches no edge.
    if (!r.contains(p) || out == QPointF())
        return false;
    // Doubling the offset and comparing it with half the size tests whether the point lies on the
    // rectangle of half the size, centred. In 100 x 60 at the origin, (75, 30) gives an offset of
    // (25, 0), doubled to 50, which equals halfW, so the result is true.
    const qreal x = std::abs(out.x() * 2);
    const qreal y = std::abs(out.y() * 2);
    const qreal halfW = r.width() / 2;
    const qreal halfH = r.height() / 2;
    // One axis must meet the half-size edge within 0.01 while the other stays within it, so
    // corners and every side count.
    return (std::abs(x - halfW) < 0.01 && y <= halfH + 0.01)
           || (std::abs(y - halfH) < 0.01 && x <= halfW + 0.01);
}

// Which side of the straight way from a to b the point p lies on: >0 right (screen y
// runs down), <0 left.
qreal side(const QPointF &a, const QPointF &b, const QPointF &p)
{
    const QPointF d = b - a;
    const QPointF v = p - a;
    // The z part of the cross product of the way and the point. For a=(0,0), b=(1,0) and p=(0,1)
    // it is 1*1 - 0*0 = 1, positive: p lies below a rightward way, which is its right when y runs
    // down.
    return d.x() * v.y() - d.y() * v.x();
}

// Builds a tile in one of the states below: the name is stored as the listed name only when
// listed, and as the heard name only when announced, so a tile that is neither has both names
// empty.
MachineTile tileOf(const char *address, const char *name, bool listed, bool announced, bool online)
{
    MachineTile tile;
    tile.address = address;
    tile.listed = listed;
    tile.listedName = listed ? name : "";
    tile.announced = announced;
    tile.heardName = announced ? name : "";
    tile.online = online;
    // The key is set last, from serverName() after both names are assigned, so it follows
    // whichever name the flags kept.
    tile.nameKey = ServerNameKey(tile.serverName());
    return tile;
}

} // namespace

// Lets QTest data columns and QFETCH carry a MachineTile by value.
Q_DECLARE_METATYPE(www::MachineTile)

class TestClassPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The grid fills the area with the largest tiles of the preferred shape: every tile
    // in the area, none overlapping, all of one size, in rows.
    void tiles_fillTheAreaInAGrid_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("one") << 1 << QSizeF(600, 400) << 1 << 1;
        QTest::newRow("four, wide") << 4 << QSizeF(800, 500) << 2 << 2;
        QTest::newRow("four, a stripe") << 4 << QSizeF(1000, 120) << 4 << 1;
        QTest::newRow("four, a tower") << 4 << QSizeF(150, 700) << 1 << 4;
        QTest::newRow("thirty, class area at 1024 x 768") << 30 << QSizeF(620, 640) << 5 << 6;
        QTest::newRow("thirty, class area at 1920 x 1080") << 30 << QSizeF(1200, 960) << 5 << 6;
        QTest::newRow("thirty-one: a last row of one") << 31 << QSizeF(620, 640) << 5 << 7;
        QTest::newRow("256, the most there are") << 256 << QSizeF(1200, 960) << 15 << 18;
    }
    void tiles_fillTheAreaInAGrid()
    {
        QFETCH(int, count);
        QFETCH(QSizeF, area);
        QFETCH(int, columns);
        QFETCH(int, rows);
        // The box starts at (10, 20), not at the origin, so the checks below catch a layout that
        // ignores the area's position.
        const QRectF box(QPointF(10, 20), area);
        const TileGrid grid = LayOutTiles(count, box);
        QCOMPARE(grid.columns, columns);
        QCOMPARE(grid.rows, rows);
        // One rectangle per tile asked for, no more and no fewer.
        QCOMPARE(grid.tiles.size(), count);
        for (int i = 0; i < count; ++i) {
            const QRectF &t = grid.tiles[i];
            // The 0.01 margin absorbs floating-point rounding at the area's edges.
            QVERIFY2(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(t),
                     qPrintable(QString::number(i)));
            QCOMPARE(t.size(), grid.tiles[0].size());
            // i / columns * columns is the index of the first tile in i's row; with 5 columns,
            // tile 13 is compared against tile 10. Rounding the tops tolerates sub-pixel
            // differences.
            QCOMPARE(qRound(t.top()), qRound(grid.tiles[i / columns * columns].top())); // rows
            // Every pair is checked, so 256 tiles cost about 32,640 intersection tests.
            for (int j = 0; j < i; ++j)
                QVERIFY(!t.intersects(grid.tiles[j]));
        }
        // Filled: the grid reaches two opposite edges of the area.
        const QRectF first = grid.tiles.front();
        // Index of the first tile in the lowest row; for 31 tiles in 5 x 7 this is 30, the lone
        // last tile.
        const QRectF last = grid.tiles[(rows - 1) * columns]; // in the lowest row
        // The right edge is taken from the last tile of the first row; min(columns, count) covers
        // a row shorter than the column count.
        const bool fillsWidth =
            std::abs(first.left() - box.left()) < 0.5
            && std::abs(grid.tiles[std::min(columns, count) - 1].right() - box.right()) < 0.5;
        const bool fillsHeight =
            std::abs(first.top() - box.top()) < 0.5 && std::abs(last.bottom() - box.bottom()) < 0.5;
        // A single tile is exempt, since it keeps its shape and sits centred rather than filling
        // (see the next test).
        QVERIFY2(fillsWidth || fillsHeight || count == 1, "the grid leaves room on all sides");
    }

    // A few tiles on a large area keep a tile's shape, centred.
    void tiles_keepTheirShapeWhenFew()
    {
        const TileGrid grid = LayOutTiles(1, QRectF(0, 0, 1000, 300));
        QCOMPARE(grid.tiles.size(), 1);
        // Even on a 1000-wide area the tile may be at most 2.6 times the area's height of 300
        // wide, so its shape is kept rather than stretched.
        QVERIFY(grid.tiles[0].width() <= 300 * 2.6 + 0.01);
        // With room on both sides it is centred: the centre of 1000 x 300 is (500, 150).
        QCOMPARE(grid.tiles[0].center(), QPointF(500, 150));
        // No tiles, or an area of zero width, yield an empty grid rather than degenerate
        // rectangles.
        QVERIFY(LayOutTiles(0, QRectF(0, 0, 100, 100)).tiles.isEmpty());
        QVERIFY(LayOutTiles(3, QRectF(0, 0, 0, 100)).tiles.isEmpty());
    }

    // The legend runs along the bottom, below the tiles, and both stay inside.
    void classMap_legendBelowTheTiles()
    {
        // A tall, a large and a very small window; the checks must hold for each.
        for (const QSizeF size : {QSizeF(640, 700), QSizeF(1300, 1000), QSizeF(320, 240)}) {
            const ClassMapLayout layout = LayOutClassMap(30, size);
            const QRectF whole(QPointF(0, 0), size);
            QVERIFY(whole.contains(layout.legend));
            QVERIFY(whole.contains(layout.tileArea));
            // Strictly below: the tile area ends before the legend begins, so the two never touch.
            QVERIFY(layout.tileArea.bottom() < layout.legend.top());
            // The legend keeps at least 20 pixels of height even at 320 x 240.
            QVERIFY(layout.legend.height() >= 20);
            for (const QRectF &t : layout.grid.tiles)
                QVERIFY(layout.tileArea.adjusted(-0.01, -0.01, 0.01, 0.01).contains(t));
        }
    }

    // A tile's rows lie inside it, top to bottom, the band along its bottom.
    void tileRows_inOrderInsideTheTile()
    {
        const QRectF tile(5, 7, 125, 100);
        const TileRows rows = LayOutTile(tile);
        // The expected top-to-bottom order of the rows inside a tile.
        const QList<QRectF> inOrder {rows.name, rows.address, rows.seat, rows.counts, rows.band};
        for (qsizetype i = 0; i < inOrder.size(); ++i) {
            QVERIFY(tile.adjusted(-0.01, -0.01, 0.01, 0.01).contains(inOrder[i]));
            QVERIFY(inOrder[i].height() > 0);
            if (i > 0)
                QVERIFY(inOrder[i - 1].bottom() <= inOrder[i].top() + 0.01);
        }
        // The band sits flush on the tile's bottom edge and spans its full width.
        QCOMPARE(rows.band.bottom(), tile.bottom());
        QCOMPARE(rows.band.width(), tile.width());
        // The name row is taller than the address row beneath it.
        QVERIFY(rows.name.height() > rows.address.height());
    }

    void fitPixelSize_shrinksUntilItFits_data()
    {
        // The measured text width grows linearly with the pixel size, so the answer for each row
        // can be worked out by hand.
        QTest::addColumn<qreal>("perPixel"); // the text's width per pixel of size
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("largest");
        QTest::addColumn<int>("expected");
        QTest::newRow("fits at the largest") << 5.0 << 200.0 << 30 << 30;
        // 20 px times 10 is exactly 200, so a width equal to the room counts as fitting.
        QTest::newRow("fits exactly") << 10.0 << 200.0 << 30 << 20;
        // At 199.9 the size of 20 (200 wide) is too wide, so one size less is expected.
        QTest::newRow("just below") << 10.0 << 199.9 << 30 << 19;
        // At 100 per pixel even 7 px is 700 wide; the smallest size, 7, is still returned rather
        // than a failure.
        QTest::newRow("too wide even at the smallest") << 100.0 << 200.0 << 30 << 7;
        // When the largest size of 5 is below the smallest of 7, the expected answer is the
        // largest, 5.
        QTest::newRow("largest below smallest") << 1.0 << 200.0 << 5 << 5;
    }
    void fitPixelSize_shrinksUntilItFits()
    {
        QFETCH(qreal, perPixel);
        QFETCH(qreal, width);
        QFETCH(int, largest);
        QFETCH(int, expected);
        // Counts the calls to the measurer, to see how many sizes are tried.
        int measured = 0;
        const int pixels = FitPixelSize(
            [&](int px) {
                ++measured;
                return px * perPixel;
            },
            width, largest, 7);
        QCOMPARE(pixels, expected);
        // With sizes 7 to 30 a walk down through every size could take up to 24 measurements; the
        // cap of 8 demands a search.
        QVERIFY2(measured <= 8, "a search, not a walk through every size");
    }

    void projectorFont_growsWithTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("pixels");
        // Expected sizes at three common screens; the larger the screen, the larger the expected
        // size.
        QTest::newRow("1024 x 768") << QSize(1024, 768) << 18;
        QTest::newRow("1920 x 1080") << QSize(1920, 1080) << 26;
        QTest::newRow("3840 x 2160") << QSize(3840, 2160) << 48;
        // The smallest window expects 12 px.
        QTest::newRow("a tiny window") << QSize(320, 200) << 12;
    }
    void projectorFont_growsWithTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(int, pixels);
        QCOMPARE(ProjectorFontPixels(screen), pixels);
    }

    // An arrow starts in the client's tile and ends with its tip in the server's, half
    // way out to their edges; it bends to its right, so the way back runs apart; a
    // machine asking itself loops.
    void arrow_runsFromEdgeToEdge_data()
    {
        QTest::addColumn<QRectF>("from");
        QTest::addColumn<QRectF>("to");
        QTest::newRow("left to right") << QRectF(0, 0, 100, 60) << QRectF(300, 0, 100, 60);
        QTest::newRow("right to left") << QRectF(300, 0, 100, 60) << QRectF(0, 0, 100, 60);
        QTest::newRow("downwards") << QRectF(0, 0, 100, 60) << QRectF(0, 200, 100, 60);
        QTest::newRow("diagonal") << QRectF(0, 0, 100, 60) << QRectF(400, 300, 100, 60);
        // Tiles only 4 px apart, so the ends sit close together.
        QTest::newRow("neighbours") << QRectF(0, 0, 100, 60) << QRectF(104, 0, 100, 60);
    }
    void arrow_runsFromEdgeToEdge()
    {
        QFETCH(QRectF, from);
        QFETCH(QRectF, to);
        // The last argument is the head length checked below, 12.
        const ArrowShape arrow = ShapeArrow(from, to, 12);
        // The start lies on the half-size rectangle inside the client's tile, as halfWayOut tests.
        QVERIFY(from.contains(arrow.start) && halfWayOut(from, arrow.start));
        QVERIFY(to.contains(arrow.end) && halfWayOut(to, arrow.end));
        QCOMPARE(arrow.head.size(), 3);
        // The head is a triangle whose first point is the tip, at the arrow's end.
        QCOMPARE(arrow.head[0], arrow.end);
        // The barbs lie back along the way, headLength from the tip.
        const QPointF base = (arrow.head[1] + arrow.head[2]) / 2;
        QVERIFY(std::abs(QLineF(base, arrow.end).length() - 12) < 0.01);
        // A positive side means the bend's control point and the label both lie right of the way
        // from centre to centre.
        QVERIFY(side(from.center(), to.center(), arrow.control) > 0);
        QVERIFY(side(from.center(), to.center(), arrow.label) > 0);
        const ArrowShape back = ShapeArrow(to, from, 12);
        // Bending to its own right, the way back puts its label on the other side, which is left
        // of the way there.
        QVERIFY(side(from.center(), to.center(), back.label) < 0);
        // Apart by at least a tenth of the way between the tiles' centres.
        const qreal way = QLineF(from.center(), to.center()).length();
        // For left to right the centres are 300 apart, so the two labels must be at least 30
        // apart.
        QVERIFY2(QLineF(arrow.label, back.label).length() >= way * 0.1, "there and back run apart");
    }

    // Along the top row the bend stays inside the picture: smaller, but still apart from
    // the way back.
    void arrow_bendStaysInsideTheBounds()
    {
        const QRectF bounds(0, 0, 600, 400);
        const QRectF left(10, 10, 100, 60);
        const QRectF right(400, 10, 100, 60);
        // Travelling leftwards along the top row, its right is upwards, towards the picture's top
        // edge.
        const ArrowShape back = ShapeArrow(right, left, 12, bounds);
        // Without bounds the control point goes above y = 0.
        QVERIFY(ShapeArrow(right, left, 12).control.y() < 0); // without bounds: outside
        QVERIFY(bounds.contains(back.control));
        QVERIFY(bounds.contains(back.label));
        const ArrowShape there = ShapeArrow(left, right, 12, bounds);
        // Left to right bends downwards, already inside, so the bounds must leave the control
        // point exactly as it was.
        QCOMPARE(there.control, ShapeArrow(left, right, 12).control); // inside anyway
        // Even with the reduced bend, the labels of there and back stay more than 20 apart.
        QVERIFY(QLineF(there.label, back.label).length() > 20);
    }

    void arrow_toItselfLoopsOverTheTile()
    {
        const QRectF tile(50, 100, 100, 60);
        // The same rectangle as client and server draws a loop.
        const ArrowShape arrow = ShapeArrow(tile, tile, 10);
        // Both ends lie on the tile's top edge, the start left of the end, and the label above the
        // tile.
        QCOMPARE(arrow.start.y(), tile.top());
        QCOMPARE(arrow.end.y(), tile.top());
        QVERIFY(arrow.start.x() < arrow.end.x());
        QVERIFY(arrow.label.y() < tile.top());
        QCOMPARE(arrow.head[0], arrow.end);
    }

    // An arrow holds, then fades; its label goes first, half way through the fading.
    void arrowOpacity_holdsThenFades_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<qreal>("label");
        // The fading phase runs from the end of the hold to the end of the arrow's life.
        const qint64 fading = ArrowLifeMs - ArrowHoldMs;
        // A negative age, from a clock that went back, is treated as new: fully shown.
        QTest::newRow("from the clock's past") << qint64(-50) << 1.0 << 1.0;
        QTest::newRow("new") << qint64(0) << 1.0 << 1.0;
        QTest::newRow("end of hold") << ArrowHoldMs << 1.0 << 1.0;
        // A quarter into the fading the arrow is at 0.75 but the label at 0.5: the label fades
        // twice as fast, so it is gone half way.
        QTest::newRow("a quarter faded") << ArrowHoldMs + fading / 4 << 0.75 << 0.5;
        QTest::newRow("half way") << ArrowHoldMs + fading / 2 << 0.5 << 0.0;
        QTest::newRow("gone") << ArrowLifeMs << 0.0 << 0.0;
        // Far beyond the arrow's life the opacities stay at 0 rather than going negative.
        QTest::newRow("long gone") << qint64(60000) << 0.0 << 0.0;
    }
    void arrowOpacity_holdsThenFades()
    {
        QFETCH(qint64, ageMs);
        QFETCH(qreal, opacity);
        QFETCH(qreal, label);
        // Compared within 0.001 to allow for floating-point division.
        QVERIFY(std::abs(ArrowOpacity(ageMs) - opacity) < 0.001);
        QVERIFY(std::abs(LabelOpacity(ageMs) - label) < 0.001);
    }

    void pruneArrows_dropsTheGoneAndKeepsTheNewest()
    {
        QList<ClassRequest> arrows;
        // One arrow per millisecond from 10000 on, each named by its index, ten more than the cap.
        for (int i = 0; i < MaxArrows + 10; ++i) {
            ClassRequest r;
            r.atMs = 10000 + i;
            r.target = QByteArray::number(i);
            arrows.append(r);
        }
        // The oldest ten (targets 0 to 9) are expected dropped, keeping MaxArrows in their
        // original order.
        PruneArrows(arrows, 10000 + MaxArrows + 10);
        QCOMPARE(arrows.size(), MaxArrows);
        QCOMPARE(arrows.front().target, QByteArray::number(10));
        QCOMPARE(arrows.back().target, QByteArray::number(MaxArrows + 9));
        // Target 25 is now exactly ArrowLifeMs old and goes, while 26 is one millisecond younger
        // and stays: an age equal to the life counts as gone, as in the opacity table.
        PruneArrows(arrows, 10000 + 25 + ArrowLifeMs);
        QCOMPARE(arrows.front().target, QByteArray::number(26));
        // So far on that every arrow is expected gone.
        PruneArrows(arrows, 10000 + 1000 + ArrowLifeMs);
        QVERIFY(arrows.isEmpty());
    }

    // While its answer has not come an arrow holds whatever its age; from its answer on it
    // fades as one heard only then, and the pruning follows the same age.
    void arrowAge_waitingHoldsAndTheAnswerStartsTheFading()
    {
        ClassRequest waiting;
        waiting.atMs = 1000;
        waiting.waiting = true;
        // A waiting arrow's age stays 0 however late it is asked, so it holds at full strength.
        QCOMPARE(ArrowAgeMs(waiting, 1000 + 60000), qint64(0));
        ClassRequest answered = waiting;
        answered.waiting = false;
        answered.settledMs = 9000;
        // Once answered, the age counts from settledMs: 9500 - 9000 = 500, not 8500 from atMs.
        QCOMPARE(ArrowAgeMs(answered, 9500), qint64(500));
        ClassRequest alone;
        alone.atMs = 1000;
        // Neither waiting nor settled: the age counts from atMs, 1500 - 1000.
        QCOMPARE(ArrowAgeMs(alone, 1500), qint64(500));
        QList<ClassRequest> arrows {waiting, answered, alone};
        // At 9000 + life - 1 the waiting arrow has age 0 and the answered one life - 1, so both
        // stay; the plain one is 8000 + life - 1 old and goes. The two survivors keep their order.
        PruneArrows(arrows, 9000 + ArrowLifeMs - 1);
        QCOMPARE(arrows.size(), 2);
        QVERIFY(arrows[0].waiting);
        QCOMPARE(arrows[1].settledMs, qint64(9000));
    }

    // A request while it waits and when no answer came: grey and a line style of its own,
    // told in words in the list; once answered, its outcome's look.
    void requestStates_lookAndLabel()
    {
        ClassRequest r;
        r.waiting = true;
        // Waiting and no answer each get their own words and line style but share the waiting
        // colour.
        QCOMPARE(RequestStateLabel(r), QStringLiteral(u"wartet …"));
        QCOMPARE(RequestColour(r), WaitingColour());
        QCOMPARE(RequestLineStyle(r), Qt::DashDotLine);
        r.waiting = false;
        r.noAnswer = true;
        QCOMPARE(RequestStateLabel(r), QStringLiteral("keine Antwort"));
        QCOMPARE(RequestColour(r), WaitingColour());
        QCOMPARE(RequestLineStyle(r), Qt::DotLine);
        r.noAnswer = false;
        r.outcome = Outcome::NotFound;
        QCOMPARE(RequestStateLabel(r), QStringLiteral("nicht gefunden"));
        QCOMPARE(RequestColour(r), OutcomeColour(Outcome::NotFound));
        // Once answered, colour and line follow the outcome.
        QCOMPARE(RequestLineStyle(r), Qt::DashLine);

        // The waiting grey must stand out at 3:1 against white and 2.5:1 against both the online
        // and the offline tile fill.
        QVERIFY(contrast(WaitingColour(), Qt::white) >= 3.0);
        for (const bool online : {true, false})
            QVERIFY(contrast(WaitingColour(),
                             LookOfTile(tileOf("10.0.0.7", "a", true, true, online)).fill)
                    >= 2.5);
        for (const Outcome o : {Outcome::Page, Outcome::NotFound, Outcome::Error})
            QVERIFY(OutcomeLineStyle(o) != Qt::DashDotLine);
    }

    // A label never covers a tile's name or address, stays in the picture, and between
    // neighbours leaves most of the arrow in sight; a second label of the same arrow goes
    // beside the first. Few large tiles, as the class starts, and a full class.
    void placeLabel_clearOfNamesAndAddresses_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QSizeF>("area");
        QTest::newRow("two neighbours, 1920 x 1080 window") << 2 << QSizeF(1100, 880);
        QTest::newRow("four, 1024 x 768 window") << 4 << QSizeF(560, 560);
        QTest::newRow("four, projector 1920 x 1080") << 4 << QSizeF(1900, 740);
        QTest::newRow("thirty, projector 1024 x 768") << 30 << QSizeF(1010, 540);
    }
    void placeLabel_clearOfNamesAndAddresses()
    {
        QFETCH(int, count);
        QFETCH(QSizeF, area);
        const QRectF bounds(QPointF(0, 0), area);
        // The tiles are inset by 8 on three sides and 60 at the bottom, leaving room as for the
        // legend.
        const TileGrid grid = LayOutTiles(count, bounds.adjusted(8, 8, -8, -60));
        QList<QRectF> keepClear;
        for (const QRectF &tile : grid.tiles) {
            const TileRows rows = LayOutTile(tile);
            // A label must keep clear of each tile's name and address rows, taken together.
            keepClear.append(rows.name.united(rows.address));
        }
        const auto check = [&](int from, int to) {
            const QRectF a = grid.tiles[from];
            const QRectF b = grid.tiles[to];
            // The label's pixel size is 13% of the target tile's height, clamped to 9..26; a tile
            // 100 high gives 13.
            const qreal pixels = std::clamp<qreal>(b.height() * 0.13, 9, 26);
            // Width is the lesser of 1.2 tile widths and 11 pixel sizes, height 1.7 pixel sizes;
            // for 150 x 100 that is min(180, 143) = 143 by 22.1.
            const QSizeF size(std::min(b.width() * 1.2, pixels * 11), pixels * 1.7);
            const ArrowShape arrow = ShapeArrow(a, b, ArrowHeadLength(b), bounds);
            // No labels are placed yet, so only the names and addresses and the bounds constrain
            // the box.
            const QRectF box = PlaceLabel(arrow, size, keepClear, {}, bounds);
            const QString pair = QStringLiteral("%1 to %2").arg(from).arg(to);
            QVERIFY2(!box.isEmpty(), qPrintable(pair));
            QCOMPARE(box.size(), size);
            QVERIFY2(bounds.contains(box), qPrintable(pair));
            for (const QRectF &clear : keepClear)
                QVERIFY2(!box.intersects(clear), qPrintable(pair));
            int hidden = 0;
            // Samples the arrow's quadratic Bezier curve at 21 evenly spaced steps from start to
            // end.
            for (int i = 0; i <= 20; ++i) {
                const qreal t = i / 20.0;
                const QPointF p = arrow.start * ((1 - t) * (1 - t))
                                  + arrow.control * (2 * (1 - t) * t) + arrow.end * (t * t);
                hidden += box.contains(p) ? 1 : 0;
            }
            // At most 10 of the 21 samples may be covered, so most of the arrow stays in sight.
            QVERIFY2(hidden <= 10,
                     qPrintable(pair + QStringLiteral(": %1 of 21 hidden").arg(hidden)));
            // Passing the first box as already taken must push the second one clear of it.
            const QRectF second = PlaceLabel(arrow, size, keepClear, {box}, bounds);
            QVERIFY2(!second.intersects(box), qPrintable(pair + QStringLiteral(", second")));
        };
        for (int from = 0; from < count; ++from) {
            // Every pair among a few; in a full class the neighbours and one far away.
            const QList<int> targets =
                count <= 4 ? QList<int> {0, 1, 2, 3}
                           : QList<int> {(from + 1) % count, (from + grid.columns) % count,
                                         (from + count / 2) % count};
            for (const int to : targets) {
                // Skips the tile itself and, when there are fewer than four tiles, the indices
                // beyond the count.
                if (to < count && to != from)
                    check(from, to);
            }
        }
    }

    // The legend takes the largest letters at which its items fit the strip's rows.
    void legend_largestLettersThatFitItsRows()
    {
        // Ten items of ten times the pixel size each in a strip of 500 x 60: at 11 pixels
        // four to a row, three rows of 18.7 (56.1); at 12, three rows of 20.4 are too high.
        const LegendLayout legend = LayOutLegend(
            QRectF(10, 100, 500, 60), 10, [](int, int px) { return px * 10.0; }, 40, 7);
        // Items are laid edge to edge at 10 pixel sizes each: at 11 px that is 110, four to a row
        // in 500 (440), so 10 items need three rows.
        QCOMPARE(legend.pixels, 11);
        QCOMPARE(legend.rows, 3);
        QCOMPARE(legend.origins.size(), 10);
        // The block of rows is centred in the strip's height, and each origin sits on the middle
        // of its row, half a row below the row's top.
        QCOMPARE(legend.origins[0],
                 QPointF(10, 100 + (60 - 3 * 11 * LegendRowEm) / 2 + 11 * LegendRowEm / 2));
        // The fourth item follows three of 110 with no gap between them.
        QCOMPARE(legend.origins[3].x(), 10 + 3 * 110.0);
        // The fifth wraps to the strip's left edge on the next row down.
        QCOMPARE(legend.origins[4].x(), 10.0);
        QVERIFY(legend.origins[4].y() > legend.origins[3].y());
        // One row where the strip is wide enough, at most the largest size asked for.
        const LegendLayout wide = LayOutLegend(
            QRectF(0, 0, 5000, 30), 10, [](int, int px) { return px * 10.0; }, 16, 7);
        // Ten items at 16 px take 1600 of 5000, so one row at the largest size asked for.
        QCOMPARE(wide.rows, 1);
        QCOMPARE(wide.pixels, 16);
        // Not even the smallest fits: the smallest.
        QCOMPARE(LayOutLegend(
                     QRectF(0, 0, 50, 10), 3, [](int, int px) { return px * 10.0; }, 16, 7)
                     .pixels,
                 7);
    }

    // The window opens inside its screen's free area, and its list grows with it.
    void windowSizes_fitTheScreen_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("opening");
        QTest::newRow("1024 x 768, a panel of 40") << QSize(1024, 728) << QSize(921, 655);
        QTest::newRow("1920 x 1080") << QSize(1920, 1080) << QSize(1600, 972);
        // The largest screen expects 1600 x 1000, so the opening window stops growing beyond a
        // certain size.
        QTest::newRow("3840 x 2160") << QSize(3840, 2160) << QSize(1600, 1000);
    }
    void windowSizes_fitTheScreen()
    {
        QFETCH(QSize, available);
        QFETCH(QSize, opening);
        QCOMPARE(InitialWindowSize(available), opening);
        // At a small screen the base of 13 is kept; at 1920 x 1050 it grows to 17, while a larger
        // base of 20 comes back unchanged.
        QCOMPARE(WindowFontPixels(QSize(1024, 700), 13), 13);
        QCOMPARE(WindowFontPixels(QSize(1920, 1050), 13), 17);
        QCOMPARE(WindowFontPixels(QSize(1920, 1050), 20), 20);
    }

    // Readable on a projector: each outcome's colour stands out against white and the
    // tiles; the three differ in colour and in line style.
    void outcomeColours_standOutAndDiffer()
    {
        const QList<Outcome> outcomes {Outcome::Page, Outcome::NotFound, Outcome::Error};
        for (const Outcome o : outcomes) {
            // The outcome's label goes into the failure message to show which colour fell short.
            QVERIFY2(contrast(OutcomeColour(o), Qt::white) >= 3.0, qPrintable(OutcomeLabel(o)));
            for (const bool online : {true, false}) {
                const QColor fill = LookOfTile(tileOf("10.0.0.7", "a", true, true, online)).fill;
                QVERIFY(contrast(OutcomeColour(o), fill) >= 2.5);
            }
            for (const Outcome p : outcomes) {
                if (p == o)
                    continue;
                QVERIFY(OutcomeColour(o) != OutcomeColour(p));
                QVERIFY(OutcomeLineStyle(o) != OutcomeLineStyle(p));
                const QColor a = OutcomeColour(o).toHsv();
                const QColor b = OutcomeColour(p).toHsv();
                // The distance between hues is taken around the colour circle: hues 10 and 350 are
                // 20 apart, not 340.
                const int hue = std::abs(a.hsvHue() - b.hsvHue());
                QVERIFY2(std::min(hue, 360 - hue) >= 40, "hues far apart");
            }
        }
        QCOMPARE(OutcomeLabel(Outcome::Page), QStringLiteral("Seite"));
        QCOMPARE(OutcomeLabel(Outcome::NotFound), QStringLiteral("nicht gefunden"));
        QCOMPARE(OutcomeLabel(Outcome::Error), QStringLiteral("Fehler"));
    }

    // Each state of a tile has a look of its own, and its texts are readable on it.
    void tileLooks_sayTheStateReadably_data()
    {
        QTest::addColumn<MachineTile>("tile");
        QTest::addColumn<QString>("kind");
        MachineTile online = tileOf("10.0.0.7", "zoo.de", true, true, true);
        MachineTile offline = tileOf("10.0.0.7", "zoo.de", true, true, false);
        // Listed but never announced, and offline; it is expected to look like any offline tile.
        MachineTile neverHeard = tileOf("10.0.0.7", "zoo.de", true, false, false);
        MachineTile client = tileOf("10.0.0.50", "", false, false, false);
        MachineTile twice = online;
        twice.duplicateName = true;
        MachineTile conflict = offline;
        conflict.conflict = true;
        QTest::newRow("online") << online << QStringLiteral("online");
        QTest::newRow("offline") << offline << QStringLiteral("offline");
        QTest::newRow("never heard") << neverHeard << QStringLiteral("offline");
        QTest::newRow("client only") << client << QStringLiteral("client");
        QTest::newRow("name taken twice") << twice << QStringLiteral("twice");
        QTest::newRow("conflict") << conflict << QStringLiteral("conflict");
        MachineTile unnamed = online;
        unnamed.listedName = "";
        QTest::newRow("name missing from www.ini") << unnamed << QStringLiteral("missing");
    }
    void tileLooks_sayTheStateReadably()
    {
        QFETCH(MachineTile, tile);
        QFETCH(QString, kind);
        const TileLook look = LookOfTile(tile);
        // Text on the tile and on its band must reach 4.5:1 contrast.
        QVERIFY2(contrast(look.text, look.fill) >= 4.5, "text on the tile");
        QVERIFY2(contrast(look.bandText, look.band) >= 4.5, "text on the band");
        const TileLook online = LookOfTile(tileOf("10.0.0.7", "zoo.de", true, true, true));
        const TileLook offline = LookOfTile(tileOf("10.0.0.7", "zoo.de", true, true, false));
        // Online and offline must differ in fill at all, and by at least 1.1:1 in contrast.
        QVERIFY2(contrast(online.fill, offline.fill) >= 1.1 && online.fill != offline.fill,
                 "online and offline apart at a glance");
        if (kind == QStringLiteral("online")) {
            QCOMPARE(look.fill, online.fill);
            QCOMPARE(look.borderStyle, Qt::SolidLine);
        } else if (kind == QStringLiteral("offline")) {
            QCOMPARE(look.fill, offline.fill);
            QVERIFY(look.borderStyle != Qt::SolidLine);
        } else if (kind == QStringLiteral("client")) {
            // A client-only tile has a fill of its own, neither online's nor offline's.
            QVERIFY(look.fill != online.fill && look.fill != offline.fill);
        } else if (kind == QStringLiteral("twice")) {
            QCOMPARE(look.fill, online.fill); // still online
            // A duplicate name leaves the online fill and marks only the band.
            QVERIFY(look.band != online.band);
        } else if (kind == QStringLiteral("missing")) {
            QCOMPARE(look.fill, online.fill); // still online
            QVERIFY(look.band != online.band);
            MachineTile twice = tile;
            twice.duplicateName = true;
            // A missing name's band must also differ from a duplicate name's band, so the two
            // problems cannot be confused.
            QVERIFY(look.band != LookOfTile(twice).band);
        } else if (kind == QStringLiteral("conflict")) {
            QCOMPARE(look.fill, offline.fill);
            // A conflict keeps the offline fill but gets a heavier border of a different colour.
            QVERIFY(look.borderWeight > 1);
            QVERIFY(look.border != offline.border);
        }
    }

    void tileTexts_nameAddressSeatCountsAndWhy_data()
    {
        QTest::addColumn<MachineTile>("tile");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("seat");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("band");
        // Each tooltip entry only has to appear somewhere in the tooltip; an empty list checks
        // nothing.
        QTest::addColumn<QStringList>("tip"); // parts of the tooltip

        MachineTile listed = tileOf("10.0.0.7", "zoo.de", true, false, false);
        listed.listedSeat = "Reihe 1";
        QTest::newRow("listed, never heard")
            << listed << QStringLiteral("zoo.de") << QStringLiteral("10.0.0.7")
            << QStringLiteral("Reihe 1") << QString() << QStringLiteral("offline")
            << QStringList {QStringLiteral("10.0.0.7 – zoo.de, Platz Reihe 1"),
                            QStringLiteral("noch nichts gehört")};

        MachineTile heard = tileOf("10.0.0.7", "b\xe4r.de", true, true, true);
        heard.listedName = "zoo.de";
        heard.heardSeat = "12";
        heard.program = "www-serverd";
        heard.version = "1.0.0";
        heard.answered = 17;
        heard.notFound = 3;
        QTest::newRow("heard under another name than www.ini's")
            << heard << QStringLiteral(u"bär.de") << QStringLiteral("10.0.0.7")
            << QStringLiteral("12") << QStringLiteral(u"17 beantwortet · 3 nicht gefunden")
            << QStringLiteral("Name fehlt in www.ini")
            << QStringList {QStringLiteral(u"in www.ini: „zoo.de“"),
                            QStringLiteral("www-serverd 1.0.0: 17 Anfragen beantwortet, davon 3"),
                            QStringLiteral(u"Der Server antwortet als „bär.de“, aber sein "
                                           u"Abschnitt [10.0.0.7] in www.ini nennt „zoo.de“.")};

        // Listed with no name: a placeholder stands in the name row.
        MachineTile nameless = tileOf("10.0.0.9", "", true, false, false);
        QTest::newRow("no server name")
            << nameless << QStringLiteral("(kein Servername)") << QStringLiteral("10.0.0.9")
            << QString() << QString() << QStringLiteral("offline") << QStringList();

        MachineTile client = tileOf("192.168.1.5", "", false, false, false);
        client.requestsMade = 4;
        QTest::newRow("a client only")
            << client << QStringLiteral("192.168.1.5") << QStringLiteral("nicht in www.ini")
            << QString() << QStringLiteral("4 Anfragen gestellt") << QStringLiteral("nur Client")
            << QStringList {QStringLiteral("ein Client")};

        // Announced but not listed: its counts start at zero and the band reports the missing
        // name.
        MachineTile stranger = tileOf("10.0.0.99", "fremd.de", false, true, true);
        QTest::newRow("heard, not in www.ini")
            << stranger << QStringLiteral("fremd.de") << QStringLiteral("10.0.0.99") << QString()
            << QStringLiteral(u"0 beantwortet · 0 nicht gefunden")
            << QStringLiteral("Name fehlt in www.ini")
            << QStringList {QStringLiteral("nicht in www.ini"),
                            QStringLiteral("nennt keinen Namen")};

        MachineTile conflict = tileOf("10.0.0.8", "tier.de", true, true, true);
        conflict.conflict = true;
        conflict.claimedBy = "10.0.0.66";
        QTest::newRow("claimed by another")
            << conflict << QStringLiteral("tier.de") << QStringLiteral("10.0.0.8") << QString()
            << QStringLiteral(u"0 beantwortet · 0 nicht gefunden") << QStringLiteral("Konflikt")
            << QStringList {QStringLiteral("10.0.0.66 gibt sich als dieser Rechner aus")};
    }
    void tileTexts_nameAddressSeatCountsAndWhy()
    {
        QFETCH(MachineTile, tile);
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, seat);
        QFETCH(QString, counts);
        QFETCH(QString, band);
        QFETCH(QStringList, tip);
        // The second argument is the list of all tiles, here just the tile itself, so no other
        // machine can share its name.
        const TileTexts texts = TextsOfTile(tile, {tile});
        QCOMPARE(texts.name, name);
        QCOMPARE(texts.address, address);
        QCOMPARE(texts.seat, seat);
        QCOMPARE(texts.counts, counts);
        QCOMPARE(texts.band, band);
        for (const QString &part : tip)
            QVERIFY2(texts.toolTip.contains(part), qPrintable(texts.toolTip));
        // The short band shortens only the long missing-name text; every other band is the same as
        // the full one.
        QCOMPARE(texts.bandShort, band == QStringLiteral("Name fehlt in www.ini")
                                      ? QStringLiteral("Name fehlt")
                                      : band);
    }

    // A name taken twice names the other machines that have it in the tooltip.
    void tileTexts_nameTakenTwiceNamesTheOthers()
    {
        MachineTile a = tileOf("10.0.0.7", "zoo.de", true, true, true);
        // Compared with a's name, b's has a capital and a trailing space and c's a scheme prefix;
        // the test expects both to be listed as sharing it, while d with another name stays out.
        MachineTile b = tileOf("10.0.0.8", "Zoo.de ", true, false, false);
        MachineTile c = tileOf("10.0.0.9", "http://zoo.de", false, true, false);
        MachineTile d = tileOf("10.0.0.10", "tier.de", true, true, true);
        a.duplicateName = b.duplicateName = c.duplicateName = true;
        const QList<MachineTile> all {a, b, c, d};
        const TileTexts texts = TextsOfTile(b, all);
        QCOMPARE(texts.band, QStringLiteral("Name doppelt"));
        // The tooltip quotes b's own name as written, trailing space included, and lists the
        // others' addresses in the order of the list.
        QVERIFY2(texts.toolTip.contains(QStringLiteral(u"„Zoo.de “ hat auch 10.0.0.7, 10.0.0.9.")),
                 qPrintable(texts.toolTip));
        QVERIFY(!texts.toolTip.contains(QStringLiteral("10.0.0.10")));
        MachineTile both = a;
        both.conflict = true;
        both.claimedAddress = "10.0.0.1";
        // Conflict and duplicate name together join in the band, the conflict first.
        QCOMPARE(TextsOfTile(both, all).band, QStringLiteral(u"Konflikt · Name doppelt"));
    }
};

// Runs the slots under a QCoreApplication, with no windows involved.
QTEST_GUILESS_MAIN(TestClassPicture)
#include "test_class_picture.moc"
