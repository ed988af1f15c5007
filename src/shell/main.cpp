// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/FileDescriptors.h"
#include "request/MemoryTuning.h"
#include "settings/CommandLine.h"
#include "settings/ProgramLog.h"
#include "shell/Application.h"
#include "shell/LargeDisplay.h"
#include "shell/ServerWindow.h"
#include "shell/TerminationSignal.h"
#include "text/QtTranslation.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

const char kSynopsis[] = "www-server [LOCAL_ADDRESS]";

const char kHelp[] =
    "Usage: www-server [LOCAL_ADDRESS]\n"
    "\n"
    "The WWW server of the classroom web simulation, with its window: the request log,\n"
    "the large display for the projector and the page editor.\n"
    "LOCAL_ADDRESS names this server in every response frame and its section in\n"
    "www.ini; without it the program offers this machine's IPv4 addresses to choose from.\n"
    "\n"
    "Settings come from www.ini in the configuration directory (\"Pfad\" in\n"
    "Tavrix.INI beside the program or in /etc/www-server/; else the program's\n"
    "directory or ~/.config/www-server/).\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help\n"
    "  --version      show the version\n"
    "Qt's own options (-platform, -display, -style, -geometry ...) are passed on to Qt.\n"
    "\n"
    "SIGTERM (a logout or shutdown that asks nobody) copies the pages saved since the\n"
    "last copy into the configuration directory, where no newer copy is replaced, and\n"
    "ends the program without a question.\n"
    "\n"
    "Exit status: 0 when the window was closed or SIGTERM ended it; 1 no graphical\n"
    "display; 2 usage.\n"
    "Without a graphical desktop, www-serverd answers the requests instead.\n";

// Qt's options that QApplication takes from the command line itself.
const char *const kQtOptionsWithValue[] = {
    "platform",   "platformpluginpath", "platformtheme",   "plugin",      "display",      "style",
    "stylesheet", "geometry",           "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
};
const char *const kQtSwitches[] = {"reverse", "nograb", "dograb", "sync"};

constexpr int kExitNoDisplay = 1;

} // namespace

int main(int argc, char *argv[])
{
    www::KeepFreedMemoryForReuse();
    www::PrepareFileDescriptors();

    www::CommandLine cli(QStringLiteral("www-server"), QString::fromLatin1(kSynopsis),
                         QString::fromLatin1(kHelp));
    cli.setSingleDashLongOptions();
    for (const char *name : kQtOptionsWithValue)
        cli.addOption({QString::fromLatin1(name)}, QStringLiteral("VALUE"));
    for (const char *name : kQtSwitches)
        cli.addOption({QString::fromLatin1(name)});
    // The first argument is this server's address text, taken unchanged; further ones are
    // not used.
    if (const std::optional<int> exit = cli.parse(argc, argv, 0, -1))
        return *exit;

    if (!www::GraphicalDisplayAvailable(cli.isSet(QStringLiteral("platform")),
                                        qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"),
                                        qgetenv("WAYLAND_DISPLAY"))) {
        std::fputs(QStringLiteral("www-server: Das Programm braucht einen grafischen Desktop "
                                  "(keine Anzeige gefunden); ohne Desktop beantwortet "
                                  "www-serverd die Anfragen.\n")
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return kExitNoDisplay;
    }

    www::SetUpProgramLog("www-server");
    www::Application app(argc, argv);
    www::SetProgramIdentity();
    QString missing;
    if (!www::InstallGermanQtTranslation(&app, &missing))
        www::LogMessage(
            www::LogPriority::Warning,
            QStringLiteral("cannot read %1; Qt's own dialogs and menus stay English").arg(missing));
    // An allowed close of the main window ends the program, even while the large display
    // is still on screen; nothing else does.
    QApplication::setQuitOnLastWindowClosed(false);

    www::ServerWindow::Options options;
    options.programDir =
        QFile::encodeName(QDir(QCoreApplication::applicationDirPath()).absolutePath()) + '/';
    options.args = cli.arguments();

    {
        // Created in this order and destroyed in the reverse one: the large display first,
        // then the main window, whose destructor closes the listening socket.
        auto window = std::make_unique<www::ServerWindow>(options);
        auto largeDisplay = std::make_unique<www::LargeDisplay>(window->display());
        window->setLargeDisplay(largeDisplay.get());
        // SIGTERM (a logout or shutdown that asks nobody): the pages saved since the last
        // copy are copied, nothing is asked, and the program ends with 0.
        www::TerminationSignal termination;
        QObject::connect(&termination, &www::TerminationSignal::received, window.get(),
                         &www::ServerWindow::endUnattended);
        window->show();
        QApplication::exec();
        largeDisplay.reset();
        window.reset();
    }
    return www::kExitSuccess;
}
