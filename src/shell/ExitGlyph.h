// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QIcon>
#include <QPixmap>

namespace www {

// The picture of the large display's close button, drawn here rather than shipped: a
// figure walking out through a doorway that is cyan above and yellow below. 16 x 16, with
// a transparent background; the disabled image is the same drawing in greys.
QPixmap DrawExitGlyph(bool enabled);

// Both images as one icon (Normal and Disabled modes).
QIcon ExitGlyphIcon();

} // namespace www
