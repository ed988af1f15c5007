// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "classroom/ClassListener.h"

#include "classroom/Announcement.h"
#include "classroom/ClassView.h"

#include <QNetworkDatagram>

namespace www {

ClassListener::ClassListener(QObject *parent)
    : QObject(parent)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &ClassListener::readDatagrams);
}

void ClassListener::setView(ClassView *view)
{
    m_view = view;
}

bool ClassListener::listen(quint16 port, QString *error, const QHostAddress &address)
{
    close();
    if (m_socket.bind(address, port,
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        return true;
    if (error)
        *error = m_socket.errorString();
    return false;
}

void ClassListener::close()
{
    m_socket.close();
}

bool ClassListener::isListening() const
{
    return m_socket.state() == QAbstractSocket::BoundState;
}

quint16 ClassListener::port() const
{
    return m_socket.localPort();
}

void ClassListener::readDatagrams()
{
    // Qt wakes us again while datagrams wait, after the other events had their turn.
    for (int i = 0; i < MaxDatagramsPerRound && m_socket.hasPendingDatagrams(); ++i) {
        const QNetworkDatagram datagram =
            m_socket.receiveDatagram(Announcement::MaxDatagramSize + 1);
        if (!datagram.isValid())
            continue;
        const QByteArray bytes = datagram.data();
        const QHostAddress source = datagram.senderAddress();
        const quint16 sourcePort = quint16(datagram.senderPort());
        if (m_view)
            m_view->receiveDatagram(bytes, source, sourcePort);
        Q_EMIT datagramReceived(bytes, source, sourcePort);
    }
}

} // namespace www
