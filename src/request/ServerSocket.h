// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace www {

class ServerSocket;

// One accepted TCP connection. Lives until its disconnect has been handled and no
// handler holds it any more, or until the server socket is closed; a handler may keep
// using it after its disconnect has been handled (sending then does nothing).
class ClientSocket : public QObject
{
    Q_OBJECT

public:
    ~ClientSocket() override;

    // All bytes that have arrived and not been read yet, as one text; can be empty.
    QByteArray ReceiveText();
    // Queues all bytes after those queued before. Does nothing once the connection is
    // closed. The bytes go out when the handler that sent them returns, so a frame sent
    // in several parts leaves in one piece.
    void SendText(const QByteArray &text);
    // Dotted IPv4 address of the other end; empty once the connection is closed.
    QByteArray RemoteAddress() const;

    bool isOpen() const { return m_state == State::Open; }
    // Reset or failed and released: nothing sent on it can arrive (a half close is not).
    bool isClosed() const { return m_state == State::Closed; }
    qint64 bytesToWrite() const { return m_out.size() - m_outOffset; }

private:
    friend class ServerSocket;
    enum class State { Open, Lingering, Closed };

    ClientSocket(ServerSocket *server, int fd, const QByteArray &remoteAddress);
    void onReadable();
    void onWritable();
    bool flush(); // false after a failed send (the error is pending)
    void updateNotifiers();
    void closeFd();

    ServerSocket *m_server;
    int m_fd;
    QByteArray m_remoteAddress;
    State m_state = State::Open;
    QByteArray m_in;  // read by the layer, not yet taken by ReceiveText
    QByteArray m_out; // queued, not yet sent
    qsizetype m_outOffset = 0;
    int m_holds = 0; // handlers running with this connection
    bool m_readPaused = false;
    bool m_disconnectHandled = false;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
};

// The operations that failed, as handed to the error handler.
enum ErrorEvent { eeGeneral, eeSend, eeReceive, eeConnect, eeDisconnect, eeAccept };

// The four connection events. Called one at a time on the thread that runs the event
// loop; a handler may run the event loop itself, which can deliver further events,
// also for the same connection.
class ServerSocketHandlers
{
public:
    virtual ~ServerSocketHandlers() = default;
    virtual void ServerSocket1Accept(ServerSocket *Sender, ClientSocket *Socket) = 0;
    virtual void ServerSocket1ClientRead(ServerSocket *Sender, ClientSocket *Socket) = 0;
    virtual void ServerSocket1ClientDisconnect(ServerSocket *Sender, ClientSocket *Socket) = 0;
    virtual void ServerSocket1ClientError(ServerSocket *Sender, ClientSocket *Socket,
                                          ErrorEvent event, int &ErrorCode) = 0;
    // A socket error that the error handler left unhandled (ErrorCode not 0).
    virtual void ServerSocketException(const QString &message) = 0;
};

// A non-blocking TCP listener on every local IPv4 address, one ClientSocket per
// connection, with the events of ServerSocketHandlers delivered through the event loop.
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
    // Read handlers that may run nested inside each other; further read events wait
    // until one of them has returned (keeps the stack bounded under heavy load).
    static constexpr int kMaxNestedReads = 64;
    // How long accepting pauses when the process is out of file descriptors.
    static constexpr int kAcceptRetryMs = 100;

private:
    friend class ClientSocket;
    void onAcceptable();
    void deliverRead(ClientSocket *socket);
    void deliverDisconnect(ClientSocket *socket);
    void deliverError(ClientSocket *socket, ErrorEvent event, int code);
    void release(ClientSocket *socket);
    void resumeDeferredReads();
    char *readBuffer();

    ServerSocketHandlers *m_handlers;
    qint32 m_port = 5080;
    int m_listenFd = -1;
    QSocketNotifier *m_acceptNotifier = nullptr;
    QList<ClientSocket *> m_connections;
    QList<ClientSocket *> m_deferredReads;
    int m_readDepth = 0;
    std::unique_ptr<char[]> m_readBuffer; // what recv() fills, before it joins a connection's text
};

} // namespace www
