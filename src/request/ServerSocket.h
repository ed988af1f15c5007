// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "request/OutputQueue.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace www {

class EpollEventDispatcher;
class ServerSocket;

// The operations that failed, as handed to the error handler.
enum class SocketOperation { Send, Receive };

// One accepted TCP connection. Lives until it is closed (once its disconnect has been
// handled and what was queued is sent, after an error the system reported by itself, or
// with the server socket) and no handler holds it any more. A handler may keep using it
// after it was closed: sending then does nothing.
class ClientSocket : public QObject
{
    Q_OBJECT

public:
    ~ClientSocket() override;

    // All bytes that have arrived and not been read yet, as one text; can be empty.
    QByteArray receiveText();
    // Queues all bytes after those queued before. Does nothing once the connection is
    // closed. The bytes go out when the handler that sent them returns, so a frame sent
    // in several parts leaves in one piece.
    void sendText(const QByteArray &text);
    // Queues what stream makes after everything queued before, in the same way; it is
    // asked for its bytes as the connection takes them, and dropped with the connection.
    void sendStream(std::unique_ptr<OutputSource> stream);
    // Dotted IPv4 address of the other end; empty once the connection is closed.
    QByteArray remoteAddress() const;

    // Open until its disconnect is raised or it is closed.
    bool isOpen() const
    {
        return m_state == State::Reading || m_state == State::Queued
               || m_state == State::ReadDeferred || m_state == State::ReportingError;
    }
    // Reset, failed or shut down: nothing sent on it can arrive (a half close is not).
    bool isClosed() const { return m_state == State::Closed; }
    // Asks the kernel (a system call) whether the other end has reset the connection,
    // before this layer has read that; true also once closed. A half close is no reset.
    bool peerReset() const;
    // Bytes queued and not sent yet, what streams still have to send included.
    qint64 bytesToWrite() const { return m_out.size(); }

private:
    // The server creates connections and calls the transitions marked "server" below;
    // it reads and writes none of the fields.
    friend class ServerSocket;

    // Where the connection is in its life. Each transition is one method below, and
    // close() is the only way into Closed.
    enum class State {
        Reading,        // open: arriving bytes are taken in and queued
        Queued,         // open: what arrived (bytes, an end) waits on the server for its turn
        ReadDeferred,   // open, but read handlers are nested too deep: waits on the server
        ReportingError, // open, but the error handler runs: no event is raised meanwhile
        Draining,       // the disconnect is raised: what is queued goes out, then closed
        Closed,         // descriptor closed, queue dropped: released once no handler holds it
    };
    // An end of the client's stream that waits behind its bytes, or alone.
    enum class End { None, Disconnect, Error };

    ClientSocket(ServerSocket *server, int fd, const QByteArray &remoteAddress);

    // Transitions, in the order of a connection's life.
    void raiseAccept(); // server: right after accepting; -> Queued when something is there
    void onReadable();  // Reading -> Queued, or -> ReadDeferred
    void takeIn(bool endMayFollow); // the two above: what has arrived, with its arrival time
    void raiseQueued(); // server: Queued: raises its next event, the read before the end
    void deferRead();   // Reading or Queued -> ReadDeferred
    void resumeRead();  // server: ReadDeferred -> Queued or Reading
    void raiseRead();   // stays open
    void raiseError(SocketOperation operation,
                    int code);                   // open -> ReportingError -> Draining or Closed
    void raiseDisconnect();                      // open -> Draining
    void close();                                // server and the above: any -> Closed
    void release();                              // Closed and no handler holds it: deleted later

    // What the kernel holds for this connection, with its arrival time; endMayFollow: an
    // end may wait behind the bytes (one more receive looks).
    bool takeArrived(bool endMayFollow);
    void setState(State next);
    void handlerReturned(); // sends what the handler queued, or releases once closed
    void onWritable();
    void flush(); // a failed send raises the error; a drained Draining connection is closed
    void updateNotifiers();
    void closeFd();

    ServerSocket *m_server;
    int m_fd;
    QByteArray m_remoteAddress;
    State m_state = State::Reading;
    // Handlers running with this connection. A count beside the state, because nested
    // event loops let several hold it at once in any state (a read handler and, inside
    // it, the disconnect of the same connection); it is released when the last returns.
    int m_holds = 0;
    QByteArray m_in; // read by the layer, not yet taken by receiveText
    // What waits for its turn while Queued or ReadDeferred: the read event of m_in, and
    // an end found behind those bytes (or without any), raised right after their read.
    bool m_readWaiting = false;
    End m_endWaiting = End::None;
    int m_endCode = 0;
    // When it arrived, which decides its place among the other connections' events:
    // nanoseconds of CLOCK_REALTIME (the kernel's receive time of the bytes, or when
    // the layer saw an end that came without bytes), and the order queued between equals.
    qint64 m_arrivalNs = 0;
    quint64 m_arrivalOrder = 0;
    OutputQueue m_out; // queued, not yet sent
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
};

// The four connection events. Called one at a time on the thread that runs the event
// loop; a handler may run the event loop itself, which can deliver further events,
// also for the same connection.
class ServerSocketHandlers
{
public:
    virtual ~ServerSocketHandlers() = default;
    virtual void onAccept(ClientSocket *socket) = 0;
    virtual void onRead(ClientSocket *socket) = 0;
    virtual void onDisconnect(ClientSocket *socket) = 0;
    virtual void onError(ClientSocket *socket, SocketOperation operation, int &errorCode) = 0;
    // A socket error that the error handler left unhandled (errorCode not 0).
    virtual void onSocketFailure(const QString &message) = 0;
};

// A non-blocking TCP listener on every local IPv4 address, one ClientSocket per
// connection, with the events of ServerSocketHandlers delivered through the event loop.
//
// Read, disconnect and error events of different connections come in the order their
// bytes or their end arrived, not in the order the event loop happens to look at the
// descriptors: a connection found readable takes its bytes in at once, with the time
// the kernel received them, and waits in a queue ordered by that time; the queue is
// delivered once every notifier ready in that round has been activated (a posted event
// of AfterRoundEventType(), which ProcessPendingEvents sends within its round). An end
// found right behind a connection's bytes is raised right after their read; an end
// without bytes takes its place by the time it was seen.
class ServerSocket : public QObject
{
    Q_OBJECT

public:
    explicit ServerSocket(ServerSocketHandlers *handlers, QObject *parent = nullptr);
    ~ServerSocket() override;

    void setPort(qint32 port) { m_port = port; }
    qint32 port() const { return m_port; }

    // Starts listening on every local IPv4 address at port(). On failure returns false
    // and sets *error to "Windows-Socket-Fehler: <text> (<number>), auf API '<call>'".
    bool open(QString *error);
    // Stops listening and closes every connection; runs no handler.
    void close();
    bool isActive() const { return m_listenFd >= 0; }
    // The port actually bound (useful with port 0).
    quint16 listeningPort() const;

    // Connections not yet released, and the bytes queued on them but not yet sent.
    int connectionCount() const { return int(m_connections.size()); }
    qint64 unsentBytes() const;

    // Read events of a connection pause while this many bytes wait to be sent on it, so
    // a client that never reads cannot make the server hold more.
    static constexpr qint64 kOutputHighWater = 32 * 1024 * 1024;
    // ... and while this many streams wait on it: each may hold an open file.
    static constexpr int kMaxQueuedStreams = 8;
    // Read handlers that may run nested inside each other; further read events wait
    // until one of them has returned (keeps the stack bounded under heavy load).
    static constexpr int kMaxNestedReads = 64;
    // How long accepting pauses when the process is out of file descriptors.
    static constexpr int kAcceptRetryMs = 100;

protected:
    bool event(QEvent *event) override;

private:
    // The connection raises its own events through m_handlers and asks the server for
    // what all connections share: the read nesting, the queue of events in the order
    // they arrived, the deferred reads, the scratch buffer.
    friend class ClientSocket;
    void onAcceptable();
    bool readMayNest() const { return m_readDepth < kMaxNestedReads; }
    void enterRead() { ++m_readDepth; }
    void leaveRead() { --m_readDepth; }
    void addDeferredRead(ClientSocket *socket) { m_deferredReads.append(socket); }
    void dropDeferredRead(ClientSocket *socket) { m_deferredReads.removeOne(socket); }
    void resumeDeferredReads();
    void addQueued(ClientSocket *socket);
    void dropQueued(ClientSocket *socket);
    void postDelivery();
    void deliverQueued();
    quint64 nextArrivalOrder() { return ++m_arrivalOrder; }
    bool endMayFollow() const;
    void forget(ClientSocket *socket);
    char *readBuffer();

    ServerSocketHandlers *m_handlers;
    qint32 m_port = 5080;
    int m_listenFd = -1;
    QSocketNotifier *m_acceptNotifier = nullptr;
    QList<ClientSocket *> m_connections;
    QList<ClientSocket *> m_queued;        // exactly the connections in Queued, by arrival
    QList<ClientSocket *> m_deferredReads; // exactly the connections in ReadDeferred
    quint64 m_arrivalOrder = 0;
    bool m_deliveryPosted = false;
    int m_readDepth = 0; // read handlers running, nested in each other
    // www-serverd's dispatcher, which tells what the kernel reported for a descriptor.
    const EpollEventDispatcher *m_epoll = nullptr;
    // What recv() fills, before the bytes join a connection's text.
    std::unique_ptr<char[]> m_readBuffer;
};

} // namespace www
