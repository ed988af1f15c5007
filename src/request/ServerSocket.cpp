// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/ServerSocket.h"

#include "request/EpollEventDispatcher.h"
#include "request/PendingEvents.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <time.h>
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

qint64 realtimeNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// One recvmsg() into buffer: the bytes (0 at the end of the stream, -1 with error set),
// and when the kernel received them (0 when it did not say: SO_TIMESTAMPNS is off).
struct Received
{
    ssize_t bytes = 0;
    int error = 0;
    qint64 arrivalNs = 0;
};

Received receive(int fd, char *buffer, qsizetype size)
{
    iovec part {buffer, size_t(size)};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    Received result;
    do {
        result.bytes = ::recvmsg(fd, &message, 0);
    } while (result.bytes < 0 && errno == EINTR);
    if (result.bytes < 0) {
        result.error = errno;
        return result;
    }
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp {};
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            result.arrivalNs = qint64(stamp.tv_sec) * 1000000000 + stamp.tv_nsec;
        }
    }
    return result;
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
// A connection starts Reading. What arrives (bytes, and an end right behind them or
// alone) is taken in and makes it Queued: it waits on the server's queue, ordered by
// arrival, until its turn comes; its read is raised first (Reading again, or still Queued
// while an end waits behind it), then its end. Too many read handlers nested in each
// other send it to ReadDeferred, and the return of one of them back to Queued (when
// something waits) or Reading. A failed send or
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

QByteArray ClientSocket::receiveText()
{
    // The layer has already taken every waiting byte out of the kernel when it raised
    // the read event (onReadable), so this is all that has arrived and not been read.
    QByteArray text;
    text.swap(m_in);
    return text;
}

void ClientSocket::sendText(const QByteArray &text)
{
    if (m_state == State::Closed)
        return;
    m_out.append(text);
}

void ClientSocket::sendStream(std::unique_ptr<OutputSource> stream)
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

QByteArray ClientSocket::remoteAddress() const
{
    return isOpen() ? m_remoteAddress : QByteArray();
}

void ClientSocket::raiseAccept()
{
    {
        Hold hold(m_holds);
        m_server->m_handlers->onAccept(this);
    }
    handlerReturned();
    // What the client sent before it was accepted (a request, a reset behind it) can have
    // arrived before the bytes of connections found ready in the same round. Taken in now,
    // it waits in its place among theirs; left to its notifier, which the loop looks at
    // only in a later round, it would come behind them, and a modal window opened for it
    // (the connection error) would open inside their handlers and hold their answers back.
    if (m_state == State::Reading)
        takeIn(true);
}

void ClientSocket::onReadable()
{
    takeIn(m_server->endMayFollow());
}

void ClientSocket::takeIn(bool endMayFollow)
{
    if (m_state == State::Queued) {
        // Bytes that come while the read waits for its turn join it: its text is all
        // that has arrived and not been read yet. (Keeping the notifier on meanwhile
        // also spares two epoll_ctl() calls per request in www-serverd.)
        if (takeArrived(endMayFollow))
            updateNotifiers();
        return;
    }
    if (m_state != State::Reading)
        return;
    if (!m_server->readMayNest()) {
        deferRead(); // too deep already: the bytes wait in the kernel until a handler returns
        return;
    }
    if (takeArrived(endMayFollow)) {
        setState(State::Queued);
        updateNotifiers();
    }
}

bool ClientSocket::takeArrived(bool endMayFollow)
{
    // Everything waiting is read before the event is queued, so that the end of the
    // stream and errors are told apart from data. One event takes at most
    // kMaxReadPerEvent bytes, so a flooding client cannot grow one text without end. The
    // bytes land in the server's scratch buffer first, so a short request costs a small
    // allocation, not a 64 KiB one per read (which glibc hands back to the system with
    // brk() on every request).
    //
    // An end that waits right behind the bytes is taken too, so that it is raised right
    // after their read and not behind what other clients sent later. Whether one may be
    // there, the epoll dispatcher already knows (endMayFollow); otherwise one more receive
    // finds out.
    const bool waiting = m_readWaiting || m_endWaiting != End::None;
    char *scratch = m_server->readBuffer();
    const qsizetype old = m_in.size();
    qint64 arrivalNs = 0;
    while (m_in.size() < kMaxReadPerEvent) {
        const Received got = receive(m_fd, scratch, kReadChunk);
        if (got.bytes > 0) {
            m_in.append(scratch, qsizetype(got.bytes));
            if (arrivalNs == 0)
                arrivalNs = got.arrivalNs;
            if (m_in.size() >= kMaxReadPerEvent)
                break; // an end behind the rest shows with a later event
            if (got.bytes == kReadChunk || endMayFollow)
                continue;
            break;
        }
        if (got.bytes == 0) {
            m_endWaiting = End::Disconnect;
        } else if (got.error != EAGAIN && got.error != EWOULDBLOCK) {
            // The system reported an error on its own (a reset, for instance).
            m_endWaiting = End::Error;
            m_endCode = got.error;
        }
        break;
    }
    if (m_in.size() > old)
        m_readWaiting = true;
    else if (m_endWaiting == End::None)
        return false;
    if (waiting)
        return true; // joins what waits already, in its place
    // An end without bytes has no time of its own from the kernel: it takes the moment
    // it was seen, after the bytes that others sent before that.
    m_arrivalNs = arrivalNs ? arrivalNs : realtimeNs();
    m_arrivalOrder = m_server->nextArrivalOrder();
    return true;
}

void ClientSocket::raiseQueued()
{
    Q_ASSERT(m_state == State::Queued);
    if (m_readWaiting) {
        if (!m_server->readMayNest()) {
            deferRead(); // keeps what waits, and its place, until a handler returns
            return;
        }
        m_readWaiting = false;
        // With an end behind the bytes the connection stays first in the queue, so the
        // end is raised next, within this read's handler when it lets events run.
        if (m_endWaiting == End::None) {
            setState(State::Reading);
            updateNotifiers();
        }
        raiseRead();
        return;
    }
    const End end = std::exchange(m_endWaiting, End::None);
    if (end == End::Disconnect)
        raiseDisconnect();
    else
        raiseError(SocketOperation::Receive, m_endCode);
}

void ClientSocket::deferRead()
{
    setState(State::ReadDeferred);
    updateNotifiers();
}

void ClientSocket::resumeRead()
{
    Q_ASSERT(m_state == State::ReadDeferred);
    setState(m_readWaiting || m_endWaiting != End::None ? State::Queued : State::Reading);
    updateNotifiers();
}

void ClientSocket::raiseRead()
{
    m_server->enterRead();
    {
        Hold hold(m_holds);
        m_server->m_handlers->onRead(this);
    }
    m_server->leaveRead();
    // Bytes the handler did not take are not lost: they wait for their turn once more,
    // with the time they arrived.
    if (!m_in.isEmpty()
        && (m_state == State::Reading || m_state == State::Queued
            || m_state == State::ReadDeferred)) {
        m_readWaiting = true;
        if (m_state == State::Reading) {
            setState(State::Queued);
            updateNotifiers();
        }
    }
    handlerReturned();
    m_server->resumeDeferredReads();
}

void ClientSocket::raiseError(SocketOperation operation, int code)
{
    if (m_state != State::Reading && m_state != State::Queued && m_state != State::ReadDeferred)
        return;
    // No further events for this connection while the error is being handled.
    setState(State::ReportingError);
    updateNotifiers();
    int errorCode = code;
    {
        Hold hold(m_holds);
        m_server->m_handlers->onError(this, operation, errorCode);
        if (errorCode != 0)
            m_server->m_handlers->onSocketFailure(
                socketErrorText(errorCode, operation == SocketOperation::Send ? "send" : "recv"));
    }
    if (m_state != State::ReportingError) {
        handlerReturned(); // closed meanwhile, with the server socket
        return;
    }
    if (operation == SocketOperation::Send) {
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
        m_server->m_handlers->onDisconnect(this);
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
    if (next == m_state)
        return;
    // The server's queue holds exactly the connections in Queued, its list of deferred
    // reads exactly those in ReadDeferred.
    if (m_state == State::Queued)
        m_server->dropQueued(this);
    else if (m_state == State::ReadDeferred)
        m_server->dropDeferredRead(this);
    m_state = next;
    if (next == State::Queued)
        m_server->addQueued(this);
    else if (next == State::ReadDeferred)
        m_server->addDeferredRead(this);
    else if (!isOpen() || next == State::ReportingError) {
        // No event is raised for it any more.
        m_readWaiting = false;
        m_endWaiting = End::None;
    }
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
            raiseError(SocketOperation::Send, code); // unless an error is being reported already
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
    // cannot make the server hold more memory or files. A queued read takes more bytes
    // until one event's worth is there; nothing follows an end.
    const bool takesBytes = m_state == State::Reading
                            || (m_state == State::Queued && m_endWaiting == End::None
                                && m_in.size() < kMaxReadPerEvent);
    m_readNotifier->setEnabled(takesBytes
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
    AddRoundEndReceiver(this);
}

ServerSocket::~ServerSocket()
{
    RemoveRoundEndReceiver(this);
    close();
}

char *ServerSocket::readBuffer()
{
    if (!m_readBuffer)
        m_readBuffer = std::make_unique<char[]>(size_t(kReadChunk));
    return m_readBuffer.get();
}

bool ServerSocket::event(QEvent *event)
{
    if (event->type() == AfterRoundEventType()) {
        m_deliveryPosted = false;
        // Inside ProcessPendingEvents' round its end delivers, after the round has
        // looked at every descriptor.
        if (!RoundIsOpen())
            deliverQueued();
        return true;
    }
    if (event->type() == RoundEndEventType()) {
        deliverQueued();
        return true;
    }
    return QObject::event(event);
}

void ServerSocket::postDelivery()
{
    if (m_deliveryPosted)
        return;
    m_deliveryPosted = true;
    QCoreApplication::postEvent(this, new QEvent(AfterRoundEventType()));
}

void ServerSocket::addQueued(ClientSocket *socket)
{
    const auto earlier = [](const ClientSocket *a, const ClientSocket *b) {
        return a->m_arrivalNs != b->m_arrivalNs ? a->m_arrivalNs < b->m_arrivalNs
                                                : a->m_arrivalOrder < b->m_arrivalOrder;
    };
    m_queued.insert(std::upper_bound(m_queued.begin(), m_queued.end(), socket, earlier), socket);
    postDelivery();
}

void ServerSocket::dropQueued(ClientSocket *socket)
{
    m_queued.removeOne(socket);
}

void ServerSocket::deliverQueued()
{
    // What was queued before this delivery began, in the order it arrived. Nested
    // deliveries share the queue: a handler that lets events run delivers what follows
    // it, and this loop goes on with what is left of its part when it returns. What
    // nested rounds queue meanwhile is theirs to deliver, or the next round's: going on
    // with it here would let a busy server keep the handlers below waiting without end.
    const quint64 upTo = m_arrivalOrder;
    while (!m_queued.isEmpty() && m_queued.first()->m_arrivalOrder <= upTo) {
        ClientSocket *next = m_queued.first();
        // Should this event's handler open a modal window, whose event loop runs until
        // the user confirms it, that loop delivers the rest meanwhile.
        if (m_queued.size() > 1
            || (next->m_readWaiting && next->m_endWaiting != ClientSocket::End::None))
            postDelivery();
        next->raiseQueued();
    }
    if (!m_queued.isEmpty())
        postDelivery();
}

bool ServerSocket::endMayFollow() const
{
    // Without the epoll dispatcher's report (Qt's own dispatcher does not pass revents
    // on) a receive more finds out.
    if (!m_epoll)
        return true;
    const quint32 events = m_epoll->activatingEvents();
    return events == 0 || (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0;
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
    // The kernel's receive time of the bytes orders the connections' events; accepted
    // connections inherit the option. Where it is refused, the time they were read
    // stands in.
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);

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
    m_epoll =
        qobject_cast<const EpollEventDispatcher *>(QAbstractEventDispatcher::instance(thread()));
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
    m_queued.clear();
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
