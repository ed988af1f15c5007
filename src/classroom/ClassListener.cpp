// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "classroom/ClassListener.h"

#include "classroom/Announcement.h"
#include "classroom/ClassView.h"

#include <QNetworkDatagram>

#include <algorithm>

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
        // A datagram is taken whole (at most what UDP carries) and cut here: with a buffer
        // that is too short, Wine hands over no bytes at all, where Windows and Linux give
        // the beginning. One byte beyond the bound tells the view it was too long.
        const qint64 waiting = m_socket.pendingDatagramSize();
        const QNetworkDatagram datagram = m_socket.receiveDatagram(
            std::clamp<qint64>(waiting, Announcement::MaxDatagramSize + 1, 65536));
        if (!datagram.isValid())
            continue;
        const QByteArray bytes = datagram.data().left(Announcement::MaxDatagramSize + 1);
        const QHostAddress source = datagram.senderAddress();
        const quint16 sourcePort = quint16(datagram.senderPort());
        if (m_view)
            m_view->receiveDatagram(bytes, source, sourcePort);
        Q_EMIT datagramReceived(bytes, source, sourcePort);
    }
}

} // namespace www
