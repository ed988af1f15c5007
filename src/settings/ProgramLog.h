// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace www {

// The most a program's own message shows of its text (see LogLine): room for two paths
// and a settings value, so that a message is only ever cut when something is wrong.
inline constexpr qsizetype ProgramMessageLimit = 16384;

// The priority of a line on stderr, as syslog and the kernel number them.
enum class LogPriority { Error = 3, Warning = 4, Info = 6, Debug = 7 };

// Whether stderr is the systemd journal's stream: journalStream is the value of
// JOURNAL_STREAM ("<device>:<inode>"), which systemd sets for a service whose stderr it
// connects; the variable is inherited, so the stream itself must match too.
bool IsJournalStream(QByteArrayView journalStream);

// "<3>", "<4>", "<6>" or "<7>" when stderr is the journal, so that "journalctl -p err"
// finds the errors among the other lines; nothing on a terminal or in a file.
QByteArray PriorityPrefix(LogPriority priority);

// Where a program's messages go: one line each on stderr, "<program>: text", with the
// priority prefix on the journal; the text as LogLine writes it (control characters
// escaped, cut after ProgramMessageLimit bytes), so that a name or value in it that
// came from a file or a client never breaks or forges a line. Installs the Qt message handler, so
// the core's warnings (lcSettings and the like) and Qt's own come out the same way. writeLine gets
// each line without its line end; by default it is written to stderr at once.
void SetUpProgramLog(const QByteArray &program,
                     std::function<void(const QByteArray &line, LogPriority)> writeLine = {});

// One message, as SetUpProgramLog set it up.
void LogMessage(LogPriority priority, const QString &text);

} // namespace www
