// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "protocol/Wire.h"

#include <QByteArray>
#include <QObject>

#include <optional>

namespace www {

// One client's visit as the projector shows it: the client, what it asked for last and
// how that was answered. Texts are 8-bit bytes.
struct DisplayVisit
{
    QByteArray client;
    QByteArray request;
    QByteArray outcome;
    // The client has disconnected: this is the last visit, kept until the next client is
    // accepted.
    bool ended = false;

    friend bool operator==(const DisplayVisit &, const DisplayVisit &) = default;
};

// What the request service shows: status bar panel 1, the large display's lower labels
// and the colour of its two outer panels, and the last visit for the projector. The
// windows only mirror this state; the headless server prints it.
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
    // The visit of the most recently accepted client. It follows the labels, except that a
    // disconnection only marks it ended instead of emptying it, so that a class still sees
    // how a visit ended; the next accept starts a new one. Before the first client it
    // holds the labels' "." texts.
    DisplayVisit lastVisit() const { return m_visit; }
    // How the last visit's last request was answered, when the request service said so;
    // nothing before its first answer. The projector colours the outcome by it.
    std::optional<AnswerKind> lastAnswer() const { return m_lastAnswer; }

    // The connection events, as the request service reports them. Each writes the labels
    // and the colour it changes, and the last visit.
    // A client was accepted: its address, yellow, and a new visit without a request.
    void showAccepted(const QByteArray &client);
    // A request message was handled: its target.
    void showRequest(const QByteArray &target);
    // The answer was sent: "fertig" or "not found", and which frame it was.
    void showOutcome(const QByteArray &outcome, std::optional<AnswerKind> answer = std::nullopt);
    // A client disconnected: the labels emptied, green, and the visit marked ended.
    void showDisconnected();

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
    // The last visit or its answer's kind changed.
    void lastVisitChanged(const www::DisplayVisit &visit);
    void beeped();

private:
    void setVisit(const DisplayVisit &visit);

    QByteArray m_statusText;
    QByteArray m_client = ".";
    QByteArray m_request = ".";
    QByteArray m_response = ".";
    quint32 m_colour = clLime;
    DisplayVisit m_visit {".", ".", ".", false};
    std::optional<AnswerKind> m_lastAnswer;
};

} // namespace www
