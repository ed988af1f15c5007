// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// The socket layer on its own, under handlers that run the event loop inside themselves
// as the request handler and the modal error message do: a connection closed while a
// handler still holds it, the two kinds of connection error, and the bound on read
// handlers nested in each other.

#include "LoopbackPeer.h"
#include "TestSupport.h"

#include "request/ServerSocket.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

using namespace www;
using wwwtest::waitFor;

namespace {

// Records every event as a line, after the connection's name where it has been given one;
// a hook runs inside the handler, while it holds the connection. Leaves errorCode at 0
// unless told to keep it.
class RecordingHandlers : public ServerSocketHandlers
{
public:
    using Hook = std::function<void(ClientSocket *)>;
    QByteArrayList events;
    QStringList exceptions;
    bool keepErrorCode = false;
    Hook acceptHook, readHook, disconnectHook, errorHook;
    QHash<const ClientSocket *, QByteArray> names;

    void onAccept(ClientSocket *socket) override { record("accept", acceptHook, socket); }
    void onRead(ClientSocket *socket) override
    {
        record("read " + socket->receiveText(), readHook, socket);
    }
    void onDisconnect(ClientSocket *socket) override
    {
        record("disconnect", disconnectHook, socket);
    }
    void onError(ClientSocket *socket, SocketOperation operation, int &errorCode) override
    {
        record(operation == SocketOperation::Send ? "error send" : "error receive", errorHook,
               socket);
        if (!keepErrorCode)
            errorCode = 0;
    }
    void onSocketFailure(const QString &message) override { exceptions << message; }

private:
    void record(const QByteArray &event, const Hook &hook, ClientSocket *socket)
    {
        const QByteArray name = names.value(socket);
        events << (name.isEmpty() ? event : name + ' ' + event);
        if (hook)
            hook(socket);
    }
};

using Peer = wwwtest::LoopbackPeer;

std::unique_ptr<ServerSocket> openServer(ServerSocketHandlers *handlers)
{
    auto server = std::make_unique<ServerSocket>(handlers);
    server->setPort(0);
    QString error;
    EXPECT_TRUE(server->open(&error)) << error.toStdString();
    return server;
}

std::string joined(const QByteArrayList &list)
{
    return list.join(", ").toStdString();
}

std::string joined(const QStringList &list)
{
    return list.join(QStringLiteral(", ")).toStdString();
}

// Whichever way a connection is closed while one of its handlers runs the event loop,
// the handler keeps a valid object that sends nothing and has no address; no further
// event is raised for it, and it is released (removed and deleted) once the handler
// has returned.
TEST(ServerSocket, closedWhileAHandlerHoldsIt_isReleasedWhenTheHandlerReturns)
{
    enum class Holder { Accept, Read, Disconnect, Error };
    enum class Closer { Server, ClientReset };
    struct Case
    {
        const char *name;
        Holder holder;
        Closer closer;
        QByteArrayList events;
    };
    const Case cases[] = {
        {"accept handler, server closed", Holder::Accept, Closer::Server, {"accept"}},
        {"read handler, server closed", Holder::Read, Closer::Server, {"accept", "read x"}},
        {"disconnect handler, server closed",
         Holder::Disconnect,
         Closer::Server,
         {"accept", "disconnect"}},
        {"error handler, server closed",
         Holder::Error,
         Closer::Server,
         {"accept", "error receive"}},
        {"accept handler, client reset",
         Holder::Accept,
         Closer::ClientReset,
         {"accept", "error receive"}},
        {"read handler, client reset",
         Holder::Read,
         Closer::ClientReset,
         {"accept", "read x", "error receive"}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHandlers handlers;
        std::unique_ptr<ServerSocket> server = openServer(&handlers);
        Peer client(server->listeningPort());
        ASSERT_TRUE(client.valid());

        QPointer<ClientSocket> held;
        bool hookRan = false;
        RecordingHandlers::Hook hook = [&](ClientSocket *socket) {
            held = socket;
            socket->sendText("before");
            if (c.closer == Closer::Server) {
                server->close();
            } else {
                client.reset();
                ASSERT_TRUE(waitFor([&] { return handlers.events.size() == c.events.size(); }));
            }
            socket->sendText("after");
            EXPECT_FALSE(socket->isOpen());
            EXPECT_EQ(socket->remoteAddress(), QByteArray());
            EXPECT_EQ(socket->bytesToWrite(), 0);
            hookRan = true;
        };
        switch (c.holder) {
        case Holder::Accept:
            handlers.acceptHook = hook;
            break;
        case Holder::Read:
            handlers.readHook = hook;
            ASSERT_TRUE(client.send("x"));
            break;
        case Holder::Disconnect:
            handlers.disconnectHook = hook;
            client.endWriting();
            break;
        case Holder::Error:
            handlers.errorHook = hook;
            client.reset();
            break;
        }

        ASSERT_TRUE(waitFor([&] { return hookRan; }));
        EXPECT_TRUE(waitFor([&] { return held.isNull(); })) << "connection never released";
        EXPECT_EQ(server->connectionCount(), 0);
        EXPECT_EQ(joined(handlers.events), joined(c.events));
        EXPECT_TRUE(handlers.exceptions.isEmpty()) << joined(handlers.exceptions);
        if (client.valid()) {
            EXPECT_EQ(client.receive(), QByteArray());
            EXPECT_TRUE(client.ended());
        }
    }
}

// A failed send is followed by the disconnect event; an error the system reports by
// itself (a reset seen by a receive) is not. Either way the connection is released, and
// an error code the handler leaves set becomes an exception naming the call.
TEST(ServerSocket, connectionErrors_sendFailureIsFollowedByDisconnect)
{
    struct Case
    {
        const char *name;
        bool outputWaiting; // reads pause behind it, so the reset shows on the send
        QByteArrayList events;
        QString api;
    };
    const Case cases[] = {
        {"reset while reading", false, {"accept", "error receive"}, QStringLiteral("'recv'")},
        {"reset while output waits",
         true,
         {"accept", "read x", "error send", "disconnect"},
         QStringLiteral("'send'")},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHandlers handlers;
        handlers.keepErrorCode = true;
        std::unique_ptr<ServerSocket> server = openServer(&handlers);
        Peer client(server->listeningPort());
        ASSERT_TRUE(client.valid());
        if (c.outputWaiting) {
            // More than the kernel buffers take, and more than the high-water mark.
            handlers.readHook = [](ClientSocket *socket) {
                socket->sendText(QByteArray(2 * ServerSocket::kOutputHighWater, 'a'));
            };
            ASSERT_TRUE(client.send("x"));
            ASSERT_TRUE(
                waitFor([&] { return server->unsentBytes() >= ServerSocket::kOutputHighWater; }));
        } else {
            ASSERT_TRUE(waitFor([&] { return server->connectionCount() == 1; }));
        }
        client.reset();

        ASSERT_TRUE(waitFor([&] { return server->connectionCount() == 0; }));
        EXPECT_EQ(joined(handlers.events), joined(c.events));
        EXPECT_EQ(server->unsentBytes(), 0);
        ASSERT_EQ(handlers.exceptions.size(), 1);
        EXPECT_TRUE(
            handlers.exceptions.first().startsWith(QStringLiteral("Windows-Socket-Fehler: ")));
        EXPECT_TRUE(handlers.exceptions.first().endsWith(QStringLiteral("auf API ") + c.api))
            << handlers.exceptions.first().toStdString();
    }
}

// Three clients, accepted in the order A, B, C, act while the server is busy; then their
// events come in the order the bytes or ends arrived, not in the order of accepting. An
// end found right behind a client's bytes comes right after their read; an end without
// bytes has no arrival time from the kernel and takes the moment it was seen. A client
// that connects only while the server is busy (C, when a step connects it) is accepted
// in the same round as the others' bytes are found, and what it sent before that still
// comes in its place.
TEST(ServerSocket, eventsOfDifferentConnections_comeInTheOrderTheyArrived)
{
    enum class Act { Connect, Send, End, Reset };
    struct Step
    {
        int peer;
        Act act;
    };
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        QByteArrayList events;
    };
    const Case cases[] = {
        {"sent in reverse of accepting",
         {{2, Act::Send}, {1, Act::Send}, {0, Act::Send}},
         {"C read c", "B read b", "A read a"}},
        {"an end right behind the bytes",
         {{1, Act::Send}, {1, Act::End}, {0, Act::Send}},
         {"B read b", "B disconnect", "A read a"}},
        {"a reset right behind the bytes",
         {{2, Act::Send}, {2, Act::Reset}, {0, Act::Send}, {1, Act::Send}},
         {"C read c", "C error receive", "A read a", "B read b"}},
        {"a reset without bytes",
         {{0, Act::Reset}, {1, Act::Send}},
         {"B read b", "A error receive"}},
        {"bytes and a reset before the connection was accepted",
         {{2, Act::Connect}, {2, Act::Send}, {2, Act::Reset}, {0, Act::Send}},
         {"accept", "C read c", "C error receive", "A read a"}},
        {"bytes before the connection was accepted",
         {{2, Act::Connect}, {2, Act::Send}, {1, Act::Send}},
         {"accept", "C read c", "B read b"}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHandlers handlers;
        handlers.acceptHook = [&](ClientSocket *socket) {
            handlers.names.insert(socket, QByteArray(1, char('A' + handlers.names.size())));
        };
        std::unique_ptr<ServerSocket> server = openServer(&handlers);
        const bool connectsLate = std::any_of(c.steps.cbegin(), c.steps.cend(),
                                              [](const Step &s) { return s.act == Act::Connect; });
        std::vector<std::unique_ptr<Peer>> peers;
        for (int i = 0; i < 3; ++i) {
            if (connectsLate && i == 2) {
                peers.push_back(nullptr);
                break;
            }
            peers.push_back(std::make_unique<Peer>(server->listeningPort()));
            ASSERT_TRUE(peers.back()->valid());
            ASSERT_TRUE(waitFor([&] { return server->connectionCount() == i + 1; }));
        }
        handlers.events.clear();

        // The loop does not run meanwhile. Each step has arrived at the server's kernel
        // before the next one is taken.
        for (const Step &step : c.steps) {
            if (step.act == Act::Connect) {
                // The kernel completes the connection; the server has not accepted it yet.
                peers[size_t(step.peer)] = std::make_unique<Peer>(server->listeningPort());
                ASSERT_TRUE(peers[size_t(step.peer)]->valid());
                continue;
            }
            Peer &peer = *peers[size_t(step.peer)];
            switch (step.act) {
            case Act::Connect:
                break;
            case Act::Send:
                ASSERT_TRUE(peer.send(QByteArray(1, char('a' + step.peer)).constData()));
                ASSERT_TRUE(peer.waitTakenIn());
                break;
            case Act::End:
                peer.endWriting();
                ASSERT_TRUE(peer.waitTakenIn());
                break;
            case Act::Reset:
                ASSERT_TRUE(peer.resetAndWaitTakenIn());
                break;
            }
        }

        EXPECT_TRUE(waitFor([&] { return handlers.events.size() >= c.events.size(); }));
        EXPECT_EQ(joined(handlers.events), joined(c.events));
    }
}

// Every read handler runs the event loop until the nesting has reached its bound (or all
// clients have been read): the nesting stops at the bound, and the reads that had to wait
// are raised once a handler returns.
TEST(ServerSocket, readHandlersNestedTooDeep_waitAndAreRaisedLater)
{
    constexpr int kClients = ServerSocket::kMaxNestedReads + 8;
    RecordingHandlers handlers;
    std::unique_ptr<ServerSocket> server = openServer(&handlers);
    std::vector<std::unique_ptr<Peer>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<Peer>(server->listeningPort()));
        ASSERT_TRUE(clients.back()->valid());
        ASSERT_TRUE(clients.back()->send("x"));
    }

    int reads = 0;
    int depth = 0;
    int deepest = 0;
    // Where the nesting stops short of the bound, the handlers wait for nothing: the first
    // to see that gives up, and the rest do not wait any more.
    bool gaveUp = false;
    handlers.readHook = [&](ClientSocket *socket) {
        ++reads;
        deepest = std::max(deepest, ++depth);
        if (!gaveUp) {
            gaveUp = !waitFor(
                [&] { return reads == kClients || deepest >= ServerSocket::kMaxNestedReads; },
                5000);
        }
        socket->sendText("ok");
        --depth;
    };

    ASSERT_TRUE(waitFor([&] { return reads == kClients && depth == 0; }, 20000))
        << reads << " reads, depth " << depth;
    EXPECT_EQ(deepest, ServerSocket::kMaxNestedReads);
    for (auto &client : clients)
        EXPECT_EQ(client->receive([](const QByteArray &bytes) { return bytes == "ok"; }), "ok");
    EXPECT_EQ(server->connectionCount(), kClients);
}

} // namespace
