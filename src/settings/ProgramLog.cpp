// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "settings/ProgramLog.h"

#include "os/Console.h"
#include "text/LogLine.h"

#include <QtGlobal>

namespace www {

namespace {

// Both are set by SetUpProgramLog. Before it runs, g_program is empty and LogMessage writes to
// stderr directly.
QByteArray g_program;
std::function<void(const QByteArray &, LogPriority)> g_writeLine;

// Adds the line end here because writeLine callers get each line without one.
void writeToStderr(const QByteArray &line, LogPriority)
{
    // A stderr that takes nothing loses the line: there is nowhere else to say it.
    const QByteArray bytes = line + '\n';
    os::WriteAll(os::StandardStream::Error, bytes.constData(), bytes.size(), nullptr);
}

// Critical and fatal messages both fall through to Error, and so does any type the switch does not
// list.
LogPriority priorityOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return LogPriority::Debug;
    case QtInfoMsg:
        return LogPriority::Info;
    case QtWarningMsg:
        return LogPriority::Warning;
    case QtCriticalMsg:
    case QtFatalMsg:
        break;
    }
    return LogPriority::Error;
}

void handleQtMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    LogMessage(priorityOf(type), text);
}

} // namespace

// For example, "2049:1234" splits at the colon into device 2049 and inode 1234, and the result is
// true only if stderr's file id has both. A missing colon, a leading colon or a non-number on
// either side gives false.
bool IsJournalStream(QByteArrayView journalStream)
{
    const qsizetype colon = journalStream.indexOf(':');
    if (colon <= 0)
        return false;
    bool deviceOk = false;
    bool inodeOk = false;
    const qulonglong device = journalStream.first(colon).toULongLong(&deviceOk);
    const qulonglong inode = journalStream.sliced(colon + 1).toULongLong(&inodeOk);
    if (!deviceOk || !inodeOk)
        return false;
    const std::optional<os::FileId> id = os::StandardStreamId(os::StandardStream::Error);
    return id && id->device == device && id->index == inode;
}

QByteArray PriorityPrefix(LogPriority priority)
{
    // Decided once: stderr does not change while the program runs.
    static const bool journal = IsJournalStream(qgetenv("JOURNAL_STREAM"));
    if (!journal)
        return QByteArray();
    return '<' + QByteArray::number(int(priority)) + '>';
}

void SetUpProgramLog(const QByteArray &program,
                     std::function<void(const QByteArray &, LogPriority)> writeLine)
{
    g_program = program;
    // A null writeLine falls back to the direct stderr writer.
    g_writeLine = writeLine ? std::move(writeLine) : writeToStderr;
    // Qt's own messages now reach LogMessage, so g_program is assigned first.
    qInstallMessageHandler(handleQtMessage);
}

void LogMessage(LogPriority priority, const QString &text)
{
    // The text is converted to the local 8-bit encoding before LogLine escapes and cuts it. The
    // prefix and program name are not cut.
    const QByteArray line = PriorityPrefix(priority) + g_program + ": "
                            + LogLine(text.toLocal8Bit(), ProgramMessageLimit);
    // Covers a message that arrives before SetUpProgramLog.
    if (g_writeLine)
        g_writeLine(line, priority);
    else
        writeToStderr(line, priority);
}

} // namespace www
