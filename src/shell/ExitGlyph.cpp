// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "shell/ExitGlyph.h"

#include <QPainter>

namespace www {

QPixmap DrawExitGlyph(bool enabled)
{
    // Drawn pixel by pixel on a 16 x 16 grid without antialiasing, as a button glyph of
    // that size is: smoothing would only blur it at this scale.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);

    const QColor frame = enabled ? QColor(0x80, 0x80, 0x80) : QColor(0x80, 0x80, 0x80);
    const QColor upper = enabled ? QColor(0x00, 0xFF, 0xFF) : QColor(0xC0, 0xC0, 0xC0);
    const QColor lower = enabled ? QColor(0xFF, 0xFF, 0x00) : QColor(0xE0, 0xE0, 0xE0);
    const QColor figure = enabled ? QColor(0x00, 0x00, 0x00) : QColor(0x80, 0x80, 0x80);
    const QColor shade = enabled ? QColor(0x00, 0x00, 0x80) : QColor(0xA0, 0xA0, 0xA0);

    // The doorway on the right: an opening in a wall, light above and below.
    p.fillRect(QRect(8, 1, 6, 7), upper);
    p.fillRect(QRect(8, 8, 6, 7), lower);
    p.setPen(frame);
    p.drawRect(QRect(7, 0, 7, 15));
    // The open door leaf, swung towards the viewer.
    p.setPen(shade);
    p.drawLine(14, 0, 15, 1);
    p.drawLine(15, 1, 15, 14);

    // The figure, in mid-stride on the threshold, walking out to the left.
    p.setPen(figure);
    p.setBrush(figure);
    p.drawRect(QRect(5, 1, 1, 1)); // head, 2 x 2
    p.drawLine(5, 4, 7, 4);        // shoulders
    p.drawLine(6, 4, 6, 8);        // body
    p.drawLine(5, 4, 3, 7);        // front arm swinging forward
    p.drawLine(7, 5, 9, 7);        // back arm behind
    p.drawLine(6, 9, 4, 12);       // front leg
    p.drawLine(4, 12, 2, 13);      // front foot
    p.drawLine(6, 9, 9, 12);       // back leg
    p.drawLine(9, 12, 9, 14);      // back foot still inside
    p.end();
    return pixmap;
}

QIcon ExitGlyphIcon()
{
    QIcon icon;
    icon.addPixmap(DrawExitGlyph(true), QIcon::Normal);
    icon.addPixmap(DrawExitGlyph(false), QIcon::Disabled);
    return icon;
}

} // namespace www
