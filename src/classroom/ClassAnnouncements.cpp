// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "classroom/ClassAnnouncements.h"

#include <algorithm>

namespace www {

// The announcer is still switched off here, so these setters only store their values and send
// nothing.
ClassAnnouncements::ClassAnnouncements(const Options &options, QObject *parent)
    : QObject(parent)
    , m_forced(options.forced)
    , m_pollIntervalMs(options.pollIntervalMs)
    , m_watcher(options.iniPath)
{
    m_announcer.setLocalAddress(options.localAddress);
    m_announcer.setServerName(options.serverName);
    m_announcer.setSeat(options.seat);
    connect(&m_watcher, &ClassSettingsWatcher::settingsChanged, this,
            [this](const ClassSettings &settings) { apply(settings); });
}

void ClassAnnouncements::start()
{
    m_watcher.start(m_pollIntervalMs);
    // The current settings are applied at once, without waiting for a change.
    apply(m_watcher.settings());
}

void ClassAnnouncements::apply(const ClassSettings &settings)
{
    // A forced value, when one is given, overrides the ini file's switch.
    const bool on = m_forced.value_or(settings.announce);
    const bool portChanged = m_announcer.port() != settings.port;
    // When nothing relevant changed, the signal is not emitted.
    if (on == m_announcer.isEnabled() && !portChanged)
        return;
    // The port is set before switching on, so the first presence already goes to the new port.
    m_announcer.setPort(settings.port);
    m_announcer.setEnabled(on);
    Q_EMIT enabledChanged(on, settings.port);
}

void ClassAnnouncements::requestArrived(quint64 number, const QByteArray &client,
                                        const QByteArray &target, int waitMs)
{
    // A negative wait is treated as 0.
    if (m_announcer.isEnabled())
        m_announcer.announceArrival(number, client, target, quint64(std::max(0, waitMs)));
}

void ClassAnnouncements::requestAnswered(quint64 number, const QByteArray &client,
                                         const QByteArray &target, Announcement::Outcome outcome)
{
    if (!m_announcer.isEnabled()) {
        m_announcer.announceRequest(client, target, outcome); // counts, sends nothing
        return;
    }
    // Queued, the announcement of the answer runs from the event loop after the caller returns,
    // and the counting waits with it.
    QMetaObject::invokeMethod(
        this,
        [this, number, client, target, outcome] {
            m_announcer.announceRequest(client, target, outcome, number);
        },
        Qt::QueuedConnection);
}

} // namespace www
