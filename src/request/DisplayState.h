// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QObject>

namespace www {

// What the request service shows: status bar panel 1, the large display's lower labels
// and the colour of its two outer panels. The windows only mirror this state; the
// headless server prints it. Texts are 8-bit bytes.
class DisplayState : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 clLime = 0x00FF00;   // idle
    static constexpr quint32 clYellow = 0xFFFF00; // a client is connected

    explicit DisplayState(QObject *parent = nullptr);

    QByteArray statusText() const { return m_statusText; }
    QByteArray clientLabel() const { return m_client; }
    QByteArray requestLabel() const { return m_request; }
    QByteArray responseLabel() const { return m_response; }
    quint32 panelColour() const { return m_colour; }

    void setStatusText(const QByteArray &text);
    void setClientLabel(const QByteArray &text);
    void setRequestLabel(const QByteArray &text);
    void setResponseLabel(const QByteArray &text);
    void setPanelColour(quint32 rgb);
    void beep();

Q_SIGNALS:
    void statusTextChanged(const QByteArray &text);
    void clientLabelChanged(const QByteArray &text);
    void requestLabelChanged(const QByteArray &text);
    void responseLabelChanged(const QByteArray &text);
    void panelColourChanged(quint32 rgb);
    void beeped();

private:
    QByteArray m_statusText;
    QByteArray m_client = ".";
    QByteArray m_request = ".";
    QByteArray m_response = ".";
    quint32 m_colour = clLime;
};

} // namespace www
