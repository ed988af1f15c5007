// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "shell/Twwwgross.h"

#include "request/DisplayState.h"
#include "shell/Dialogs.h"
#include "shell/ExitGlyph.h"
#include "shell/FormParts.h"
#include "shell/TForm2.h"
#include "text/Cp1252.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

namespace {

// A raised panel filled with colour.
QFrame *makePanel(QWidget *parent, const char *name, const QRect &geometry, const QColor &colour)
{
    QFrame *panel = www::MakePanel(parent, name, geometry);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, colour);
    panel->setPalette(pal);
    return panel;
}

QLabel *makeLabel(QWidget *parent, const char *name, QPoint pos, const QString &text,
                  const QFont &font, const QColor &colour)
{
    QLabel *label = www::MakeLabel(parent, name, pos, text);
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

Twwwgross::Twwwgross(TForm2 *form2, www::DisplayState &display, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_form2(form2)
{
    setObjectName(QStringLiteral("wwwgross"));
    setWindowTitle(QStringLiteral("WWW-Server"));
    setFixedSize(795, 523);

    const QColor lime = colourOf(www::DisplayState::clLime);
    Panel1 = makePanel(this, "Panel1", QRect(0, 0, 795, 233), lime);
    Panel2 = makePanel(this, "Panel2", QRect(0, 233, 795, 8), Qt::black);
    Panel3 = makePanel(this, "Panel3", QRect(0, 241, 795, 282), lime);

    // "Arial" at 64 pixels for what the class reads from afar, "MS Sans Serif" at 13 for
    // the captions.
    const QFont large = www::DesignFont(QStringLiteral("Arial"), 64);
    const QFont small = www::DesignFont(QStringLiteral("MS Sans Serif"), 13);
    const QColor navy(0x00, 0x00, 0x80);
    const QColor gray(0x80, 0x80, 0x80);
    makeLabel(Panel1, "Label3", {8, 1}, QStringLiteral("WWW-Server"), large, navy);
    laIP = makeLabel(Panel1, "laIP", {48, 81}, QStringLiteral("laIP"), large, gray);
    laDomain = makeLabel(Panel1, "laDomain", {48, 153}, QStringLiteral("laDomain"), large, gray);
    makeLabel(Panel3, "Label1", {16, 8}, QStringLiteral("Anfrage von:"), small, Qt::black);
    laClient = makeLabel(Panel3, "laClient", {48, 24}, QString(), large, Qt::black);
    makeLabel(Panel3, "Label2", {16, 104}, QStringLiteral("nach"), small, Qt::black);
    laRequest = makeLabel(Panel3, "laRequest", {48, 120}, QString(), large, Qt::black);
    laResponse = makeLabel(Panel3, "laResponse", {48, 200}, QString(), large, Qt::black);

    SpeedButton1 = new QToolButton(Panel3);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(760, 248, 23, 22);
    SpeedButton1->setIcon(www::ExitGlyphIcon());
    SpeedButton1->setIconSize(QSize(16, 16));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setToolTip(QStringLiteral("Grossanzeige schließen"));
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { www::RunHandler(this, [this] { SpeedButton1Click(); }); });

    // Start from what the core shows now, then follow it.
    setLabelText(laClient, display.clientLabel());
    setLabelText(laRequest, display.requestLabel());
    setLabelText(laResponse, display.responseLabel());
    setPanelColour(display.panelColour());
    connect(&display, &www::DisplayState::clientLabelChanged, this,
            [this](const QByteArray &text) { setLabelText(laClient, text); });
    connect(&display, &www::DisplayState::requestLabelChanged, this,
            [this](const QByteArray &text) { setLabelText(laRequest, text); });
    connect(&display, &www::DisplayState::responseLabelChanged, this,
            [this](const QByteArray &text) { setLabelText(laResponse, text); });
    connect(&display, &www::DisplayState::panelColourChanged, this,
            [this](quint32 rgb) { setPanelColour(rgb); });
}

void Twwwgross::setLabelText(QLabel *label, const QByteArray &text)
{
    // Labels size themselves to their text; a long one runs off the panel's edge.
    label->setText(www::fromCp1252(text));
    label->adjustSize();
}

void Twwwgross::setAddressText(const QByteArray &text)
{
    setLabelText(laIP, text);
}
void Twwwgross::setDomainText(const QByteArray &text)
{
    setLabelText(laDomain, text);
}

void Twwwgross::setPanelColour(quint32 rgb)
{
    const QColor colour = colourOf(rgb);
    for (QFrame *panel : {Panel1, Panel3}) {
        QPalette pal = panel->palette();
        pal.setColor(QPalette::Window, colour);
        panel->setPalette(pal);
    }
}

void Twwwgross::showEvent(QShowEvent *event)
{
    // Centred on the desktop the first time, afterwards where the user left it.
    if (!m_placed) {
        m_placed = true;
        www::CentreOnScreen(this);
    }
    QWidget::showEvent(event);
}

void Twwwgross::showInFront()
{
    show();
    raise();
    activateWindow();
}

bool Twwwgross::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && m_form2)
        m_form2->noteActiveForm(this);
    return QWidget::event(event);
}

void Twwwgross::SpeedButton1Click()
{
    const bool wasActive = m_form2 && m_form2->activeForm() == this;
    hide();
    if (m_form2) {
        // Hiding the active large display hands the focus to the main window, and that
        // runs FormActivate now, before the box is unchecked: with the large display off
        // at start it unchecks the box itself, and the step below then runs nothing.
        // Done here rather than left to the window system, which reports the activation
        // late or (without a window manager) not at all.
        if (wasActive)
            m_form2->focusPassedFromLargeDisplay();
        m_form2->setLargeDisplayChecked(false);
        m_form2->show();
        m_form2->raise();
        m_form2->activateWindow();
    }
}
