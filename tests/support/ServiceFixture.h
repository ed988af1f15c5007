// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "TestSupport.h"

#include "request/DisplayState.h"
#include "request/RequestService.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace wwwtest {

// Keeps what the service reports instead of showing it.
class RecordingReporter : public www::ErrorReporter
{
public:
    QStringList errors;
    QStringList connectionErrors;
    // Called after the message has been added to connectionErrors, so a test that stops a wait or
    // checks the list from here already sees the new entry.
    std::function<void()> onConnectionError;
    void reportError(const QString &message) override { errors << message; }
    void showConnectionError(const QString &message) override
    {
        connectionErrors << message;
        if (onConnectionError)
            onConnectionError();
    }
};

// A request service for 10.0.0.7 / server1 on a free loopback port, with its web root
// in a temporary directory. Subclasses see every log line through logged().
class ServiceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT that fails in SetUp ends SetUp, and GoogleTest then skips the test body.
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path() + QStringLiteral("/files/www/");
        QDir().mkpath(m_root);
        m_state.localAddress = "10.0.0.7";
        // filesDir ends in '/', and webRoot is filesDir + "www/". For a temporary directory /tmp/x
        // this gives /tmp/x/files/www/, the same folder as m_root, which page() writes into.
        m_state.filesDir = (m_dir.path() + QStringLiteral("/files/")).toLocal8Bit();
        m_state.webRoot = m_state.filesDir + "www/";
        m_inputs.name = "server1";
        m_service = std::make_unique<www::RequestService>(m_state, m_display, m_inputs, m_reporter);
        // Each logLine signal of the service reaches the subclass through logged().
        QObject::connect(m_service.get(), &www::RequestService::logLine,
                         [this](const QByteArray &line) { logged(line); });
        // Port 0 asks for any free port. The port that was actually bound is read back after
        // open() succeeds.
        m_service->socket().setPort(0);
        QString error;
        ASSERT_TRUE(m_service->socket().open(&error)) << error.toStdString();
        m_port = m_service->socket().listeningPort();
    }

    void TearDown() override
    {
        // The service is destroyed before the members it was built from.
        m_service.reset();
        // Carries out the deleteLater() calls that destroying the service queued, so no object of
        // this test outlives it into the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Every subclass must handle the service's log lines.
    virtual void logged(const QByteArray &line) = 0;

    // A client connected to the service, once the service has accepted it.
    std::unique_ptr<QTcpSocket> connectClient()
    {
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QStringLiteral("127.0.0.1"), m_port);
        // The count is taken first, so the wait only succeeds once the service has accepted this
        // client, not an earlier one; waitFor() runs the event loop that lets it accept.
        const int before = m_service->socket().connectionCount();
        // EXPECT rather than ASSERT because this function returns a value. After a timeout the
        // client is still returned, possibly unconnected.
        EXPECT_TRUE(waitFor([&] {
            return client->state() == QAbstractSocket::ConnectedState
                   && m_service->socket().connectionCount() > before;
        }));
        return client;
    }

    void page(const QString &relative, const QByteArray &bytes)
    {
        // A failed ASSERT here ends only page(), not the calling test. Parent directories under
        // m_root are created by writeFile().
        ASSERT_TRUE(writeFile(m_root + relative, bytes));
    }

    wwwtest::TemporaryDir m_dir;
    QString m_root;
    www::ServerState m_state;
    www::DisplayState m_display;
    www::FixedRequestInputs m_inputs;
    RecordingReporter m_reporter;
    std::unique_ptr<www::RequestService> m_service;
    quint16 m_port = 0;
};

} // namespace wwwtest
