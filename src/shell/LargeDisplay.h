// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QWidget>

class QFrame;
class QLabel;
class QToolButton;

namespace www {

class DisplayState;

// The large display for the projector: the server's address and name above a black
// stripe, and below it the client, its request and the outcome, all in 64-pixel letters,
// yellow while a client is connected and green otherwise. It mirrors the core's
// DisplayState; what it shows is never decided here, and what happens to it is told to
// the main window through its signals.
class LargeDisplay : public QWidget
{
    Q_OBJECT

public:
    explicit LargeDisplay(DisplayState &display, QWidget *parent = nullptr);

    void setAddressText(const QByteArray &text);
    void setDomainText(const QByteArray &text);
    // Shows the window and brings it to the front, centred on the desktop the first time.
    void showInFront();

Q_SIGNALS:
    // The window became the active window.
    void activated();
    // The close button was clicked; the main window hides the display.
    void closeClicked();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setPanelColour(quint32 rgb);
    static void setLabelText(QLabel *label, const QByteArray &text);

    QLabel *m_address = nullptr;
    QLabel *m_domain = nullptr;
    QLabel *m_client = nullptr;
    QLabel *m_request = nullptr;
    QLabel *m_response = nullptr;
    QFrame *m_topPanel = nullptr;
    QFrame *m_bottomPanel = nullptr;
    bool m_placed = false;
};

} // namespace www
