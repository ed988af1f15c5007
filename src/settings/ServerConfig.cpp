// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "settings/ServerConfig.h"

#include "settings/Platform.h"
#include "settings/Settings.h"
#include "settings/Logging.h"

#include <QFile>
#include <QFileInfo>

namespace www {

namespace {

// A missing path, or a path that names a file, gives false.
bool isDirectory(const QByteArray &path)
{
    return QFileInfo(QFile::decodeName(path)).isDir();
}

} // namespace

QByteArray ResolveConfigDir(const QByteArray &programDir,
                            const std::optional<QByteArray> &fromCommandLine)
{
    // A command-line directory goes through DirectoryValue just as "Pfad" does. Without one, the
    // directory is searched for from programDir.
    return fromCommandLine ? platform::DirectoryValue(*fromCommandLine) : FindConfigDir(programDir);
}

ServerStartup ReadServerConfig(const QByteArray &programDir, const QByteArray &localAddress,
                               const ConfigOverrides &overrides)
{
    ServerStartup startup;
    ServerConfig &config = startup.config;
    config.localAddress = localAddress;
    config.configDir = ResolveConfigDir(programDir, overrides.configDir);
    // configDir ends with the separator, so plain concatenation gives the file path.
    config.iniPath = config.configDir + "www.ini";
    if (!isDirectory(config.configDir)) {
        qCWarning(lcSettings).noquote()
            << QStringLiteral("configuration directory %1 does not exist; using the default "
                              "settings")
                   .arg(QFile::decodeName(config.configDir));
    }

    const LoadedSettings settings = LoadSettings(config.iniPath, localAddress);
    // Each override replaces only its own value, and an unset one keeps what the file gave.
    config.port = overrides.port.value_or(settings.port);
    // An overridden files directory also rebuilds webRoot from it, so the file's webRoot cannot
    // disagree with it.
    if (overrides.filesDir) {
        config.filesDir = platform::DirectoryValue(*overrides.filesDir);
        config.webRoot = config.filesDir + "www" + platform::DirSeparator();
    } else {
        config.filesDir = settings.filesDir;
        config.webRoot = settings.webRoot;
    }
    config.largeDisplayAtStart = settings.largeDisplayAtStart;
    // Only domain has an override. platz and delay always come from the file.
    startup.domain = overrides.serverName.value_or(settings.domain);
    startup.platz = settings.platz;
    startup.delay = settings.delay;
    startup.settingsFromFile = settings.fromFile;

    // An empty files directory stands for the working directory, which exists.
    if (!config.filesDir.isEmpty() && !isDirectory(config.filesDir)) {
        qCWarning(lcSettings).noquote()
            << QStringLiteral("files directory %1 does not exist; no page is found until it "
                              "is created")
                   .arg(QFile::decodeName(config.filesDir));
    }
    return startup;
}

} // namespace www
