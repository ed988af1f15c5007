// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "shell/FormParts.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace www {

QFont DesignFont(const QString &family, int pixelSize)
{
    QFont font(family);
    // The hint lets font matching fall back to a sans-serif face when the family is missing.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

QFrame *MakePanel(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setGeometry(geometry);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return panel;
}

QLabel *MakeLabel(QWidget *parent, const char *name, QPoint pos, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->move(pos);
    // adjustSize() runs after the text is set, so the label starts exactly as large as its text.
    label->adjustSize();
    return label;
}

void CentreOnScreen(QWidget *window)
{
    // Without a primary screen, the window keeps its position.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        // Centring the frame geometry includes the window decorations. The available geometry
        // leaves out panels and taskbars.
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

} // namespace www
