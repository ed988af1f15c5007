// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUdpSocket>

namespace www {

class ClassView;

// Listens on the class port for announcements (Announcer) and hands every datagram with
// its UDP source to a ClassView, and to whoever connects to datagramReceived().
//
// The socket is bound with address sharing, so that the teacher's window and a browser
// on the same machine both hear the class; broadcasts reach every such socket. Bind to
// 0.0.0.0 (the default): a socket bound to one address does not get broadcasts.
// Datagrams longer than Announcement::MaxDatagramSize are read no further than one byte
// beyond it, which is enough for ClassView to drop them.
class ClassListener : public QObject
{
    Q_OBJECT

public:
    // At most this many datagrams are read per wake-up, so that a flood leaves the
    // event loop time for everything else.
    static constexpr int MaxDatagramsPerRound = 256;

    explicit ClassListener(QObject *parent = nullptr);

    // view may be null; it is not owned and may go before the listener.
    void setView(ClassView *view);

    // Returns false with the system's text in *error when the port cannot be bound.
    bool listen(quint16 port, QString *error,
                const QHostAddress &address = QHostAddress(QHostAddress::AnyIPv4));
    void close();
    bool isListening() const;
    quint16 port() const;

Q_SIGNALS:
    void datagramReceived(const QByteArray &datagram, const QHostAddress &source,
                          quint16 sourcePort);

private:
    void readDatagrams();

    QUdpSocket m_socket;
    QPointer<ClassView> m_view;
};

} // namespace www
