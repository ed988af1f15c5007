// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/RequestService.h"

#include "protocol/RequestParser.h"
#include "protocol/Wire.h"
#include "request/DisplayState.h"
#include "request/PageLookup.h"
#include "request/PageStream.h"
#include "request/PendingEvents.h"
#include "text/Cp1252.h"
#include "text/Failure.h"

#include <QThread>

#include <algorithm>

namespace www {

namespace {

template <typename Fn>
void guarded(ErrorReporter &reporter, Fn &&fn)
{
    // No exception may leave an event handler: it ends in the default error report.
    try {
        fn();
    } catch (...) {
        reporter.reportError(CaughtExceptionText());
    }
}

} // namespace

RequestService::RequestService(ServerState &state, DisplayState &display, RequestInputs &inputs,
                               ErrorReporter &reporter, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_display(display)
    , m_inputs(inputs)
    , m_reporter(reporter)
    , m_socket(this)
    , m_processEvents(&ProcessPendingEvents)
    , m_sleep([](int ms) { QThread::msleep(ulong(ms)); })
{
}

void RequestService::appendLog(const QByteArray &line)
{
    Q_EMIT logLine(line);
}

void RequestService::onAccept(ClientSocket *socket)
{
    guarded(m_reporter, [&] {
        m_display.beep();
        m_state.clientAddress = socket->remoteAddress();
        m_display.setStatusText("Connected to " + m_state.clientAddress);
        m_display.showAccepted(m_state.clientAddress);
    });
}

void RequestService::onDisconnect(ClientSocket *)
{
    guarded(m_reporter, [&] {
        m_display.setStatusText(QByteArrayLiteral("Listening..."));
        m_display.showDisconnected();
    });
}

void RequestService::onError(ClientSocket *, SocketOperation, int &errorCode)
{
    guarded(m_reporter, [&] {
        m_reporter.showConnectionError(QStringLiteral("Fehler bei Verbindung zu ")
                                       + fromCp1252(m_state.clientAddress));
    });
    errorCode = 0;
}

void RequestService::onSocketFailure(const QString &message)
{
    m_reporter.reportError(message);
}

void RequestService::onRead(ClientSocket *socket)
{
    guarded(m_reporter, [&] {
        const QByteArray received = socket->receiveText();
        if (received.isEmpty())
            return; // a failed receive: nothing arrived, the error event tells the rest

        // The client that asked, whatever closes its connection meanwhile.
        const QByteArray client = socket->remoteAddress();
        const ParsedRequest request =
            ParseRequest(received, m_state.localAddress, m_inputs.serverName());
        appendLog(m_state.clientAddress + "  " + request.mappedPath);
        if (!request.isRequest)
            return;

        m_display.showRequest(request.target);
        m_display.setStatusText("Request from " + m_state.clientAddress + " for " + request.target);
        const quint64 number = ++m_requestCount;
        Q_EMIT requestArrived(number, client, request.target,
                              m_inputs.largeDisplayOn() ? std::max(0, m_inputs.displayDelayMs())
                                                        : 0);

        // Lets the new texts be painted, and lets other clients (and further requests on
        // this connection) be served before this one is held back.
        m_processEvents();

        if (m_inputs.largeDisplayOn()) {
            const int delay = m_inputs.displayDelayMs();
            if (delay > 0)
                m_sleep(delay);
        }

        // Each frame is queued whole and leaves when the handler returns.
        if (request.mappedPath.isEmpty()) {
            appendLog(QByteArrayLiteral("Error"));
            socket->sendText(ErrorFrame(m_state.localAddress, request.target));
            m_display.showOutcome(QByteArrayLiteral("fertig"), AnswerKind::Error);
            Q_EMIT requestAnswered(number, client, request.target, AnswerKind::Error);
            return;
        }

        // A client that is gone gets nothing, so its page is only opened (found, missing
        // or unreadable still decide the log and the display) and not read. The socket
        // layer knows of a reset once it has read it; in a burst of resets it mostly has
        // not yet, so before a page large enough to be streamed the kernel is asked. A
        // half-closed client still reads, and gets its frame.
        OpenedPage page;
        QString error;
        switch (OpenPage(m_state.webRoot, request.mappedPath, &page, &error)) {
        case PageRead::Failed:
            // Nothing is sent: the client gets no frame for a page it may not read.
            m_reporter.reportError(error);
            return;
        case PageRead::Read: {
            const bool gone =
                socket->isClosed() || (page.size() > kStreamedPageFrom && socket->peerReset());
            if (!gone
                && !SendPageFrame(*socket, FrameHeader(m_state.localAddress), std::move(page),
                                  &error)) {
                m_reporter.reportError(error);
                return;
            }
            m_display.showOutcome(QByteArrayLiteral("fertig"), AnswerKind::Page);
            Q_EMIT requestAnswered(number, client, request.target, AnswerKind::Page);
            return;
        }
        case PageRead::Missing:
            break;
        }

        appendLog(QByteArrayLiteral("not found"));
        socket->sendText(NotFoundFrame(m_state.localAddress, request.mappedPath));
        m_display.showOutcome(QByteArrayLiteral("not found"), AnswerKind::NotFound);
        Q_EMIT requestAnswered(number, client, request.target, AnswerKind::NotFound);
    });
}

} // namespace www
