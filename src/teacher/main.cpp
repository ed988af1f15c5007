// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "os/Desktop.h"
#include "settings/ProgramLog.h"
#include "settings/ServerConfig.h"
#include "teacher/TeacherCommandLine.h"
#include "teacher/TeacherWindow.h"
#include "text/QtTranslation.h"
#include "text/Version.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>

#include <cstdio>

namespace {

// Prefers the desktop theme's www-class icon; the bundled PNGs at six sizes are the fallback, so
// there is an icon even without a theme.
QIcon programIcon()
{
    QIcon fallback;
    for (const int size : {16, 32, 48, 64, 128, 256})
        fallback.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/www-class.png").arg(size));
    return QIcon::fromTheme(QStringLiteral("www-class"), fallback);
}

// Goes through the program log at warning priority, so these lines look like the core's own
// warnings.
void warn(const QString &text)
{
    www::LogMessage(www::LogPriority::Warning, text);
}

} // namespace

int main(int argc, char *argv[])
{
    // The arguments arrive as local 8-bit bytes and are decoded once here for the parser.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const www::TeacherCommandLine commandLine =
        www::ParseTeacherCommandLine(args, QString::fromLatin1(www::kVersion));
    // When the parsed command line asks to end at once, its status becomes the exit code, and no
    // display or window is needed.
    if (const std::optional<int> status = commandLine.exitNow())
        return *status;
    // Checked before QApplication is constructed, so a machine without a display gets this German
    // message and exit code 1 before Qt tries to open one.
    if (!www::os::HasGraphicalDisplay()) {
        std::fputs(QStringLiteral("www-class: Keine grafische Anzeige gefunden (DISPLAY und "
                                  "WAYLAND_DISPLAY sind leer) – die Klassenansicht braucht "
                                  "einen Bildschirm.\n")
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return 1;
    }

    // The core's warnings (a www.ini that cannot be read, a klassen-port that is no port)
    // come out as "www-class: ..." lines, like the servers' do.
    www::SetUpProgramLog("www-class");
    QApplication app(argc, argv);
    QString missing;
    // A missing Qt translation only warns: the program runs on with Qt's English texts, and
    // missing names the file that could not be read.
    if (!www::InstallGermanQtTranslation(&app, &missing))
        warn(
            QStringLiteral("cannot read %1; Qt's own dialogs and menus stay English").arg(missing));
    QApplication::setApplicationName(QStringLiteral("www-class"));
    QApplication::setOrganizationName(QStringLiteral("www-server"));
    QApplication::setApplicationVersion(QString::fromLatin1(www::kVersion));
    // Lets the desktop match the window to its www-class desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("www-class"));
    QApplication::setWindowIcon(programIcon());

    // Found exactly as the servers find it.
    www::TeacherWindow::Options options;
    // The executable's own directory, with the trailing '/' that Options expects, is combined with
    // the command line's directory choice.
    options.configDir = www::ResolveConfigDir(
        QFile::encodeName(QDir(QCoreApplication::applicationDirPath()).absolutePath()) + '/',
        commandLine.configDir);
    options.port = commandLine.port;
    www::TeacherWindow window(options);

    // What could not be read or opened, and what is used instead.
    const QString ini = QFile::decodeName(window.iniPath());
    const quint16 port = options.port.value_or(window.watcher().settings().port);
    switch (window.watcher().fileState()) {
    case www::ClassSettingsWatcher::FileState::Missing:
        warn(QStringLiteral("cannot read %1 (no such file); no machines listed, the class "
                            "view counts as off, listening on UDP port %2")
                 .arg(ini)
                 .arg(port));
        break;
    case www::ClassSettingsWatcher::FileState::Unreadable:
        warn(QStringLiteral("cannot read %1 (%2); no machines listed, the class view counts "
                            "as off, listening on UDP port %3")
                 .arg(ini, window.watcher().fileError())
                 .arg(port));
        break;
    case www::ClassSettingsWatcher::FileState::Read:
        break;
    }
    // Not being able to listen is an error, yet the window still opens.
    if (!window.listenError().isEmpty())
        www::LogMessage(www::LogPriority::Error,
                        QStringLiteral("cannot listen on UDP port %1: %2; the class cannot be "
                                       "heard")
                            .arg(port)
                            .arg(window.listenError()));

    window.show();
    return QApplication::exec();
}
