// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "protocol/Wire.h"
#include "request/ServerSocket.h"
#include "request/ServerState.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

namespace www {

class DisplayState;

// What the request handler reads from the window's controls while it runs.
class RequestInputs
{
public:
    virtual ~RequestInputs() = default;
    virtual QByteArray serverName() const = 0; // text of the server name field
    virtual bool largeDisplayOn() const = 0;   // the large display switch
    virtual int displayDelayMs() const = 0;    // the delay field; not a number reads 0
};

// Fixed inputs, for the headless server and tests.
class FixedRequestInputs : public RequestInputs
{
public:
    QByteArray name;
    bool largeDisplay = false;
    int delayMs = 0;
    QByteArray serverName() const override { return name; }
    bool largeDisplayOn() const override { return largeDisplay; }
    int displayDelayMs() const override { return delayMs; }
};

// How failures reach the user: the desktop shows message boxes, the headless server
// writes to stderr.
class ErrorReporter
{
public:
    virtual ~ErrorReporter() = default;
    // The default error report for an error that ended a handler.
    virtual void reportError(const QString &message) = 0;
    // The connection error message ("Fehler bei Verbindung zu ..."); a modal window
    // on the desktop, so the event loop keeps running until it is confirmed.
    virtual void showConnectionError(const QString &message) = 0;
};

// The connection and request handlers of the server: answers every request message on
// its own connection and writes what happens into the request log (logLine) and the
// display state.
class RequestService : public QObject, public ServerSocketHandlers
{
    Q_OBJECT

public:
    RequestService(ServerState &state, DisplayState &display, RequestInputs &inputs,
                   ErrorReporter &reporter, QObject *parent = nullptr);

    ServerSocket &socket() { return m_socket; }

    // How pending events are run (the step before the delay) and how the display delay is
    // waited: tests replace both, www-serverd flushes its output before it sleeps.
    void setProcessEvents(std::function<void()> fn) { m_processEvents = std::move(fn); }
    void setSleep(std::function<void(int)> fn) { m_sleep = std::move(fn); }

    void onAccept(ClientSocket *socket) override;
    void onRead(ClientSocket *socket) override;
    void onDisconnect(ClientSocket *socket) override;
    void onError(ClientSocket *socket, SocketOperation operation, int &errorCode) override;
    void onSocketFailure(const QString &message) override;

Q_SIGNALS:
    // A line for the request log; the view selects the newest line.
    void logLine(const QByteArray &line);
    // A request message has arrived and is shown; it is answered after the pending events
    // have run and, with the large display on, after waitMs (the delay as it stands now).
    // number counts the request messages of this run from 1; requestAnswered carries the
    // same one. A slot connected directly runs before the wait.
    void requestArrived(quint64 number, const QByteArray &client, const QByteArray &target,
                        int waitMs);
    // A request message was answered (the frame is queued on its connection, or the
    // client was gone); client is the connection's own address. Connect it queued to do
    // anything slow: the frame leaves only when the handler has returned. A request whose
    // page cannot be read gets no frame, and no requestAnswered.
    void requestAnswered(quint64 number, const QByteArray &client, const QByteArray &target,
                         www::AnswerKind answer);

private:
    void appendLog(const QByteArray &line);

    ServerState &m_state;
    DisplayState &m_display;
    RequestInputs &m_inputs;
    ErrorReporter &m_reporter;
    ServerSocket m_socket;
    std::function<void()> m_processEvents;
    std::function<void(int)> m_sleep;
    quint64 m_requestCount = 0;
};

} // namespace www
