// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/ServerSocket.h"

#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace www {

namespace {

// Bytes taken from the kernel per recv(); a longer text is read on until the queue is empty.
constexpr qsizetype kReadChunk = 64 * 1024;
constexpr qsizetype kMaxReadPerEvent = 4 * 1024 * 1024;

QString socketErrorText(int code, const char *call)
{
    return QStringLiteral("Windows-Socket-Fehler: %1 (%2), auf API '%3'")
        .arg(QString::fromLocal8Bit(std::strerror(code)))
        .arg(code)
        .arg(QLatin1String(call));
}

// Holds a connection for the duration of a handler, so that it outlives its own
// disconnect when that is handled in a nested event loop.
class Hold
{
public:
    explicit Hold(int &count)
        : m_count(count)
    {
        ++m_count;
    }
    ~Hold() { --m_count; }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

private:
    int &m_count;
};

} // namespace

// ---------------------------------------------------------------------------
// ClientSocket

ClientSocket::ClientSocket(ServerSocket *server, int fd, const QByteArray &remoteAddress)
    : QObject(server)
    , m_server(server)
    , m_fd(fd)
    , m_remoteAddress(remoteAddress)
{
    m_readNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    m_writeNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &ClientSocket::onReadable);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &ClientSocket::onWritable);
}

ClientSocket::~ClientSocket()
{
    closeFd();
}

QByteArray ClientSocket::ReceiveText()
{
    // The layer has already taken every waiting byte out of the kernel when it raised
    // the read event (onReadable), so this is all that has arrived and not been read.
    QByteArray text;
    text.swap(m_in);
    return text;
}

void ClientSocket::SendText(const QByteArray &text)
{
    if (m_state == State::Closed || text.isEmpty())
        return;
    if (m_outOffset == m_out.size()) {
        m_out = text; // shares the caller's bytes, no copy
        m_outOffset = 0;
    } else {
        m_out.append(text);
    }
}

QByteArray ClientSocket::RemoteAddress() const
{
    return m_state == State::Open ? m_remoteAddress : QByteArray();
}

void ClientSocket::closeFd()
{
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void ClientSocket::updateNotifiers()
{
    if (m_fd < 0)
        return;
    const bool reading =
        m_state == State::Open && !m_readPaused && bytesToWrite() < ServerSocket::kOutputHighWater;
    m_readNotifier->setEnabled(reading);
    m_writeNotifier->setEnabled(bytesToWrite() > 0);
}

bool ClientSocket::flush()
{
    while (m_fd >= 0 && m_outOffset < m_out.size()) {
        const ssize_t sent = ::send(m_fd, m_out.constData() + m_outOffset,
                                    size_t(m_out.size() - m_outOffset), MSG_NOSIGNAL);
        if (sent > 0) {
            m_outOffset += sent;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        const int code = sent < 0 ? errno : EPIPE;
        m_out.clear();
        m_outOffset = 0;
        if (m_state == State::Open) {
            m_server->deliverError(this, eeSend, code);
        } else {
            // Already reported as disconnected: what was left goes nowhere.
            m_state = State::Closed;
            closeFd();
            m_server->release(this);
        }
        return false;
    }
    if (m_outOffset == m_out.size()) {
        m_out.clear();
        m_outOffset = 0;
        if (m_state == State::Lingering && m_holds == 0) {
            m_state = State::Closed;
            closeFd();
            m_server->release(this);
            return true;
        }
    }
    updateNotifiers();
    return true;
}

void ClientSocket::onWritable()
{
    flush();
}

void ClientSocket::onReadable()
{
    if (m_fd < 0 || m_state != State::Open)
        return;
    if (m_server->m_readDepth >= ServerSocket::kMaxNestedReads) {
        // Too deep already: wait until an outer read handler has returned.
        m_readPaused = true;
        updateNotifiers();
        if (!m_server->m_deferredReads.contains(this))
            m_server->m_deferredReads.append(this);
        return;
    }

    // Read what is waiting before raising the event, so that the end of the stream and
    // errors are told apart from data without an extra system call. One event takes at
    // most kMaxReadPerEvent bytes, so a flooding client cannot grow one text without end.
    // The bytes land in the server's scratch buffer first, so a short request costs a
    // small allocation, not a 64 KiB one per read (which glibc hands back to the system
    // with brk() on every request).
    char *scratch = m_server->readBuffer();
    const qsizetype old = m_in.size();
    qsizetype total = old;
    ssize_t got = 0;
    int error = 0;
    for (;;) {
        got = ::recv(m_fd, scratch, size_t(kReadChunk), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got > 0) {
            m_in.append(scratch, qsizetype(got));
            total += got;
        }
        if (got < kReadChunk || total - old >= kMaxReadPerEvent)
            break;
    }
    if (total > old) {
        // The end of the stream or an error behind the data shows at the next event.
        m_server->deliverRead(this);
        return;
    }
    if (got < 0 && (error == EAGAIN || error == EWOULDBLOCK))
        return;
    if (got == 0) {
        m_server->deliverDisconnect(this);
        return;
    }
    // The system reported an error on its own (a reset, for instance).
    m_server->deliverError(this, eeReceive, error);
}

// ---------------------------------------------------------------------------
// ServerSocket

ServerSocket::ServerSocket(ServerSocketHandlers *handlers, QObject *parent)
    : QObject(parent)
    , m_handlers(handlers)
{
}

ServerSocket::~ServerSocket()
{
    close();
}

char *ServerSocket::readBuffer()
{
    if (!m_readBuffer)
        m_readBuffer = std::make_unique<char[]>(size_t(kReadChunk));
    return m_readBuffer.get();
}

bool ServerSocket::open(QString *error)
{
    if (m_listenFd >= 0)
        return true;
    if (m_port < 0 || m_port > 65535) {
        if (error)
            *error = socketErrorText(EINVAL, "bind");
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error)
            *error = socketErrorText(errno, "socket");
        return false;
    }
    // Lets a restarted server take its port back while old connections linger in
    // TIME_WAIT; a port that another program listens on still fails below.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(quint16(m_port));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        const int code = errno;
        ::close(fd);
        if (error)
            *error = socketErrorText(code, "bind");
        return false;
    }
    // A class of thirty connecting at once must not overflow the accept queue.
    if (::listen(fd, SOMAXCONN) != 0) {
        const int code = errno;
        ::close(fd);
        if (error)
            *error = socketErrorText(code, "listen");
        return false;
    }
    m_listenFd = fd;
    m_acceptNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &ServerSocket::onAcceptable);
    return true;
}

quint16 ServerSocket::listeningPort() const
{
    if (m_listenFd < 0)
        return 0;
    sockaddr_in address {};
    socklen_t length = sizeof address;
    if (::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

void ServerSocket::close()
{
    if (m_acceptNotifier) {
        m_acceptNotifier->setEnabled(false);
        m_acceptNotifier->deleteLater();
        m_acceptNotifier = nullptr;
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
    }
    const QList<ClientSocket *> connections = m_connections;
    m_connections.clear();
    m_deferredReads.clear();
    for (ClientSocket *socket : connections) {
        socket->m_state = ClientSocket::State::Closed;
        socket->m_out.clear();
        socket->m_outOffset = 0;
        socket->closeFd();
        if (socket->m_holds == 0)
            socket->deleteLater();
        // A socket still held is deleted with the server (it stays its child).
    }
}

qint64 ServerSocket::unsentBytes() const
{
    qint64 total = 0;
    for (const ClientSocket *socket : m_connections)
        total += socket->bytesToWrite();
    return total;
}

void ServerSocket::onAcceptable()
{
    for (;;) {
        sockaddr_in peer {};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr *>(&peer), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK && m_acceptNotifier) {
                // Out of descriptors (EMFILE, ENFILE, ENOBUFS): the pending connection
                // keeps the listener readable, so listening on at once would spin. Pause
                // accepting briefly; connections already open are served meanwhile.
                m_acceptNotifier->setEnabled(false);
                QTimer::singleShot(kAcceptRetryMs, this, [this] {
                    if (m_acceptNotifier)
                        m_acceptNotifier->setEnabled(true);
                });
            }
            return;
        }
        // Frames are queued whole and sent in one call, so Nagle's delay only costs time.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        auto *socket = new ClientSocket(this, fd, QByteArray(text));
        m_connections.append(socket);
        {
            Hold hold(socket->m_holds);
            m_handlers->ServerSocket1Accept(this, socket);
        }
        if (m_listenFd < 0)
            return; // closed by the handler
        socket->flush();
    }
}

void ServerSocket::deliverRead(ClientSocket *socket)
{
    ++m_readDepth;
    {
        Hold hold(socket->m_holds);
        m_handlers->ServerSocket1ClientRead(this, socket);
    }
    --m_readDepth;
    // Bytes the handler did not take are not lost: they are raised again with the next
    // read event (the read notifier fires while the kernel has data; the buffer here
    // only holds bytes already taken out of the kernel).
    if (socket->m_state == ClientSocket::State::Open && !socket->m_in.isEmpty())
        QMetaObject::invokeMethod(
            socket,
            [this, socket] {
                if (socket->m_state == ClientSocket::State::Open && !socket->m_in.isEmpty())
                    deliverRead(socket);
            },
            Qt::QueuedConnection);
    if (socket->m_state == ClientSocket::State::Closed)
        release(socket);
    else if (socket->m_holds == 0 || socket->m_state == ClientSocket::State::Open)
        socket->flush();
    resumeDeferredReads();
}

void ServerSocket::resumeDeferredReads()
{
    if (m_readDepth >= kMaxNestedReads || m_deferredReads.isEmpty())
        return;
    const QList<ClientSocket *> waiting = m_deferredReads;
    m_deferredReads.clear();
    for (ClientSocket *socket : waiting) {
        socket->m_readPaused = false;
        socket->updateNotifiers();
    }
}

void ServerSocket::deliverDisconnect(ClientSocket *socket)
{
    if (socket->m_state != ClientSocket::State::Open)
        return;
    // The client has ended its side. It may still be reading (a pipe into netcat ends
    // with a half close right after the request), so what the handlers still running
    // with this connection send, and what is queued, goes out before the socket is
    // closed, as a graceful close would send it. No handler hears of it again.
    socket->m_state = ClientSocket::State::Lingering;
    socket->m_readNotifier->setEnabled(false);
    m_deferredReads.removeAll(socket);
    {
        Hold hold(socket->m_holds);
        m_handlers->ServerSocket1ClientDisconnect(this, socket);
    }
    if (socket->m_holds == 0)
        socket->flush(); // closes the socket once nothing is left to send
}

void ServerSocket::deliverError(ClientSocket *socket, ErrorEvent event, int code)
{
    if (socket->m_state != ClientSocket::State::Open)
        return;
    // No further events for this connection while the error is being handled.
    socket->m_readNotifier->setEnabled(false);
    socket->m_writeNotifier->setEnabled(false);
    m_deferredReads.removeAll(socket);
    int errorCode = code;
    {
        Hold hold(socket->m_holds);
        m_handlers->ServerSocket1ClientError(this, socket, event, errorCode);
    }
    if (errorCode != 0)
        m_handlers->ServerSocketException(
            socketErrorText(errorCode, event == eeSend ? "send" : "recv"));
    if (socket->m_state != ClientSocket::State::Open) {
        release(socket); // closed meanwhile, by the server or a nested event
        return;
    }
    if (event == eeSend) {
        // A failed send closes the connection, and the disconnect event follows.
        socket->m_out.clear();
        socket->m_outOffset = 0;
        deliverDisconnect(socket);
    } else {
        // An error the system reported by itself: the connection is released without a
        // disconnect event.
        socket->m_state = ClientSocket::State::Closed;
        socket->m_out.clear();
        socket->m_outOffset = 0;
        socket->closeFd();
        release(socket);
    }
}

void ServerSocket::release(ClientSocket *socket)
{
    if (socket->m_holds > 0 || socket->m_state != ClientSocket::State::Closed)
        return;
    if (m_connections.removeOne(socket)) {
        m_deferredReads.removeAll(socket);
        socket->deleteLater();
    }
}

} // namespace www
