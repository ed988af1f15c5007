// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "os/Desktop.h"
#include "browser/BrowserCommandLine.h"
#include "browser/BrowserWindow.h"
#include "client/NameService.h"
#include "settings/ProgramLog.h"
#include "settings/ServerConfig.h"
#include "text/LogLine.h"
#include "text/QtTranslation.h"
#include "text/Version.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

const char kNoDisplay[] =
    "www-browser: Keine grafische Anzeige gefunden (DISPLAY und WAYLAND_DISPLAY sind leer) – "
    "der Browser braucht einen Bildschirm.\n";

// Names the display that could not be reached: the first non-empty one of WAYLAND_DISPLAY, DISPLAY
// and QT_QPA_PLATFORM, empty when all three are.
void sayDisplayUnreachable()
{
    QByteArray display = qgetenv("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qgetenv("DISPLAY");
    if (display.isEmpty())
        display = qgetenv("QT_QPA_PLATFORM");
    std::fputs(("www-browser: Die grafische Anzeige „" + display
                + "“ ist nicht erreichbar – der Browser braucht einen Bildschirm.\n")
                   .constData(),
               stderr);
}

// Qt's messages while the platform plugin starts: when it cannot reach the display it
// ends the program with a page of text; we say it in one line instead.
bool g_starting = true;
// The handler that was in place before startupMessages; it gets every message once g_starting is
// false.
QtMessageHandler g_previous = nullptr;
// Non-fatal messages from the start, each with its category, kept to be replayed once the start
// has succeeded.
QList<std::tuple<QtMsgType, QString, QString>> g_held;

void startupMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!g_starting) {
        g_previous(type, context, message);
        return;
    }
    // A fatal message during startup ends the program at once with one line; std::_Exit runs no
    // atexit handlers and no static destructors.
    if (type == QtFatalMsg) {
        sayDisplayUnreachable();
        std::_Exit(1);
    }
    // The category is copied as a string, since the context's pointer need not outlive this call.
    g_held.append({type, QString::fromUtf8(context.category ? context.category : ""), message});
}

QIcon programIcon()
{
    // The bundled images in six sizes are used only when the icon theme has no www-browser icon.
    QIcon fallback;
    for (const int size : {16, 32, 48, 64, 128, 256})
        fallback.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/www-browser.png").arg(size));
    return QIcon::fromTheme(QStringLiteral("www-browser"), fallback);
}

// One line on stderr: names and values from www.ini may hold any bytes.
void say(const QByteArray &line)
{
    std::fputs(("www-browser: " + www::LogLine(line, www::ProgramMessageLimit) + '\n').constData(),
               stderr);
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const www::BrowserCommandLine commandLine =
        www::ParseBrowserCommandLine(args, QString::fromLatin1(www::kVersion));
    // When the parsed command line asks to end at once, its status is returned before any display
    // check or Qt setup.
    if (const std::optional<int> status = commandLine.exitNow())
        return *status;
    // Checked before QApplication exists, so a missing display gives one plain line instead of
    // Qt's own output.
    if (!www::os::HasGraphicalDisplay()) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }

    // The handler is installed only around the QApplication constructor; restoring the previous
    // one before the replay sends each held message on to it exactly once.
    g_previous = qInstallMessageHandler(startupMessages);
    QApplication app(argc, argv);
    g_starting = false;
    qInstallMessageHandler(g_previous);
    for (const auto &[type, category, message] : std::as_const(g_held)) {
        const QByteArray cat = category.toUtf8();
        // cat lives until the end of this iteration, so the category pointer stays valid while the
        // message is output; an empty category is passed as null.
        const QMessageLogContext context(nullptr, 0, nullptr, cat.isEmpty() ? nullptr : cat.constData());
        qt_message_output(type, context, message);
    }

    QString missing;
    if (!www::InstallGermanQtTranslation(&app, &missing))
        say("cannot read " + QFile::encodeName(missing)
            + "; Qt's own dialogs and menus stay English");
    QApplication::setApplicationName(QStringLiteral("www-browser"));
    QApplication::setOrganizationName(QStringLiteral("www-server"));
    QApplication::setApplicationVersion(QString::fromLatin1(www::kVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("www-browser"));
    QApplication::setWindowIcon(programIcon());

    // Found exactly as the servers find it.
    const QByteArray configDir = www::ResolveConfigDir(
        QFile::encodeName(QDir(QCoreApplication::applicationDirPath()).absolutePath()) + '/',
        commandLine.configDir);

    www::BrowserWindow::Options options;
    options.iniPath = configDir + "www.ini";
    options.port = commandLine.port;
    options.timeoutMs = commandLine.timeoutMs;

    www::BrowserWindow window(options);
    // What could not be read, and what is used instead: as the window read it.
    const www::NameService &names = window.names();
    // A port from the command line wins over the one the name service read.
    const QByteArray port = QByteArray::number(options.port.value_or(names.port()));
    // Reading problems are reported after the window is built, since its name service holds the
    // file state. A bad www-port value is reported only when the file was read and no command-line
    // port replaces it.
    if (names.fileState() != www::NameService::FileState::Read)
        say("cannot read " + options.iniPath + " ("
            + (names.fileState() == www::NameService::FileState::Missing
                   ? QByteArrayLiteral("no such file")
                   : names.fileError().toLocal8Bit())
            + "); no server names known, pages by address only, port " + port);
    else if (!names.badPortValue().isEmpty() && !options.port)
        say("www-port '" + names.badPortValue() + "' in " + options.iniPath
            + " is no port number (1-65535); using 5080");

    window.show();
    // Opened through a zero timer, so the window is shown and the event loop runs before the first
    // page is requested; window and commandLine live until exec returns, so the captured
    // references stay valid.
    if (!commandLine.target.isEmpty())
        QTimer::singleShot(0, &window, [&window, &commandLine] { window.open(commandLine.target); });
    return QApplication::exec();
}
