// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <chrono>
#include <thread>

namespace wwwtest {

TemporaryDir::TemporaryDir()
{
    // Auto-removal is off because the destructor removes the tree itself with removeTree(), which
    // also handles names that are not UTF-8 and folders the test made unreadable.
    setAutoRemove(false);
}

TemporaryDir::~TemporaryDir()
{
    // Only a directory that was actually created is removed.
    if (isValid())
        removeTree(QFile::encodeName(path()));
}

bool waitFor(const std::function<bool()> &pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        // Once the deadline has passed, pred() is asked one last time, so a condition that became
        // true during the last round still counts.
        if (deadline.hasExpired())
            return pred();
        // Each round processes events for at most 20 ms. processEvents() alone does not carry out
        // deleteLater(), so deferred deletions are sent explicitly. The 1 ms sleep keeps the loop
        // from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

bool waitWithoutLoop(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        // Polls every 200 µs without touching any event loop.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

bool waitForPostedEvents(int timeoutMs)
{
    // The receiver goes with this call: a marker still queued after a timeout is dropped.
    QObject receiver;
    bool delivered = false;
    // The queued call goes to the back of the posted-event queue, so once it has run, everything
    // posted before it has been delivered too.
    QMetaObject::invokeMethod(
        &receiver, [&delivered] { delivered = true; }, Qt::QueuedConnection);
    return waitFor([&delivered] { return delivered; }, timeoutMs);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncate, so that writing shorter content over an existing file leaves none of the old tail
    // behind.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as a failure.
    return file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened and an empty file both give an empty array.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool makeServer1Tree(const QString &root)
{
    // Both "files/www/server1/" and "config" are created below root, which must end in '/'.
    return writeFile(root + QStringLiteral("files/www/server1/index.txt"), "Hallo\r\n")
           && QDir().mkpath(root + QStringLiteral("config"));
}

CapturedMessages *CapturedMessages::s_current = nullptr;

CapturedMessages::CapturedMessages(const char *category)
    : m_category(category)
    , m_previous(qInstallMessageHandler(&CapturedMessages::handle))
{
    s_current = this;
}

CapturedMessages::~CapturedMessages()
{
    s_current = nullptr;
    qInstallMessageHandler(m_previous);
}

void CapturedMessages::handle(QtMsgType type, const QMessageLogContext &context,
                              const QString &text)
{
    CapturedMessages *self = s_current;
    // Only messages whose category name matches exactly are kept. Messages without a category, and
    // messages of other categories, go on to the previous handler.
    if (self && context.category && qstrcmp(context.category, self->m_category) == 0) {
        self->lines.append(text);
        return;
    }
    if (self && self->m_previous)
        self->m_previous(type, context, text);
}

ProgramRun runWithoutDisplay(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(env);
    process.start(program, args);
    ProgramRun run;
    run.finished = process.waitForFinished(timeoutMs);
    // After a timeout the process is killed and then waited for with Qt's default wait, so
    // exitCode and the output are read from a process that has ended.
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace wwwtest
