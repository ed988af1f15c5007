// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QByteArray>

namespace www {

// Where the settings files live and how their path values read. The settings were written
// for Windows machines ("c:\windows\temp", backslashes, a configuration directory beside
// the program); the same rules hold on Linux, with stand-ins for the Windows places. What
// the two systems do differently is asked of src/os.
namespace platform {

// The directory separator that configDir, filesDir and webRoot end with: '/' (Windows
// takes it as well as '\\', and Qt writes it so).
char DirSeparator();

// A directory value from a settings file ("Pfad", "www-files") or the command line as a
// path, ending with the separator; the empty text stays empty. A backslash stands for '/'
// (the values are typed on Windows machines of the class; "\\server\share" becomes
// "//server/share/", which Windows reads as the same share).
QByteArray DirectoryValue(QByteArray value);

// Default of "www-files": the system's temporary directory (where Windows has
// "c:\windows\temp"), without a trailing separator, as it would stand in the file.
QByteArray DefaultFilesDir();

// The suite settings file: "Tavrix.INI" beside the program in any letter case, then in
// the system-wide directory; a file of any kind but a directory (reading it decides
// whether it can be read). Empty when there is none.
QByteArray FindSuiteSettingsFile(const QByteArray &programDir);

// The configuration directory when "Pfad" gives none: the program's directory when we may
// write there and it is no system directory of programs (see IsSystemProgramDir),
// otherwise the user's configuration directory. Ends with the separator.
QByteArray DefaultConfigDir(const QByteArray &programDir);

// True for a directory that the system keeps programs in (/usr/bin, /bin, /usr/local/bin,
// the sbin and libexec directories, /usr/games, below /usr/lib and /usr/share, and the
// directory this build installs its programs into; on Windows Program Files and the
// Windows folder and everything below them), judged by its real path, so /bin through
// the merged-/usr link counts too. Root may write there, but www.ini and the page
// folders must never land among the system's programs; a copy of the programs in a folder
// of its own may keep its settings beside it.
bool IsSystemProgramDir(const QByteArray &dir);

// The user's configuration directory (~/.config/www-server/, honouring XDG_CONFIG_HOME). Ends with
// the separator. It may not exist yet.
QByteArray UserConfigDir();

// Creates dir when it is the user's configuration directory (which we own); any other
// missing directory is left missing, so that writing there fails as it should.
void PrepareConfigDirForWriting(const QByteArray &dir);

// The system-wide directory searched for the suite settings file ("/etc/www-server/",
// on Windows "C:/ProgramData/www-server/").
// Tests point it elsewhere; an empty text switches the search off.
QByteArray SystemConfigDir();
void SetSystemConfigDir(const QByteArray &dir);

// The system-wide directory and the user's folder as the programs' --help names them
// ("/etc/www-server/" and "~/.config/www-server/" on Linux).
QString SystemConfigDirText();
QString UserConfigDirText();

} // namespace platform

} // namespace www
