// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "classroom/Announcer.h"
#include "classroom/ClassSettings.h"

#include <QByteArray>
#include <QObject>

#include <optional>

namespace www {

// What a server tells the class: its Announcer, switched on and off by the class's
// switch in www.ini ("Klassenansicht", followed while the server runs) or for good by
// the server's command line, on the port www.ini names ("klassen-port"). Both servers,
// the desktop program and www-serverd, use it the same way.
class ClassAnnouncements : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QByteArray iniPath;      // the class's www.ini
        QByteArray localAddress; // the server's own address
        QByteArray serverName;
        QByteArray seat;
        std::optional<bool> forced; // on or off whatever www.ini says (a command line)
        int pollIntervalMs = ClassSettingsWatcher::PollIntervalMs;
    };

    explicit ClassAnnouncements(const Options &options, QObject *parent = nullptr);

    // Reads www.ini and switches announcing on when it is to be on; then follows the file.
    void start();

    void setServerName(const QByteArray &name) { m_announcer.setServerName(name); }
    void setSeat(const QByteArray &seat) { m_announcer.setSeat(seat); }
    // A request has arrived (the request handler's requestArrived): announced at once while
    // switched on, before the handler waits, so that the class sees it wait. Connect it
    // directly; switched off it does nothing.
    void requestArrived(quint64 number, const QByteArray &client, const QByteArray &target,
                        int waitMs);
    // One answered request: counted, and announced while switched on. Call it from the
    // request handler directly: switched off it only counts; switched on, the datagram is
    // made and sent in a later round of the event loop, after the frame has left.
    void requestAnswered(quint64 number, const QByteArray &client, const QByteArray &target,
                         Announcement::Outcome outcome);

    bool isEnabled() const { return m_announcer.isEnabled(); }
    Announcer &announcer() { return m_announcer; }
    ClassSettingsWatcher &watcher() { return m_watcher; }

Q_SIGNALS:
    // Announcing was switched on (on the port) or off.
    void enabledChanged(bool on, quint16 port);

private:
    void apply(const ClassSettings &settings);

    std::optional<bool> m_forced;
    int m_pollIntervalMs;
    Announcer m_announcer;
    ClassSettingsWatcher m_watcher;
};

} // namespace www
