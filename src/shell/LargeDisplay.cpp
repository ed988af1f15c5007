// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "shell/LargeDisplay.h"

#include "request/DisplayState.h"
#include "shell/ExitGlyph.h"
#include "shell/FormParts.h"
#include "text/Cp1252.h"

#include "protocol/Wire.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <optional>

namespace www {

namespace {

// The window's size as designed; projector mode scales from it.
constexpr int kDesignWidth = 795;
constexpr int kDesignHeight = 523;
constexpr int kTopHeight = 233;
constexpr int kStripeHeight = 8;
// The large letters and the captions, in pixels, and the height of a row of large letters.
constexpr int kLargePixels = 64;
constexpr int kSmallPixels = 13;
// The captions in projector mode: a share of the screen's height, large enough to be read
// from the back of a room (43 pixels at 1920 x 1080, 31 at 1024 x 768).
constexpr double kCaptionShare = 0.04;
constexpr int kRowHeight = 72;
// Below this a shrunk text is no longer worth showing larger than it is.
constexpr int kSmallestFitPixels = 8;

const QString kPreferenceKey = QStringLiteral("LargeDisplay/projector");

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kGray(0x80, 0x80, 0x80);

// How the projector shows an outcome: a strip in a colour of its own behind the outcome's
// row (the colours the teacher's view gives the outcomes, dark enough for white letters),
// and a line in German beside the server's own word.
struct OutcomeLook
{
    QColor strip;
    QString note;
};

OutcomeLook outcomeLook(AnswerKind answer)
{
    switch (answer) {
    case AnswerKind::Page:
        return {QColor(0x00, 0x88, 0x7A), QStringLiteral("Seite geschickt")};
    case AnswerKind::NotFound:
        return {QColor(0xD3, 0x5F, 0x00), QStringLiteral("Seite nicht gefunden")};
    case AnswerKind::Error:
        return {QColor(0xC2, 0x18, 0x7A), QStringLiteral("Fehler: Anfrage ohne Ziel")};
    }
    return {};
}

QFont largeFont(int pixels)
{
    return DesignFont(QStringLiteral("Arial"), pixels);
}

QFont smallFont(int pixels)
{
    return DesignFont(QStringLiteral("MS Sans Serif"), pixels);
}

// A raised panel filled with colour.
QFrame *makePanel(QWidget *parent, const char *name, const QColor &colour)
{
    QFrame *panel = MakePanel(parent, name, QRect());
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, colour);
    panel->setPalette(pal);
    return panel;
}

void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

// Places a label at pos with font and its colour, sized to its text.
void placeLabel(QLabel *label, QPoint pos, const QFont &font, const QColor &colour)
{
    label->setFont(font);
    setTextColour(label, colour);
    label->move(pos);
    label->adjustSize();
}

// Gives label the largest font of its family up to pixels at which its text is at most
// width wide, and centres it in a row of rowHeight below top.
void fitLabel(QLabel *label, int left, int top, int rowHeight, int pixels, int width)
{
    QFont font = label->font();
    font.setPixelSize(pixels);
    label->setFont(font);
    label->adjustSize();
    while (label->width() > width && pixels > kSmallestFitPixels) {
        // Straight to the size the ratio suggests, then a pixel at a time, as the width
        // does not follow the size exactly (hinting, kerning).
        const int guess = int(pixels * qint64(width) / label->width());
        pixels = std::max(kSmallestFitPixels, std::min(pixels - 1, guess));
        font.setPixelSize(pixels);
        label->setFont(font);
        label->adjustSize();
    }
    label->move(left, top + std::max(0, (rowHeight - label->height()) / 2));
}

QColor colourOf(quint32 rgb)
{
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    return MakeLabel(parent, name, QPoint(), text);
}

} // namespace

LargeDisplay::LargeDisplay(DisplayState &display, const QString &preferencesFile, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_display(display)
{
    setObjectName(QStringLiteral("largeDisplay"));
    setWindowTitle(QStringLiteral("WWW-Server"));
    if (preferencesFile.isEmpty())
        m_preferences =
            std::make_unique<QSettings>(QStringLiteral("www-server"), QStringLiteral("www-server"));
    else
        m_preferences = std::make_unique<QSettings>(preferencesFile, QSettings::IniFormat);

    const QColor lime = colourOf(DisplayState::clLime);
    m_topPanel = makePanel(this, "topPanel", lime);
    m_stripe = makePanel(this, "stripe", Qt::black);
    m_bottomPanel = makePanel(this, "bottomPanel", lime);
    // Made before the labels, so that it lies behind them; projector mode only.
    m_outcomeStrip = new QFrame(m_bottomPanel);
    m_outcomeStrip->setObjectName(QStringLiteral("outcomeStrip"));
    m_outcomeStrip->setAutoFillBackground(true);
    m_outcomeStrip->hide();

    m_title = makeLabel(m_topPanel, "title", QStringLiteral("WWW-Server"));
    // The design texts are never seen: the switch sets both before the window shows.
    m_address = makeLabel(m_topPanel, "addressLabel", QStringLiteral("laIP"));
    m_domain = makeLabel(m_topPanel, "domainLabel", QStringLiteral("laDomain"));
    m_clientCaption = makeLabel(m_bottomPanel, "clientCaption", QString());
    m_client = makeLabel(m_bottomPanel, "clientLabel", QString());
    m_requestCaption = makeLabel(m_bottomPanel, "requestCaption", QStringLiteral("nach"));
    m_request = makeLabel(m_bottomPanel, "requestLabel", QString());
    m_response = makeLabel(m_bottomPanel, "responseLabel", QString());
    m_outcomeNote = makeLabel(m_bottomPanel, "outcomeNote", QString());
    m_outcomeNote->hide();

    m_close = new QToolButton(m_bottomPanel);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setIcon(ExitGlyphIcon());
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setToolTip(QStringLiteral("Grossanzeige schließen"));
    connect(m_close, &QToolButton::clicked, this, &LargeDisplay::closeClicked);

    // Start from what the core shows now, then follow it.
    m_projector = m_preferences->value(kPreferenceKey, false).toBool();
    applyMode();
    setPanelColour(display.panelColour());
    connect(&display, &DisplayState::clientLabelChanged, this, [this] { showLowerTexts(); });
    connect(&display, &DisplayState::requestLabelChanged, this, [this] { showLowerTexts(); });
    connect(&display, &DisplayState::responseLabelChanged, this, [this] { showLowerTexts(); });
    connect(&display, &DisplayState::lastVisitChanged, this, [this] { showLowerTexts(); });
    connect(&display, &DisplayState::panelColourChanged, this,
            [this](quint32 rgb) { setPanelColour(rgb); });
}

LargeDisplay::~LargeDisplay() = default;

void LargeDisplay::layOutDesign()
{
    m_topPanel->setGeometry(0, 0, kDesignWidth, kTopHeight);
    m_stripe->setGeometry(0, kTopHeight, kDesignWidth, kStripeHeight);
    m_bottomPanel->setGeometry(0, kTopHeight + kStripeHeight, kDesignWidth,
                               kDesignHeight - kTopHeight - kStripeHeight);

    // "Arial" at 64 pixels for what the class reads from afar, "MS Sans Serif" at 13 for
    // the captions.
    const QFont large = largeFont(kLargePixels);
    const QFont small = smallFont(kSmallPixels);
    m_clientCaption->setText(QStringLiteral("Anfrage von:"));
    placeLabel(m_title, {8, 1}, large, kNavy);
    placeLabel(m_address, {48, 81}, large, kGray);
    placeLabel(m_domain, {48, 153}, large, kGray);
    placeLabel(m_clientCaption, {16, 8}, small, Qt::black);
    placeLabel(m_client, {48, 24}, large, Qt::black);
    placeLabel(m_requestCaption, {16, 104}, small, Qt::black);
    placeLabel(m_request, {48, 120}, large, Qt::black);
    placeLabel(m_response, {48, 200}, large, Qt::black);
    m_outcomeStrip->hide();
    m_outcomeNote->hide();

    m_close->setGeometry(760, 248, 23, 22);
    m_close->setIconSize(QSize(16, 16));
}

void LargeDisplay::layOutProjector(const QSize &size)
{
    m_projectorSize = size;
    // The panels fill the screen in both directions, so that the colour the class reads
    // the state by covers all of it. The letters grow by the smaller factor and keep their
    // shape; rows spread with the height, and on a wide screen the texts get the extra
    // width.
    const double sx = double(size.width()) / kDesignWidth;
    const double sy = double(size.height()) / kDesignHeight;
    const double s = std::min(sx, sy);
    auto scaled = [](double value, double factor) { return int(std::lround(value * factor)); };

    const int width = size.width();
    const int topHeight = scaled(kTopHeight, sy);
    const int stripeHeight = std::max(1, scaled(kStripeHeight, sy));
    m_topPanel->setGeometry(0, 0, width, topHeight);
    m_stripe->setGeometry(0, topHeight, width, stripeHeight);
    const int bottomTop = topHeight + stripeHeight;
    const int bottomHeight = std::max(0, size.height() - bottomTop);
    m_bottomPanel->setGeometry(0, bottomTop, width, bottomHeight);

    const int large = std::max(1, scaled(kLargePixels, s));
    const int row = scaled(kRowHeight, s);
    const int margin = scaled(16, s);
    // Dark letters on yellow and green: grey does not carry to the back of a room.
    m_title->setFont(largeFont(large));
    m_address->setFont(largeFont(large));
    m_domain->setFont(largeFont(large));
    m_client->setFont(largeFont(large));
    m_request->setFont(largeFont(large));
    m_response->setFont(largeFont(large));
    setTextColour(m_title, kNavy);
    setTextColour(m_address, Qt::black);
    setTextColour(m_domain, Qt::black);
    struct Row
    {
        QLabel *label;
        QPoint design;
    };
    for (const Row &r :
         {Row {m_title, {8, 1}}, Row {m_address, {48, 81}}, Row {m_domain, {48, 153}}}) {
        const int left = scaled(r.design.x(), s);
        fitLabel(r.label, left, scaled(r.design.y(), sy), row, large, width - left - margin);
    }

    // Below: each caption above its row, in letters read from the back of the room, and
    // the rows as large as above where there is room for both. The captions say whether
    // the rows show a visit that has ended, in bold letters then.
    const DisplayVisit visit = m_display.lastVisit();
    QFont caption = smallFont(std::max(1, int(std::lround(size.height() * kCaptionShare))));
    const int captionLine = QFontMetrics(caption).height();
    const int fewest = std::max(1, scaled(4, sy));
    const int lowerRow =
        std::max(1, std::min(row, (bottomHeight - 2 * captionLine - 4 * fewest) / 3));
    // What is left spreads between the rows.
    const int gap = std::max(fewest, (bottomHeight - 2 * captionLine - 3 * lowerRow) / 4);
    const int lowerLarge = std::max(1, std::min(large, lowerRow * kLargePixels / kRowHeight));
    const int left = scaled(48, s);
    const int captionLeft = scaled(16, s);
    int y = gap;
    m_clientCaption->setText(visit.ended ? QStringLiteral("Letzte Anfrage von:")
                                         : QStringLiteral("Anfrage von:"));
    QFont clientCaption = caption;
    clientCaption.setBold(visit.ended);
    placeLabel(m_clientCaption, {captionLeft, y}, clientCaption, Qt::black);
    y += std::max(captionLine, m_clientCaption->height());
    fitLabel(m_client, left, y, lowerRow, lowerLarge, width - left - margin);
    y += lowerRow + gap;
    placeLabel(m_requestCaption, {captionLeft, y}, caption, Qt::black);
    y += std::max(captionLine, m_requestCaption->height());
    fitLabel(m_request, left, y, lowerRow, lowerLarge, width - left - margin);
    y += lowerRow + gap;

    // The outcome: on a strip of its colour, with its German line beside it.
    const std::optional<AnswerKind> answer =
        visit.outcome.isEmpty() ? std::nullopt : m_display.lastAnswer();
    m_outcomeStrip->setVisible(answer.has_value());
    m_outcomeNote->setVisible(answer.has_value());
    setTextColour(m_response, answer ? QColor(Qt::white) : QColor(Qt::black));
    if (!answer) {
        fitLabel(m_response, left, y, lowerRow, lowerLarge, width - left - margin);
    } else {
        const OutcomeLook look = outcomeLook(*answer);
        m_outcomeStrip->setGeometry(0, y, width, lowerRow);
        QPalette pal = m_outcomeStrip->palette();
        pal.setColor(QPalette::Window, look.strip);
        m_outcomeStrip->setPalette(pal);
        fitLabel(m_response, left, y, lowerRow, lowerLarge, width - left - margin);
        m_outcomeNote->setText(look.note);
        QFont note = largeFont(std::max(1, lowerLarge / 2));
        note.setBold(true);
        m_outcomeNote->setFont(note);
        setTextColour(m_outcomeNote, Qt::white);
        const int noteLeft = m_response->geometry().right() + 1 + caption.pixelSize();
        fitLabel(m_outcomeNote, noteLeft, y, lowerRow, note.pixelSize(),
                 std::max(1, width - noteLeft - margin));
    }

    // In the bottom right corner, as far from the edges as designed.
    const QSize button(scaled(23, s), scaled(22, s));
    m_close->setGeometry(width - scaled(12, s) - button.width(),
                         bottomHeight - scaled(12, s) - button.height(), button.width(),
                         button.height());
    m_close->setIconSize(QSize(scaled(16, s), scaled(16, s)));
}

void LargeDisplay::applyMode()
{
    if (m_projector) {
        if (m_placed) {
            m_normalPos = pos();
            m_hasNormalPos = true;
        }
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // The full-screen state is carried out by the window manager; the geometry makes it
        // fill the screen without one too (a bare X server, a kiosk session). A hidden
        // window takes both when it is shown.
        if (const QScreen *on = screen())
            setGeometry(on->geometry());
        setWindowState(windowState() | Qt::WindowFullScreen);
    } else {
        setWindowState(windowState() & ~Qt::WindowFullScreen);
        setFixedSize(kDesignWidth, kDesignHeight);
        layOutDesign();
        if (m_hasNormalPos)
            move(m_normalPos);
        else if (isVisible()) {
            m_placed = true;
            CentreOnScreen(this);
        }
    }
    showLowerTexts();
}

void LargeDisplay::setProjectorMode(bool on)
{
    if (on == m_projector)
        return;
    m_projector = on;
    m_preferences->setValue(kPreferenceKey, on);
    m_preferences->sync();
    applyMode();
}

void LargeDisplay::showLowerTexts()
{
    if (!m_projector) {
        setLabelText(m_client, m_display.clientLabel());
        setLabelText(m_request, m_display.requestLabel());
        setLabelText(m_response, m_display.responseLabel());
        return;
    }
    // The last visit stays after the client has gone; the caption says it is the last.
    const DisplayVisit visit = m_display.lastVisit();
    m_client->setText(fromCp1252(visit.client));
    m_request->setText(fromCp1252(visit.request));
    m_response->setText(fromCp1252(visit.outcome));
    layOutProjector(m_projectorSize.isValid() ? m_projectorSize : size());
}

void LargeDisplay::setLabelText(QLabel *label, const QByteArray &text)
{
    label->setText(fromCp1252(text));
    if (m_projector) {
        layOutProjector(m_projectorSize.isValid() ? m_projectorSize : size());
        return;
    }
    // Labels size themselves to their text; a long one runs off the panel's edge.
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
    // Centred on the desktop the first time, afterwards where the user left it. Full
    // screen, it stays on the screen it is on.
    if (!m_placed && !m_projector) {
        m_placed = true;
        CentreOnScreen(this);
    }
    QWidget::showEvent(event);
}

void LargeDisplay::resizeEvent(QResizeEvent *event)
{
    if (m_projector)
        layOutProjector(event->size());
    QWidget::resizeEvent(event);
}

void LargeDisplay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F11 && event->modifiers() == Qt::NoModifier) {
        setProjectorMode(!m_projector);
        return;
    }
    if (event->key() == Qt::Key_Escape && m_projector) {
        setProjectorMode(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

void LargeDisplay::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The labels and panels pass their double clicks on to here.
    if (event->button() == Qt::LeftButton) {
        setProjectorMode(!m_projector);
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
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
