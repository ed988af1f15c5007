// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QToolButton;

namespace www {
class DisplayState;
}

class TForm2;

// The large display "wwwgross" for the projector: the server's address and name above a
// black stripe, and below it the client, its request and the outcome, all in 64-pixel
// letters, yellow while a client is connected and green otherwise. It mirrors the core's
// DisplayState; what it shows is never decided here.
class Twwwgross : public QWidget
{
    Q_OBJECT

public:
    Twwwgross(TForm2 *form2, www::DisplayState &display, QWidget *parent = nullptr);

    void setAddressText(const QByteArray &text); // laIP
    void setDomainText(const QByteArray &text);  // laDomain
    // Shows the window and brings it to the front, centred on the desktop the first time.
    void showInFront();

    void SpeedButton1Click();

    QLabel *laIP = nullptr;
    QLabel *laDomain = nullptr;
    QLabel *laClient = nullptr;
    QLabel *laRequest = nullptr;
    QLabel *laResponse = nullptr;
    QFrame *Panel1 = nullptr;
    QFrame *Panel2 = nullptr;
    QFrame *Panel3 = nullptr;
    QToolButton *SpeedButton1 = nullptr;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setPanelColour(quint32 rgb);
    static void setLabelText(QLabel *label, const QByteArray &text);

    QPointer<TForm2> m_form2;
    bool m_placed = false;
};
