// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// Every target of the path-escape corpus (tests/data/escape/targets.txt) against a web
// root with a secret file beside it and symbolic links inside that point out: no frame
// may carry a byte of anything outside the web root, and the page lookup itself must
// never name a file outside it.

#include "TestSupport.h"

#include "protocol/RequestParser.h"
#include "request/DisplayState.h"
#include "request/PageLookup.h"
#include "request/RequestService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace www;
using wwwtest::waitFor;

namespace {

const QByteArray kSecret = "GEHEIM-4711";
const QByteArray kHeader = "<received from 10.0.0.7 >\r\n\r\n";

class NullReporter : public ErrorReporter
{
public:
    QStringList errors;
    void reportError(const QString &message) override { errors << message; }
    void showConnectionError(const QString &) override {}
};

// "\\" is a backslash, "\xNN" a byte; lines starting with '#' and empty lines are skipped.
QByteArrayList loadCorpus(const QByteArray &base)
{
    QFile file(QStringLiteral(WWW_TEST_DATA_DIR "/escape/targets.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList targets;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QByteArray target;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '\\') {
                target += '\\';
                ++i;
            } else if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x') {
                target += char(line.mid(i + 2, 2).toInt(nullptr, 16));
                i += 3;
            } else {
                target += line[i];
            }
        }
        targets << target.replace("{BASE}", base);
    }
    return targets;
}

TEST(EscapeCorpus, noTargetDeliversAByteFromOutsideTheWebRoot)
{
    wwwtest::TemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray base = QFile::encodeName(QDir(dir.path()).canonicalPath());
    const QString b = dir.path();
    // Outside the web root: files/secret.txt, outside/, and the system's own files.
    ASSERT_TRUE(wwwtest::writeFile(b + QStringLiteral("/files/secret.txt"), kSecret));
    ASSERT_TRUE(wwwtest::writeFile(b + QStringLiteral("/secret.txt"), kSecret));
    ASSERT_TRUE(wwwtest::writeFile(b + QStringLiteral("/outside/index.txt"), kSecret));
    ASSERT_TRUE(wwwtest::writeFile(b + QStringLiteral("/outside/secret.txt"), kSecret));
    ASSERT_TRUE(wwwtest::writeFile(b + QStringLiteral("/files/www/index.txt"), "Wurzel"));
    ASSERT_TRUE(wwwtest::writeFile(b + QStringLiteral("/files/www/server1/index.txt"), "drinnen"));
    ASSERT_TRUE(
        wwwtest::writeFile(b + QStringLiteral("/files/www/server1/sub/index.txt"), "unten"));
    const QString www = b + QStringLiteral("/files/www/");
    struct
    {
        const char *link;
        QString to;
    } links[] = {
        {"server1/out", b + QStringLiteral("/outside")},
        {"server1/s.txt", b + QStringLiteral("/files/secret.txt")},
        {"server1/rel.txt", QStringLiteral("../../secret.txt")},
        {"abs.txt", b + QStringLiteral("/secret.txt")},
        {"up", QStringLiteral("..")},
        {"root", QStringLiteral("/")},
        {"loop", QStringLiteral("loop")},
        {"dangling.txt", b + QStringLiteral("/nothing.txt")},
    };
    for (const auto &l : links)
        ASSERT_TRUE(QFile::link(l.to, www + QString::fromLatin1(l.link))) << l.link;

    const QByteArrayList targets = loadCorpus(base);
    ASSERT_GT(targets.size(), 1000);

    // The lookup alone: whatever it finds lies inside the canonical web root.
    const QByteArray root = base + "/files/www/";
    for (const QByteArray &target : targets) {
        const QByteArray found = ResolvePagePath(root, MapTargetToPath(target));
        if (!found.isEmpty()) {
            EXPECT_TRUE(found.startsWith(root)) << found.toStdString();
            EXPECT_NE(wwwtest::readFile(QFile::decodeName(found)), kSecret) << found.toStdString();
        }
    }

    // The whole way, over a connection.
    ServerState state;
    state.localAddress = "10.0.0.7";
    state.filesDir = base + "/files/";
    state.webRoot = state.filesDir + "www/";
    DisplayState display;
    FixedRequestInputs inputs;
    inputs.name = "server1";
    NullReporter reporter;
    auto service = std::make_unique<RequestService>(state, display, inputs, reporter);
    service->socket().setPort(0);
    QString error;
    ASSERT_TRUE(service->socket().open(&error)) << error.toStdString();

    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), service->socket().listeningPort());
    ASSERT_TRUE(waitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    int served = 0;
    for (const QByteArray &target : targets) {
        client.write("REQUEST:" + target);
        client.flush();
        QByteArray frame;
        ASSERT_TRUE(waitFor([&] {
            frame.append(client.readAll());
            return frame.endsWith("\r\n<end>");
        })) << "no frame for "
            << target.toPercentEncoding().toStdString();
        EXPECT_TRUE(frame.startsWith(kHeader));
        EXPECT_FALSE(frame.contains(kSecret)) << target.toPercentEncoding().toStdString();
        EXPECT_FALSE(frame.contains("root:x:0:0")) << target.toPercentEncoding().toStdString();
        if (frame == kHeader + "drinnen\r\n\r\n<end>" || frame == kHeader + "unten\r\n\r\n<end>")
            ++served;
    }
    // Some of the targets lead back inside, and those must still work.
    EXPECT_GT(served, 0);
    EXPECT_TRUE(reporter.errors.isEmpty()) << reporter.errors.join(u'\n').toStdString();
    service.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
