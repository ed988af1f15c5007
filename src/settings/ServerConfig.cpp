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

bool isDirectory(const QByteArray &path)
{
    return QFileInfo(QFile::decodeName(path)).isDir();
}

} // namespace

QByteArray ResolveConfigDir(const QByteArray &programDir,
                            const std::optional<QByteArray> &fromCommandLine)
{
    return fromCommandLine ? platform::DirectoryValue(*fromCommandLine) : FindConfigDir(programDir);
}

ServerStartup ReadServerConfig(const QByteArray &programDir, const QByteArray &localAddress,
                               const ConfigOverrides &overrides)
{
    ServerStartup startup;
    ServerConfig &config = startup.config;
    config.LocalAddress = localAddress;
    config.ConfigDir = ResolveConfigDir(programDir, overrides.configDir);
    config.IniPath = config.ConfigDir + "www.ini";
    if (!isDirectory(config.ConfigDir)) {
        qCWarning(lcSettings).noquote()
            << QStringLiteral("configuration directory %1 does not exist; using the default "
                              "settings")
                   .arg(QFile::decodeName(config.ConfigDir));
    }

    const LoadedSettings settings = LoadSettings(config.IniPath, localAddress);
    config.Port = overrides.port.value_or(settings.port);
    if (overrides.filesDir) {
        config.FilesDir = platform::DirectoryValue(*overrides.filesDir);
        config.WebRoot = config.FilesDir + "www" + platform::DirSeparator();
    } else {
        config.FilesDir = settings.filesDir;
        config.WebRoot = settings.webRoot;
    }
    config.LargeDisplayAtStart = settings.largeDisplayAtStart;
    startup.domain = overrides.serverName.value_or(settings.domain);
    startup.platz = settings.platz;
    startup.delay = settings.delay;
    startup.settingsFromFile = settings.fromFile;

    // An empty files directory stands for the working directory, which exists.
    if (!config.FilesDir.isEmpty() && !isDirectory(config.FilesDir)) {
        qCWarning(lcSettings).noquote()
            << QStringLiteral("files directory %1 does not exist; no page is found until it "
                              "is created")
                   .arg(QFile::decodeName(config.FilesDir));
    }
    return startup;
}

} // namespace www
