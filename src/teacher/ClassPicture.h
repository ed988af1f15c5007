// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "classroom/Announcement.h"
#include "classroom/ClassView.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>

namespace www {

// The picture of the class as the teacher's window draws it, computed without widgets:
// where the tiles go, how an arrow runs and fades, which colours say what, and the texts
// of a tile. The window only paints what these functions give.

// ---- Where things go -------------------------------------------------------------------

// A tile's box for the preferred shape: as wide as this many times its height.
inline constexpr qreal TileAspect = 1.6;

// The tiles of count machines in a grid inside area, row by row in the order of the
// view's machines. The grid takes the number of columns that gives the largest tile of
// the preferred shape, and its tiles fill their cells; the grid is centred in area.
struct TileGrid
{
    int columns = 0;
    int rows = 0;
    qreal gap = 0;
    QList<QRectF> tiles;
};
TileGrid LayOutTiles(int count, const QRectF &area);

// The class area of a size: the legend as a strip along the bottom, the tiles above it.
// The strip holds legendRows rows of the legend's items.
struct ClassMapLayout
{
    QRectF tileArea;
    QRectF legend;
    TileGrid grid;
};
ClassMapLayout LayOutClassMap(int count, const QSizeF &size, int legendRows = 1);

// The legend's items in its strip: one pixel size for all, rows filled from the left in
// the order given, each row centred on its height. itemWidth(i, pixels) is the width of
// item i at that size. The largest size at most largest at which the items fit into the
// strip's rows, of a height of LegendRowEm times the size each; smallest when not even
// that fits (the items then run over the strip's right edge).
inline constexpr qreal LegendRowEm = 1.7;
struct LegendLayout
{
    int pixels = 0;
    QList<QPointF> origins; // of each item: its left edge and the middle of its row
    int rows = 0;           // rows used
};
LegendLayout LayOutLegend(const QRectF &strip, int count,
                          const std::function<qreal(int item, int pixels)> &itemWidth, int largest,
                          int smallest);

// The rows of a tile, top to bottom: the server name (largest), the address, the seat,
// the counts, and the band along the bottom that says the state and the marks. Address
// and seat have a row each: on one row they would be long, and small on a full class.
struct TileRows
{
    QRectF name;
    QRectF address;
    QRectF seat;
    QRectF counts;
    QRectF band;
};
TileRows LayOutTile(const QRectF &tile);

// The largest pixel size from largest down to smallest at which a text is at most width
// wide; widthAt(pixels) measures it. smallest when even that is too wide (the caller then
// elides what is left over, the only case in which a text is cut).
int FitPixelSize(const std::function<qreal(int pixels)> &widthAt, qreal width, int largest,
                 int smallest);

// The font size of the lists and labels in projector mode: it grows with the screen's
// height, so that the back row reads them at 1024 x 768 as at 1920 x 1080.
int ProjectorFontPixels(const QSize &screen);

// The font size of the list and the bars in a window: the desktop's, and larger in a
// large window, so that a window filling a 1920 x 1080 screen reads like the projector.
int WindowFontPixels(const QSize &window, int desktopPixels);

// The size the window opens at on a screen whose free area is available: most of it, up
// to 1600 x 1000, so that it fits with its frame.
QSize InitialWindowSize(const QSize &available);

// Below this many pixels (or a fifth smaller than the short form would be) a tile's
// counts are shown in their short form.
inline constexpr int ReadablePixels = 10;

// ---- Arrows ----------------------------------------------------------------------------

// An arrow from the client's tile to the server's, as a quadratic curve that bends to
// its right by a quarter of the distance, so that a request and its way back between the
// same two machines run apart. It starts and ends half way between a tile's centre and
// its edge, towards the bend, so that it runs over the tiles and an arrow between
// neighbours still shows. A machine that asks itself gets a loop over its tile.
struct ArrowShape
{
    QPointF start;   // inside the client's tile
    QPointF control; // of the curve
    QPointF end;     // inside the server's tile: the tip
    QPolygonF head;  // the filled tip: end and the two barbs
    QPointF label;   // the middle of the curve, where the target is written
};
// The bend stays inside bounds (the class area), so that an arrow between two tiles of
// the top row does not leave the picture; it is then smaller.
ArrowShape ShapeArrow(const QRectF &from, const QRectF &to, qreal headLength,
                      const QRectF &bounds = QRectF());

// Where the label of an arrow goes: a box of size near the arrow that covers none of the
// rectangles of keepClear (the tiles' names and addresses) and lies inside bounds. Tried
// at points along the curve from its middle outwards: centred on the point, beside it on
// each side, and moved just clear of what it would cover. The box chosen is near its
// point, covers little of the curve (so that a short arrow between neighbours still
// shows), and overlaps the labels already placed (taken) as little as it can. An empty
// rect when no box of that size is free.
QRectF PlaceLabel(const ArrowShape &arrow, const QSizeF &size, const QList<QRectF> &keepClear,
                  const QList<QRectF> &taken, const QRectF &bounds);

// The length of an arrow's tip on the server's tile: it grows with the tile, but not so
// far that it eats up an arrow between two large neighbours.
qreal ArrowHeadLength(const QRectF &to);

// An arrow is drawn whole while its request waits and for ArrowHoldMs after its answer,
// then fades out and is gone at ArrowLifeMs; at most MaxArrows are drawn at once (the
// newest).
inline constexpr qint64 ArrowHoldMs = 2000;
inline constexpr qint64 ArrowLifeMs = 5000;
inline constexpr int MaxArrows = 60;
// How long the arrow of request has been settled at nowMs: 0 while it waits.
qint64 ArrowAgeMs(const ClassRequest &request, qint64 nowMs);
// 1 while held, falling to 0 at ArrowLifeMs; 0 after.
qreal ArrowOpacity(qint64 ageMs);
// The label with the target goes twice as fast once the arrow fades, so that the labels
// of a busy class do not pile up over the tiles: gone half way through the fading.
qreal LabelOpacity(qint64 ageMs);
// Removes the requests whose arrows are gone at nowMs, and the oldest beyond MaxArrows.
void PruneArrows(QList<ClassRequest> &arrows, qint64 nowMs);

// ---- Colours ---------------------------------------------------------------------------

// The colour of an outcome's arrow and list entry: strong, dark enough for white and
// light grey behind them, and told apart by people who do not see red and green apart
// (teal, orange, magenta); the line style says it once more.
QColor OutcomeColour(Announcement::Outcome outcome);
Qt::PenStyle OutcomeLineStyle(Announcement::Outcome outcome);
// "Seite", "nicht gefunden", "Fehler".
QString OutcomeLabel(Announcement::Outcome outcome);

// A request as the arrow and the list show it: its outcome once answered; while it waits
// a dark grey dash-dot line ("wartet …"), and grey dots when no answer came ("keine
// Antwort").
QColor RequestColour(const ClassRequest &request);
Qt::PenStyle RequestLineStyle(const ClassRequest &request);
QString RequestStateLabel(const ClassRequest &request);
QColor WaitingColour();

// How a tile is drawn.
struct TileLook
{
    QColor fill;
    QColor border;
    Qt::PenStyle borderStyle = Qt::SolidLine;
    qreal borderWeight = 1; // times the normal border's width
    QColor text;
    QColor band; // the bottom band
    QColor bandText;
};
TileLook LookOfTile(const MachineTile &tile);

// ---- Texts -----------------------------------------------------------------------------

struct TileTexts
{
    QString name;        // the server name, or "(kein Servername)"; a client only: its address
    QString address;     // the address; a client only: "nicht in www.ini"
    QString seat;        // the seat, may be empty
    QString counts;      // "17 beantwortet · 3 nicht gefunden", or what the machine asked
    QString countsShort; // the same for a small tile: "17 beantw. · 3 nicht gef."
    QString band;        // "online", "offline", "Name doppelt", "Konflikt", ...
    QString bandShort;   // the same for a band too small for it: "Name fehlt" for "... in www.ini"
    QString toolTip;     // the whole story, one line each
};
// The texts of tile; all are the machines of the view, for the tooltip of a name taken
// twice (which other machines have it).
TileTexts TextsOfTile(const MachineTile &tile, const QList<MachineTile> &all);

// Whether a tile stands for a machine that only asked: not in www.ini, never announced.
bool IsClientOnly(const MachineTile &tile);

} // namespace www
