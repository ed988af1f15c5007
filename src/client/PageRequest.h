// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "protocol/ResponseFrame.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QTcpSocket;

namespace www {

// One request of the browser: connect, send "REQUEST:" + target in one write, read until
// the bytes end with the end marker, close. Event-driven on the caller's thread; nothing
// blocks. A request ends exactly once, in finished(), whatever ends it.
class PageRequest : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Idle,       // not started
        Connecting, // waiting for the connection
        Waiting,    // request sent, nothing received yet
        Receiving,  // the first bytes have come
        Finished,   // see outcome()
    };

    enum class Outcome {
        None,         // not finished
        Complete,     // the end marker came
        Refused,      // nobody listens on that port there
        HostNotFound, // a host name that the system cannot resolve
        Unreachable,  // no route to the machine, network down
        ClosedEarly,  // the server closed the connection before the end marker
        TimedOut,     // no connection, or no complete answer, in time (see state at end)
        Stopped,      // stop() was called
        TooLarge,     // more than the limit arrived; the first part is kept
        Failed,       // any other socket error (errorText() says which)
    };

    // Times since start(), in microseconds; -1 when the moment did not come.
    struct Timings
    {
        qint64 connected = -1;
        qint64 sent = -1;
        qint64 firstByte = -1;
        qint64 end = -1;
    };

    explicit PageRequest(QObject *parent = nullptr);
    ~PageRequest() override;

    void setLimit(qsizetype bytes) { m_limit = bytes; }

    // Starts a request; a request still running is stopped first (without finished()).
    // host is a dotted address or a host name; timeoutMs covers connect and answer.
    void start(const QString &host, quint16 port, const QByteArray &target, int timeoutMs);
    // Ends a running request with Outcome::Stopped; does nothing otherwise.
    void stop();
    // Ends a running request with Outcome::Stopped without finished(): for a caller that
    // has moved on to something else.
    void abandon();

    State state() const { return m_state; }
    // The state the request was in when it finished (for a time-out: connecting or not).
    State stateAtEnd() const { return m_stateAtEnd; }
    Outcome outcome() const { return m_outcome; }
    QString errorText() const { return m_errorText; }
    QByteArray sentBytes() const { return m_sent; }
    const QByteArray &receivedBytes() const { return m_reader.bytes(); }
    qint64 receivedTotal() const { return m_reader.totalBytes(); }
    Timings timings() const { return m_timings; }
    qint64 elapsedUs() const { return m_clock.isValid() ? now() : -1; }
    bool running() const { return m_state != State::Idle && m_state != State::Finished; }

    // The received bytes taken apart (complete when the outcome is Complete).
    ResponseFrame frame() const;

Q_SIGNALS:
    void stateChanged(www::PageRequest::State state);
    void bytesArrived(qint64 total);
    void finished(www::PageRequest::Outcome outcome);

private:
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onError();
    void setState(State state);
    void finish(Outcome outcome, bool notify = true);
    void dropSocket();
    qint64 now() const { return m_clock.nsecsElapsed() / 1000; }

    QPointer<QTcpSocket> m_socket;
    QTimer m_timeout;
    QElapsedTimer m_clock;
    FrameReader m_reader;
    qsizetype m_limit = FrameReader::DefaultLimit;
    QByteArray m_sent;
    QString m_errorText;
    Timings m_timings;
    State m_state = State::Idle;
    State m_stateAtEnd = State::Idle;
    Outcome m_outcome = Outcome::None;
};

} // namespace www
