// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class QFrame;
class QSettings;
class QLabel;
class QToolButton;

namespace www {

class DisplayState;

// The large display for the projector: the server's address and name above a black
// stripe, and below it the client, its request and the outcome, all in 64-pixel letters,
// yellow while a client is connected and green otherwise. It mirrors the core's
// DisplayState; what it shows is never decided here, and what happens to it is told to
// the main window through its signals.
//
// By default the window has its fixed size of 795 x 523. In projector mode (F11 or a
// double click toggle it, Esc leaves it) it fills the screen it is on: the panels span
// the whole screen, the letters grow with it and shrink where a text would not fit,
// address and name are drawn dark, and the lower part shows the core's last visit, so
// that the outcome stays on the wall after the client has gone.
class LargeDisplay : public QWidget
{
    Q_OBJECT

public:
    // preferencesFile: the INI file that remembers the projector mode; empty for the
    // user's own preferences (organisation and application "www-server").
    explicit LargeDisplay(DisplayState &display, const QString &preferencesFile = QString(),
                          QWidget *parent = nullptr);
    ~LargeDisplay() override;

    void setAddressText(const QByteArray &text);
    void setDomainText(const QByteArray &text);
    // Shows the window and brings it to the front, centred on the desktop the first time.
    void showInFront();

    bool projectorMode() const { return m_projector; }
    // Switches projector mode and remembers the choice in the preferences. Leaving it
    // gives the window back its fixed size and its place from before.
    void setProjectorMode(bool on);
    // Lays the projector picture out for a client area of size. Projector mode runs it
    // whenever the window's size changes; it is public so that a test can lay the window
    // out for a screen it does not have.
    void layOutProjector(const QSize &size);

Q_SIGNALS:
    // The window became the active window.
    void activated();
    // The close button was clicked; the main window hides the display.
    void closeClicked();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void layOutDesign();
    // Shows the live labels, or in projector mode the last visit.
    void showLowerTexts();
    void setPanelColour(quint32 rgb);
    void setLabelText(QLabel *label, const QByteArray &text);
    void applyMode();

    DisplayState &m_display;
    std::unique_ptr<QSettings> m_preferences;
    QLabel *m_title = nullptr;
    QLabel *m_address = nullptr;
    QLabel *m_domain = nullptr;
    QLabel *m_clientCaption = nullptr;
    QLabel *m_client = nullptr;
    QLabel *m_requestCaption = nullptr;
    QLabel *m_request = nullptr;
    QLabel *m_response = nullptr;
    // Projector mode: the outcome's strip and its line in German.
    QFrame *m_outcomeStrip = nullptr;
    QLabel *m_outcomeNote = nullptr;
    QFrame *m_topPanel = nullptr;
    QFrame *m_stripe = nullptr;
    QFrame *m_bottomPanel = nullptr;
    QToolButton *m_close = nullptr;
    bool m_placed = false;
    bool m_projector = false;
    // Where the window was before projector mode, to go back there.
    QPoint m_normalPos;
    bool m_hasNormalPos = false;
    QSize m_projectorSize;
};

} // namespace www
