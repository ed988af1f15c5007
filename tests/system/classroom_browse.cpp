// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// classroom-browse: what the pupils' browser does for each target typed into its address
// line, without the window, for the class simulation of scripts/classroom-test.sh:
//
//   classroom-browse --config-dir DIR TARGET...
//
// Each TARGET ("zoo.de/seite.txt", "http://zoo.de/ag/") is taken apart, its server name
// resolved through the class's www.ini by the browser's name service, and asked for with
// the browser's request client (one connection per page, as the browser does). The frames
// go to stdout byte for byte, one after the other. Exit status 0 when every target was
// resolved and answered completely; 3 when a name is unknown; 4 when a request did not end
// with a complete frame (the outcome is named on stderr).

#include "client/NameService.h"
#include "client/PageRequest.h"
#include "client/Target.h"
#include "settings/ServerConfig.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

#include <cstdio>
#include <optional>

namespace {

constexpr int kTimeoutMs = 20000;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Arguments stay bytes (a server name may hold Windows-1252 umlauts, which a UTF-8
    // locale would not decode), so they are read from argv, not through QStringList.
    std::optional<QByteArray> given;
    QByteArrayList targets;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--config-dir" && i + 1 < argc)
            given = QByteArray(argv[++i]);
        else if (arg.startsWith("--config-dir="))
            given = arg.mid(int(sizeof "--config-dir=") - 1);
        else
            targets.append(arg);
    }
    const QByteArray dir =
        www::ResolveConfigDir(QFile::encodeName(QCoreApplication::applicationDirPath()) + '/', given);
    www::NameService names(dir + "www.ini");

    for (const QByteArray &typed : targets) {
        const www::TargetParts parts = www::SplitTarget(typed);
        const www::Resolution resolution = names.resolve(parts.server);
        if (resolution.kind != www::Resolution::Kind::Name
            && resolution.kind != www::Resolution::Kind::Address) {
            std::fprintf(stderr, "classroom-browse: %s: server name not known in %swww.ini\n",
                         parts.server.constData(), dir.constData());
            return 3;
        }
        www::PageRequest request;
        QEventLoop loop;
        QObject::connect(&request, &www::PageRequest::finished, &loop, &QEventLoop::quit);
        request.start(QString::fromLatin1(resolution.address), names.port(), parts.request,
                      kTimeoutMs);
        if (request.running())
            loop.exec();
        const QByteArray &bytes = request.receivedBytes();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        if (request.outcome() != www::PageRequest::Outcome::Complete) {
            std::fprintf(stderr, "classroom-browse: %s from %s: outcome %d %s\n",
                         parts.request.constData(), resolution.address.constData(),
                         int(request.outcome()), request.errorText().toLocal8Bit().constData());
            return 4;
        }
    }
    std::fflush(stdout);
    return 0;
}
