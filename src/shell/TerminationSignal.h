// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QObject>

class QSocketNotifier;

namespace www {

// SIGTERM (the end of a session that asks nobody, a shutdown) delivered through the event
// loop: the signal handler only writes a byte into a pipe, and received() is emitted by
// the loop that reads it, like any other event, also inside a modal window's loop. While
// an object lives, SIGTERM no longer ends the process by itself; one object at a time.
class TerminationSignal : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignal(QObject *parent = nullptr);
    // Gives SIGTERM its default action back.
    ~TerminationSignal() override;

    // False when the pipe could not be made; SIGTERM then keeps its default action.
    bool isInstalled() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void received();

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace www
