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
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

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

// Holds a connection for the duration of a handler, so that it is released only after
// the handler has returned, whatever closed it meanwhile in a nested event loop.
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
//
// A connection starts Reading. Too many read handlers nested in each other send it to
// ReadDeferred, and the return of one of them back to Reading. A failed send or
// receive makes it ReportingError while the error handler runs; after a send it then
// raises the disconnect and goes on Draining, after a receive (an error the system
// reported by itself) it is closed without a disconnect. The end of the client's stream
// raises the disconnect and makes it Draining: what is queued goes out, and once it is
// sent and no handler holds the connection, it is closed. Closing the server socket
// closes it in any state. A closed connection is released, removed from the server and
// deleted later, as soon as no handler holds it.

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
    // Closed already, unless the server is being destroyed with it.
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
    if (m_state == State::Closed)
        return;
    m_out.append(text);
}

void ClientSocket::SendStream(std::unique_ptr<OutputSource> stream)
{
    if (m_state == State::Closed)
        return;
    m_out.append(std::move(stream));
}

bool ClientSocket::peerReset() const
{
    if (m_fd < 0)
        return true;
    // No events asked for: poll() still reports an error and a hang-up (both directions
    // shut, as after a reset), and consumes neither.
    pollfd entry {m_fd, 0, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLERR | POLLHUP)) != 0;
}

QByteArray ClientSocket::RemoteAddress() const
{
    return isOpen() ? m_remoteAddress : QByteArray();
}

void ClientSocket::raiseAccept()
{
    {
        Hold hold(m_holds);
        m_server->m_handlers->ServerSocket1Accept(m_server, this);
    }
    handlerReturned();
}

void ClientSocket::onReadable()
{
    if (m_state != State::Reading)
        return;
    if (!m_server->readMayNest()) {
        deferRead(); // too deep already: wait until an outer read handler has returned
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
        raiseRead();
        return;
    }
    if (got < 0 && (error == EAGAIN || error == EWOULDBLOCK))
        return;
    if (got == 0) {
        raiseDisconnect();
        return;
    }
    // The system reported an error on its own (a reset, for instance).
    raiseError(eeReceive, error);
}

void ClientSocket::deferRead()
{
    setState(State::ReadDeferred);
    updateNotifiers();
}

void ClientSocket::resumeRead()
{
    Q_ASSERT(m_state == State::ReadDeferred);
    setState(State::Reading);
    updateNotifiers();
}

void ClientSocket::raiseRead()
{
    m_server->enterRead();
    {
        Hold hold(m_holds);
        m_server->m_handlers->ServerSocket1ClientRead(m_server, this);
    }
    m_server->leaveRead();
    // Bytes the handler did not take are not lost: they are raised again with the next
    // read event (the read notifier fires while the kernel has data; the buffer here
    // only holds bytes already taken out of the kernel).
    const auto readsWaiting = [this] {
        return (m_state == State::Reading || m_state == State::ReadDeferred) && !m_in.isEmpty();
    };
    if (readsWaiting())
        QMetaObject::invokeMethod(
            this,
            [this, readsWaiting] {
                if (readsWaiting())
                    raiseRead();
            },
            Qt::QueuedConnection);
    handlerReturned();
    m_server->resumeDeferredReads();
}

void ClientSocket::raiseError(ErrorEvent event, int code)
{
    if (m_state != State::Reading && m_state != State::ReadDeferred)
        return;
    // No further events for this connection while the error is being handled.
    setState(State::ReportingError);
    updateNotifiers();
    int errorCode = code;
    {
        Hold hold(m_holds);
        m_server->m_handlers->ServerSocket1ClientError(m_server, this, event, errorCode);
        if (errorCode != 0)
            m_server->m_handlers->ServerSocketException(
                socketErrorText(errorCode, event == eeSend ? "send" : "recv"));
    }
    if (m_state != State::ReportingError) {
        handlerReturned(); // closed meanwhile, with the server socket
        return;
    }
    if (event == eeSend) {
        // A failed send closes the connection, and the disconnect event follows.
        m_out.clear();
        raiseDisconnect();
    } else {
        // An error the system reported by itself: no disconnect event.
        close();
    }
}

void ClientSocket::raiseDisconnect()
{
    if (!isOpen())
        return;
    // The client has ended its side. It may still be reading (a pipe into netcat ends
    // with a half close right after the request), so what the handlers still running
    // with this connection send, and what is queued, goes out before the socket is
    // closed, as a graceful close would send it. No handler hears of it again. The
    // write side carries on as it was: queued bytes leave when their handler returns.
    setState(State::Draining);
    m_readNotifier->setEnabled(false);
    {
        Hold hold(m_holds);
        m_server->m_handlers->ServerSocket1ClientDisconnect(m_server, this);
    }
    handlerReturned();
}

void ClientSocket::close()
{
    if (m_state == State::Closed)
        return;
    setState(State::Closed);
    m_out.clear(); // closes the files of queued streams
    closeFd();
    if (m_holds == 0)
        release(); // otherwise when the last handler holding it returns
}

void ClientSocket::release()
{
    m_server->forget(this);
    deleteLater();
}

void ClientSocket::setState(State next)
{
    // The server's list of deferred reads holds exactly the connections in ReadDeferred.
    if (m_state == State::ReadDeferred)
        m_server->dropDeferredRead(this);
    else if (next == State::ReadDeferred)
        m_server->addDeferredRead(this);
    m_state = next;
}

void ClientSocket::handlerReturned()
{
    if (m_state == State::Closed) {
        if (m_holds == 0)
            release();
    } else if (m_holds == 0 || isOpen()) {
        // While draining, the outermost handler sends what is left and closes.
        flush();
    }
}

void ClientSocket::onWritable()
{
    flush();
}

void ClientSocket::flush()
{
    int code = 0;
    if (m_fd >= 0 && m_out.sendTo(m_fd, &code) == OutputQueue::Result::Failed) {
        m_out.clear();
        if (m_state == State::Draining)
            close(); // already reported as disconnected: what was left goes nowhere
        else
            raiseError(eeSend, code); // unless an error is being reported already
        return;
    }
    if (m_out.isEmpty() && m_state == State::Draining && m_holds == 0) {
        close();
        return;
    }
    updateNotifiers();
}

void ClientSocket::updateNotifiers()
{
    if (m_fd < 0)
        return;
    // Reads also pause while much waits to be sent, so that a client that never reads
    // cannot make the server hold more memory or files.
    m_readNotifier->setEnabled(m_state == State::Reading
                               && m_out.sourceCount() < ServerSocket::kMaxQueuedStreams
                               && bytesToWrite() < ServerSocket::kOutputHighWater);
    m_writeNotifier->setEnabled(m_state != State::ReportingError && !m_out.isEmpty());
}

void ClientSocket::closeFd()
{
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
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
    const QList<ClientSocket *> connections = std::exchange(m_connections, {});
    m_deferredReads.clear();
    for (ClientSocket *socket : connections)
        socket->close();
}

void ServerSocket::forget(ClientSocket *socket)
{
    m_connections.removeOne(socket);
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
        socket->raiseAccept();
        if (m_listenFd < 0)
            return; // closed by the handler
    }
}

void ServerSocket::resumeDeferredReads()
{
    if (!readMayNest() || m_deferredReads.isEmpty())
        return;
    const QList<ClientSocket *> waiting = std::exchange(m_deferredReads, {});
    for (ClientSocket *socket : waiting)
        socket->resumeRead();
}

} // namespace www
