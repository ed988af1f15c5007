// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/DisplayState.h"

namespace www {

DisplayState::DisplayState(QObject *parent)
    : QObject(parent)
{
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
