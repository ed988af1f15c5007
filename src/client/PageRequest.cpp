// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "client/PageRequest.h"

#include "protocol/Wire.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace www {

namespace {

// Qt reads whatever the kernel has into its own buffer before readyRead; bounded, a
// flooding server cannot fill memory between two of our reads.
constexpr qint64 SocketBufferBytes = 256 * 1024;

} // namespace

PageRequest::PageRequest(QObject *parent)
    : QObject(parent)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish(Outcome::TimedOut); });
}

PageRequest::~PageRequest()
{
    dropSocket();
}

void PageRequest::start(const QString &host, quint16 port, const QByteArray &target, int timeoutMs)
{
    abandon();
    dropSocket();
    m_reader = FrameReader(m_limit);
    m_sent = RequestMessage(target);
    m_errorText.clear();
    m_timings = {};
    m_outcome = Outcome::None;
    m_stateAtEnd = State::Idle;
    m_clock.start();

    auto *socket = new QTcpSocket(this);
    m_socket = socket;
    socket->setReadBufferSize(SocketBufferBytes);
    connect(socket, &QTcpSocket::connected, this, &PageRequest::onConnected);
    connect(socket, &QTcpSocket::readyRead, this, &PageRequest::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &PageRequest::onDisconnected);
    connect(socket, &QTcpSocket::errorOccurred, this, &PageRequest::onError);

    setState(State::Connecting);
    m_timeout.start(timeoutMs);
    const QHostAddress address(host);
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        socket->connectToHost(address, port);
    else
        socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
}

void PageRequest::stop()
{
    if (running())
        finish(Outcome::Stopped);
}

void PageRequest::abandon()
{
    if (running())
        finish(Outcome::Stopped, false);
}

ResponseFrame PageRequest::frame() const
{
    return ParseResponseFrame(m_reader.bytes(), m_outcome == Outcome::Complete);
}

void PageRequest::onConnected()
{
    m_timings.connected = now();
    // One write: the request message must reach the server in one piece, as the server
    // takes the bytes of one read as one message.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->write(m_sent);
    m_socket->flush();
    m_timings.sent = now();
    setState(State::Waiting);
}

void PageRequest::onReadyRead()
{
    if (!m_socket || !running())
        return;
    // Everything that has arrived is one read: the end marker counts only at its end,
    // as the protocol has it (the read buffer's size bounds what one read brings).
    const QByteArray chunk = m_socket->readAll();
    if (chunk.isEmpty())
        return;
    if (m_timings.firstByte < 0) {
        m_timings.firstByte = now();
        setState(State::Receiving);
    }
    const FrameReader::Status status = m_reader.append(chunk);
    Q_EMIT bytesArrived(m_reader.totalBytes());
    if (status == FrameReader::Status::Complete)
        finish(Outcome::Complete);
    else if (status == FrameReader::Status::Overflow)
        finish(Outcome::TooLarge);
}

void PageRequest::onDisconnected()
{
    if (!running())
        return;
    onReadyRead();
    if (running())
        finish(Outcome::ClosedEarly);
}

void PageRequest::onError()
{
    if (!m_socket || !running())
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    m_errorText = m_socket->errorString();
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        finish(Outcome::Refused);
        break;
    case QAbstractSocket::HostNotFoundError:
        finish(Outcome::HostNotFound);
        break;
    case QAbstractSocket::RemoteHostClosedError:
        onDisconnected();
        break;
    case QAbstractSocket::NetworkError:
        finish(m_state == State::Connecting ? Outcome::Unreachable : Outcome::ClosedEarly);
        break;
    case QAbstractSocket::SocketTimeoutError:
        finish(Outcome::TimedOut);
        break;
    default:
        finish(Outcome::Failed);
        break;
    }
}

void PageRequest::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void PageRequest::finish(Outcome outcome, bool notify)
{
    if (!running())
        return;
    m_timeout.stop();
    m_stateAtEnd = m_state;
    m_outcome = outcome;
    if (outcome == Outcome::Complete)
        m_timings.end = now();
    dropSocket();
    setState(State::Finished);
    if (notify)
        Q_EMIT finished(outcome);
}

void PageRequest::dropSocket()
{
    if (!m_socket)
        return;
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    // The socket may be the sender of the signal being handled: it goes once that
    // handler has returned.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

} // namespace www
