// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/DisplayState.h"

namespace www {

DisplayState::DisplayState(QObject *parent)
    : QObject(parent)
{
}

void DisplayState::showAccepted(const QByteArray &client)
{
    // Each label and colour setter emits its own signal even when the value is unchanged, unlike
    // setVisit.
    setClientLabel(client);
    setPanelColour(clYellow);
    // The request and response labels keep their texts until the client asks; the new
    // visit starts without them.
    m_lastAnswer.reset();
    // The new visit holds empty request and outcome texts, not the "." texts of the visit before
    // the first client.
    setVisit({client, QByteArray(), QByteArray(), false});
}

void DisplayState::showRequest(const QByteArray &target)
{
    setRequestLabel(target);
    DisplayVisit visit = m_visit;
    visit.request = target;
    setVisit(visit);
}

void DisplayState::showOutcome(const QByteArray &outcome, std::optional<AnswerKind> answer)
{
    setResponseLabel(outcome);
    DisplayVisit visit = m_visit;
    visit.outcome = outcome;
    // The same outcome text for another kind of frame leaves the visit equal, and setVisit would
    // stay silent. The emit here covers that case; when the visit differs, setVisit emits once.
    const bool answerChanged = answer != m_lastAnswer;
    m_lastAnswer = answer;
    if (visit == m_visit && answerChanged)
        Q_EMIT lastVisitChanged(m_visit); // "fertig" again, for another kind of frame
    setVisit(visit);
}

void DisplayState::showDisconnected()
{
    setClientLabel(QByteArray());
    setRequestLabel(QByteArray());
    setResponseLabel(QByteArray());
    setPanelColour(clLime);
    DisplayVisit visit = m_visit;
    // Only ended changes, so the client, request and outcome stay visible while the labels are
    // emptied.
    visit.ended = true;
    setVisit(visit);
}

void DisplayState::setVisit(const DisplayVisit &visit)
{
    // This check lets showRequest and showOutcome call it freely without sending a signal for an
    // unchanged visit.
    if (visit == m_visit)
        return;
    m_visit = visit;
    Q_EMIT lastVisitChanged(m_visit);
}

void DisplayState::setStatusText(const QByteArray &text)
{
    m_statusText = text;
    Q_EMIT statusTextChanged(m_statusText);
}

void DisplayState::setClientLabel(const QByteArray &text)
{
    m_client = text;
    Q_EMIT clientLabelChanged(m_client);
}

void DisplayState::setRequestLabel(const QByteArray &text)
{
    m_request = text;
    Q_EMIT requestLabelChanged(m_request);
}

void DisplayState::setResponseLabel(const QByteArray &text)
{
    m_response = text;
    Q_EMIT responseLabelChanged(m_response);
}

void DisplayState::setPanelColour(quint32 rgb)
{
    m_colour = rgb;
    Q_EMIT panelColourChanged(m_colour);
}

void DisplayState::beep()
{
    Q_EMIT beeped();
}

} // namespace www
