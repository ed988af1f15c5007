// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "pages/PageSync.h"

#include "pages/DirUtils.h"

namespace www {

QByteArray MachineDir(const ServerConfig &config)
{
    return config.configDir + config.localAddress;
}

QByteArray SharedPageTree(const ServerConfig &config)
{
    return MachineDir(config) + QByteArrayLiteral("/www");
}

bool ShouldOfferImport(const ServerConfig &config)
{
    return DirExists(SharedPageTree(config));
}

bool ImportSharedPages(const ServerConfig &config, CopyProgress *progress,
                       const std::function<void()> &processPendingEvents, QString *error)
{
    if (ForceDirectories(config.webRoot, error) == ForceResult::Raised)
        return false;
    if (processPendingEvents)
        processPendingEvents();
    CopyTree(SharedPageTree(config), config.filesDir, progress);
    return true;
}

bool ExportLocalPages(const ServerConfig &config, PageStore &store, CopyProgress *progress,
                      QString *error)
{
    const QByteArray machineDir = MachineDir(config);
    if (ForceDirectories(machineDir, error) == ForceResult::Raised)
        return false;
    QByteArray source = config.webRoot;
    if (source.endsWith('/'))
        source.chop(1);
    CopyTree(source, machineDir + '/', progress);
    store.pagesSaved = false;
    return true;
}

} // namespace www
