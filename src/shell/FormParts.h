// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace www {

// The pieces the program's windows are built from, in the places and sizes they were
// designed with.

// A face the windows were designed with ("MS Sans Serif", "Arial") at a character height
// in pixels. Where the face does not exist, the style hint gives the desktop's
// sans-serif (fontconfig maps "Arial" to Liberation Sans, which has its metrics).
QFont DesignFont(const QString &family, int pixelSize);

// A raised panel at geometry inside parent.
QFrame *MakePanel(QWidget *parent, const char *name, const QRect &geometry);

// A plain-text label at pos. It sizes itself to its text (call adjustSize() again after
// changing its font), as the desktop's sans-serif is wider than the face the window was
// drawn for.
QLabel *MakeLabel(QWidget *parent, const char *name, QPoint pos, const QString &text);

// Moves a top-level window so that its frame is centred on the primary screen's desktop.
void CentreOnScreen(QWidget *window);

} // namespace www
