// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "shell/LargeDisplay.h"

#include "request/DisplayState.h"
#include "shell/ExitGlyph.h"
#include "shell/FormParts.h"
#include "text/Cp1252.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

namespace www {

namespace {

// A raised panel filled with colour.
QFrame *makePanel(QWidget *parent, const char *name, const QRect &geometry, const QColor &colour)
{
    QFrame *panel = MakePanel(parent, name, geometry);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, colour);
    panel->setPalette(pal);
    return panel;
}

QLabel *makeLabel(QWidget *parent, const char *name, QPoint pos, const QString &text,
                  const QFont &font, const QColor &colour)
{
    QLabel *label = MakeLabel(parent, name, pos, text);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    label->adjustSize();
    return label;
}

QColor colourOf(quint32 rgb)
{
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

} // namespace

LargeDisplay::LargeDisplay(DisplayState &display, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("largeDisplay"));
    setWindowTitle(QStringLiteral("WWW-Server"));
    setFixedSize(795, 523);

    const QColor lime = colourOf(DisplayState::clLime);
    m_topPanel = makePanel(this, "topPanel", QRect(0, 0, 795, 233), lime);
    makePanel(this, "stripe", QRect(0, 233, 795, 8), Qt::black);
    m_bottomPanel = makePanel(this, "bottomPanel", QRect(0, 241, 795, 282), lime);

    // "Arial" at 64 pixels for what the class reads from afar, "MS Sans Serif" at 13 for
    // the captions.
    const QFont large = DesignFont(QStringLiteral("Arial"), 64);
    const QFont small = DesignFont(QStringLiteral("MS Sans Serif"), 13);
    const QColor navy(0x00, 0x00, 0x80);
    const QColor gray(0x80, 0x80, 0x80);
    makeLabel(m_topPanel, "title", {8, 1}, QStringLiteral("WWW-Server"), large, navy);
    // The design texts are never seen: the switch sets both before the window shows.
    m_address =
        makeLabel(m_topPanel, "addressLabel", {48, 81}, QStringLiteral("laIP"), large, gray);
    m_domain =
        makeLabel(m_topPanel, "domainLabel", {48, 153}, QStringLiteral("laDomain"), large, gray);
    makeLabel(m_bottomPanel, "clientCaption", {16, 8}, QStringLiteral("Anfrage von:"), small,
              Qt::black);
    m_client = makeLabel(m_bottomPanel, "clientLabel", {48, 24}, QString(), large, Qt::black);
    makeLabel(m_bottomPanel, "requestCaption", {16, 104}, QStringLiteral("nach"), small, Qt::black);
    m_request = makeLabel(m_bottomPanel, "requestLabel", {48, 120}, QString(), large, Qt::black);
    m_response = makeLabel(m_bottomPanel, "responseLabel", {48, 200}, QString(), large, Qt::black);

    auto *close = new QToolButton(m_bottomPanel);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setGeometry(760, 248, 23, 22);
    close->setIcon(ExitGlyphIcon());
    close->setIconSize(QSize(16, 16));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    close->setToolTip(QStringLiteral("Grossanzeige schließen"));
    connect(close, &QToolButton::clicked, this, &LargeDisplay::closeClicked);

    // Start from what the core shows now, then follow it.
    setLabelText(m_client, display.clientLabel());
    setLabelText(m_request, display.requestLabel());
    setLabelText(m_response, display.responseLabel());
    setPanelColour(display.panelColour());
    connect(&display, &DisplayState::clientLabelChanged, this,
            [this](const QByteArray &text) { setLabelText(m_client, text); });
    connect(&display, &DisplayState::requestLabelChanged, this,
            [this](const QByteArray &text) { setLabelText(m_request, text); });
    connect(&display, &DisplayState::responseLabelChanged, this,
            [this](const QByteArray &text) { setLabelText(m_response, text); });
    connect(&display, &DisplayState::panelColourChanged, this,
            [this](quint32 rgb) { setPanelColour(rgb); });
}

void LargeDisplay::setLabelText(QLabel *label, const QByteArray &text)
{
    // Labels size themselves to their text; a long one runs off the panel's edge.
    label->setText(fromCp1252(text));
    label->adjustSize();
}

void LargeDisplay::setAddressText(const QByteArray &text)
{
    setLabelText(m_address, text);
}

void LargeDisplay::setDomainText(const QByteArray &text)
{
    setLabelText(m_domain, text);
}

void LargeDisplay::setPanelColour(quint32 rgb)
{
    const QColor colour = colourOf(rgb);
    for (QFrame *panel : {m_topPanel, m_bottomPanel}) {
        QPalette pal = panel->palette();
        pal.setColor(QPalette::Window, colour);
        panel->setPalette(pal);
    }
}

void LargeDisplay::showEvent(QShowEvent *event)
{
    // Centred on the desktop the first time, afterwards where the user left it.
    if (!m_placed) {
        m_placed = true;
        CentreOnScreen(this);
    }
    QWidget::showEvent(event);
}

void LargeDisplay::showInFront()
{
    show();
    raise();
    activateWindow();
}

bool LargeDisplay::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        Q_EMIT activated();
    return QWidget::event(event);
}

} // namespace www
