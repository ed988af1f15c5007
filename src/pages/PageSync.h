// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "pages/CopyTree.h"
#include "settings/ServerConfig.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace www {

// What the page store keeps between the editor's commands.
struct PageStore
{
    // A page was written since the pages were last copied to the configuration directory.
    bool PagesSaved = false;
};

// Paths of the shared configuration directory, joined as plain strings (ConfigDir ends
// with '/').
// ConfigDir + LocalAddress: this machine's folder.
QByteArray MachineDir(const ServerConfig &config);
// ConfigDir + LocalAddress + "/www": this machine's pages.
QByteArray SharedPageTree(const ServerConfig &config);

// Whether the start-up import question is to be asked at all: the shared page tree
// exists. Without it nothing is asked, created or copied.
bool ShouldOfferImport(const ServerConfig &config);

// TForm2::ImportPages after a Yes to the question, without the question and the hourglass (the
// window's part): forces WebRoot (a plain failure is ignored), runs processPendingEvents once (may
// be empty), then copies the shared page tree into FilesDir, which fills WebRoot. Returns false
// with *error set only when forcing WebRoot raised; the caller ends the timer tick with that error.
bool ImportSharedPages(const ServerConfig &config, CopyProgress *progress,
                       const std::function<void()> &processPendingEvents, QString *error);

// TForm2::ExportPages without the hourglass: forces the machine folder (a plain failure is
// ignored), copies WebRoot less one trailing '/' into MachineDir + "/", and clears
// store.PagesSaved, whatever the copy did. Does not test whether WebRoot exists; the callers
// do that first with DirExists. Returns false with *error set, PagesSaved unchanged and
// nothing copied, when forcing the machine folder raised (a relative ConfigDir whose
// first folder is missing).
bool ExportLocalPages(const ServerConfig &config, PageStore &store, CopyProgress *progress,
                      QString *error);

} // namespace www
