// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "pages/PageSync.h"

#include "pages/DirUtils.h"
#include "text/Cp1252.h"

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
                      QString *error, CopyTreeResult *copied)
{
    const QByteArray machineDir = MachineDir(config);
    if (ForceDirectories(machineDir, error) == ForceResult::Raised)
        return false;
    QByteArray source = config.webRoot;
    if (source.endsWith('/'))
        source.chop(1);
    const CopyTreeResult result = CopyTree(source, machineDir + '/', progress);
    if (copied)
        *copied = result;
    store.pagesSaved = false;
    return true;
}

QString ConfigurationSavedText(const QByteArray &serverName, const QByteArray &seat,
                               const std::optional<CopyTreeResult> &copied)
{
    const auto quoted = [](const QByteArray &value) {
        return value.isEmpty() ? QStringLiteral("(leer)")
                               : QStringLiteral("„") + fromCp1252(value) + QStringLiteral("“");
    };
    QString text = QStringLiteral("Gespeichert: Servername ") + quoted(serverName)
                   + QStringLiteral(" und Platz ") + quoted(seat) + QStringLiteral(" in www.ini, ");
    if (!copied) {
        text += QStringLiteral("keine Seiten kopiert (es gibt noch keinen Web-Ordner).");
        return text;
    }
    const int files = copied->filesCopied;
    text += files == 0   ? QStringLiteral("keine Seite")
            : files == 1 ? QStringLiteral("1 Seite")
                         : QStringLiteral("%1 Seiten").arg(files);
    text += QStringLiteral(" ins Konfigurationsverzeichnis kopiert");
    if (copied->failedItems > 0)
        text += QStringLiteral(", %1 nicht kopiert").arg(copied->failedItems);
    if (copied->cancelled)
        text += QStringLiteral(", abgebrochen");
    return text + QLatin1Char('.');
}

} // namespace www
