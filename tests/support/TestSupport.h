// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace wwwtest {

// Runs the event loop until pred() holds or timeoutMs passes; returns pred().
bool waitFor(const std::function<bool()> &pred, int timeoutMs = 5000);

// Writes bytes to a file, creating parent directories; returns false on failure.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// A blocking TCP socket connected to 127.0.0.1:port, or -1. The kernel completes the
// connection from the listen queue, so this works before the server's loop has run.
int connectLoopback(quint16 port);

// True when running as root, where permission tests cannot work.
bool runningAsRoot();

} // namespace wwwtest
