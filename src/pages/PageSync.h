// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include "pages/CopyTree.h"
#include "settings/ServerConfig.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace www {

// What the page store keeps between the editor's commands.
struct PageStore
{
    // A page was written since the pages were last copied to the configuration directory.
    bool pagesSaved = false;
};

// Paths of the shared configuration directory, joined as plain strings (configDir ends
// with '/').
// configDir + localAddress: this machine's folder.
QByteArray MachineDir(const ServerConfig &config);
// configDir + localAddress + "/www": this machine's pages.
QByteArray SharedPageTree(const ServerConfig &config);

// Whether the start-up import question is to be asked at all: the shared page tree
// exists. Without it nothing is asked, created or copied.
bool ShouldOfferImport(const ServerConfig &config);

// What the page import would do now, writing nothing: the pages it would fetch
// (filesCopied) and the ones it would keep because this machine's copy is newer
// (keptNewer). For the explanation under the import question.
CopyTreeResult PlanImport(const ServerConfig &config);

// The page import after a Yes to the question, without the question and the hourglass
// (the window's part): forces webRoot (a plain failure is ignored), runs
// processPendingEvents once (may be empty), then copies the shared page tree into
// filesDir, which fills webRoot. A page of the web root that was saved later than its
// shared copy and holds other bytes is kept (ReplaceRule::UnlessNewer), and listed in
// copied->keptNewer. Returns false with *error set only when forcing webRoot raised; the
// caller ends the timer tick with that error.
bool ImportSharedPages(const ServerConfig &config, CopyProgress *progress,
                       const std::function<void()> &processPendingEvents, QString *error,
                       CopyTreeResult *copied = nullptr);

// The page export without the hourglass: forces the machine folder (a plain failure is
// ignored), copies webRoot less one trailing '/' into MachineDir + "/", and clears
// store.pagesSaved, whatever the copy did. Does not test whether webRoot exists; the callers
// do that first with DirExists. Returns false with *error set, pagesSaved unchanged and
// nothing copied, when forcing the machine folder raised (a relative configDir whose
// first folder is missing).
// replace: ReplaceRule::UnlessNewer when nobody can be asked (the program is told to end):
// a shared page that is newer than this machine's copy is then kept.
bool ExportLocalPages(const ServerConfig &config, PageStore &store, CopyProgress *progress,
                      QString *error, CopyTreeResult *copied = nullptr,
                      ReplaceRule replace = ReplaceRule::Always);

// What saving the configuration says when it is done: the server name and seat written to
// www.ini, and how many pages were copied (copied is empty when there was no web root to
// copy), e.g. "Gespeichert: Servername „zoo.de“ und Platz „3“ in www.ini, 4 Seiten ins
// Konfigurationsverzeichnis kopiert."
QString ConfigurationSavedText(const QByteArray &serverName, const QByteArray &seat,
                               const std::optional<CopyTreeResult> &copied);

// Under the import question, what answering Yes will do, from PlanImport, in short lines:
// "3 Seiten werden geholt." LF "1 Seite ist hier neuer und bleibt:" LF "zoo.de/index.txt".
QString ImportPlanText(const CopyTreeResult &plan);

// After the import, for the line under the editor: "Aus dem Konfigurationsverzeichnis
// geholt: 3 Seiten." and, when pages were kept, how many.
QString ImportDoneText(const CopyTreeResult &copied);

// After an import that kept pages: which ones, why, when each copy was saved, and how
// they reach the configuration directory. Empty when none was kept.
QString KeptPagesText(const CopyTreeResult &copied);

} // namespace www
