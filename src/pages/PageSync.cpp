// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "pages/PageSync.h"

#include "pages/DirUtils.h"

namespace www {

QByteArray MachineDir(const ServerState &state)
{
    return state.ConfigDir + state.LocalAddress;
}

QByteArray SharedPageTree(const ServerState &state)
{
    return MachineDir(state) + QByteArrayLiteral("/www");
}

bool ShouldOfferImport(const ServerState &state)
{
    return DirExists(SharedPageTree(state));
}

bool ImportSharedPages(const ServerState &state, CopyProgress *progress,
                       const std::function<void()> &processPendingEvents, QString *error)
{
    if (ForceDirectories(state.WebRoot, error) == ForceResult::Raised)
        return false;
    if (processPendingEvents)
        processPendingEvents();
    CopyTree(SharedPageTree(state), state.FilesDir, progress);
    return true;
}

bool ExportLocalPages(ServerState &state, CopyProgress *progress, QString *error)
{
    const QByteArray machineDir = MachineDir(state);
    if (ForceDirectories(machineDir, error) == ForceResult::Raised)
        return false;
    QByteArray source = state.WebRoot;
    if (source.endsWith('/'))
        source.chop(1);
    CopyTree(source, machineDir + '/', progress);
    state.PagesSaved = false;
    return true;
}

} // namespace www
