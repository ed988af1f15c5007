// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// classroom-teacher: the teacher's machine in the class simulation of
// scripts/classroom-test.sh. It does what www-class does, without the window: listens on
// the class port with ClassListener, keeps the class in a ClassView with the machines of
// www.ini (followed as the file changes, as the window follows it), and writes what the
// view shows to a file, one line each, times in milliseconds since the epoch:
//
//   listening <ms> <port>
//   online <ms> <address>              a tile turned online
//   offline <ms> <address>             ... and offline again
//   duplicate <ms> <address> <name>    its name is shown on another tile too
//   unique <ms> <address>              ... no longer
//   conflict <ms> <address>            a conflict was marked on it
//   request <ms> <server> <client> <outcome> <target>
//   counters <taken> <malformed> <rate-limited> <not-believed> <no-room>   at the end
//
// outcome is "page", "notfound" or "error"; names and targets are the bytes as announced,
// with bytes below 0x21, 0x7F and '%' written as '%' and two hexadecimal digits, so that
// a line splits at its blanks. SIGTERM ends it (exit status 0 after the counters line).
//
//   classroom-teacher --config-dir DIR --out FILE [--port N]

#include "classroom/ClassListener.h"
#include "classroom/ClassSettings.h"
#include "classroom/ClassView.h"
#include "settings/IniFile.h"
#include "settings/ServerConfig.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

QByteArray escaped(const QByteArray &bytes)
{
    QByteArray out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x21 || b == 0x7F || b == '%')
            out += '%' + QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
        else
            out += c;
    }
    return out;
}

QByteArray outcomeWord(www::Announcement::Outcome outcome)
{
    switch (outcome) {
    case www::Announcement::Outcome::Page:
        return "page";
    case www::Announcement::Outcome::NotFound:
        return "notfound";
    case www::Announcement::Outcome::Error:
        return "error";
    }
    return "?";
}

QByteArray now()
{
    return QByteArray::number(QDateTime::currentMSecsSinceEpoch());
}

} // namespace

int main(int argc, char **argv)
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    ::sigprocmask(SIG_BLOCK, &stop, nullptr);
    const int signalFd = ::signalfd(-1, &stop, SFD_CLOEXEC);
    if (signalFd < 0) {
        std::perror("classroom-teacher: signalfd");
        return 1;
    }

    QCoreApplication app(argc, argv);
    std::optional<QByteArray> given;
    QByteArray outPath;
    std::optional<quint16> port;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray option = argv[i];
        const QByteArray value = argv[i + 1];
        if (option == "--config-dir")
            given = value;
        else if (option == "--out")
            outPath = value;
        else if (option == "--port")
            port = quint16(value.toUInt());
    }
    if (outPath.isEmpty() || !given) {
        std::fputs("usage: classroom-teacher --config-dir DIR --out FILE [--port N]\n", stderr);
        return 2;
    }
    std::FILE *out = std::fopen(outPath.constData(), "a");
    if (!out) {
        std::perror(outPath.constData());
        return 1;
    }
    const auto write = [out](const QByteArray &line) {
        std::fputs((line + '\n').constData(), out);
        std::fflush(out);
    };

    const QByteArray configDir = www::ResolveConfigDir(
        QFile::encodeName(QCoreApplication::applicationDirPath()) + '/', given);
    const QByteArray iniPath = configDir + "www.ini";

    www::ClassView view;

    // What the view shows of each machine, to write only what changes.
    struct Seen
    {
        bool online = false;
        bool duplicate = false;
        bool conflict = false;
    };
    QHash<QByteArray, Seen> seen;
    QObject::connect(&view, &www::ClassView::machinesChanged, [&] {
        for (const www::MachineTile &tile : view.machines()) {
            Seen &was = seen[tile.address];
            if (tile.online != was.online)
                write((tile.online ? "online " : "offline ") + now() + ' ' + tile.address);
            if (tile.duplicateName != was.duplicate)
                write(tile.duplicateName ? "duplicate " + now() + ' ' + tile.address + ' '
                                               + escaped(tile.serverName())
                                         : "unique " + now() + ' ' + tile.address);
            if (tile.conflict && !was.conflict)
                write("conflict " + now() + ' ' + tile.address);
            was = {tile.online, tile.duplicateName, tile.conflict};
        }
    });
    // One line per request, with its outcome: when it is answered (a request heard arriving
    // is written when its answer settles it; one given up is written as "none").
    const auto writeRequest = [&](const www::ClassRequest &r) {
        if (!r.isSettled())
            return;
        write("request " + now() + ' ' + r.server + ' ' + r.client + ' '
              + (r.noAnswer ? QByteArray("none") : outcomeWord(r.outcome)) + ' '
              + escaped(r.target));
    };
    QObject::connect(&view, &www::ClassView::requestSeen, writeRequest);
    QObject::connect(&view, &www::ClassView::requestUpdated, writeRequest);

    // The machines of www.ini, followed as the desktop programs save theirs.
    www::ClassSettingsWatcher watcher(iniPath);
    const auto applyRoster = [&] {
        www::IniFile ini(iniPath);
        ini.setContents(watcher.contents());
        view.setRoster(www::ReadClassRoster(ini));
    };
    QObject::connect(&watcher, &www::ClassSettingsWatcher::fileChanged, applyRoster);
    watcher.start(500);
    applyRoster();

    www::ClassListener listener;
    listener.setView(&view);
    QString error;
    const quint16 classPort = port.value_or(watcher.settings().port);
    if (!listener.listen(classPort, &error)) {
        std::fprintf(stderr, "classroom-teacher: cannot listen on UDP port %u: %s\n", classPort,
                     error.toLocal8Bit().constData());
        return 1;
    }
    write("listening " + now() + ' ' + QByteArray::number(classPort));

    QSocketNotifier signalNotifier {qintptr(signalFd), QSocketNotifier::Read};
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        signalfd_siginfo info {};
        if (::read(signalFd, &info, sizeof info) == ssize_t(sizeof info))
            QCoreApplication::quit();
    });
    QCoreApplication::exec();

    const www::ClassView::Counters c = view.counters();
    write("counters " + QByteArray::number(c.taken) + ' ' + QByteArray::number(c.malformed) + ' '
          + QByteArray::number(c.rateLimited) + ' ' + QByteArray::number(c.notBelieved) + ' '
          + QByteArray::number(c.noRoom));
    std::fclose(out);
    return 0;
}
