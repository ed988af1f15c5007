// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "pages/PageSync.h"

#include "pages/DirUtils.h"
#include "text/Cp1252.h"

#include <QDateTime>
#include <QStringList>

namespace www {

QByteArray MachineDir(const ServerConfig &config)
{
    // Plain concatenation with no separator added, so it depends on configDir ending in '/':
    // "cfg/" + "pc3" gives "cfg/pc3".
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

namespace {

CopyTreeOptions importOptions()
{
    CopyTreeOptions options;
    // UnlessNewer keeps a web-root page saved later than its shared copy; PlanImport and
    // ImportSharedPages both take these options, so the plan shown matches the copy done.
    options.replace = ReplaceRule::UnlessNewer;
    return options;
}

} // namespace

CopyTreeResult PlanImport(const ServerConfig &config)
{
    CopyTreeOptions options = importOptions();
    // With dryRun set and no progress object, CopyTree only counts what it would fetch and keep,
    // writing nothing.
    options.dryRun = true;
    return CopyTree(SharedPageTree(config), config.filesDir, nullptr, options);
}

bool ImportSharedPages(const ServerConfig &config, CopyProgress *progress,
                       const std::function<void()> &processPendingEvents, QString *error,
                       CopyTreeResult *copied)
{
    // Only Raised stops the import; Failed is ignored, so the copy still runs and reports its own
    // failures.
    if (ForceDirectories(config.webRoot, error) == ForceResult::Raised)
        return false;
    // The caller's hook gets one run before the copy, which may take long; an empty function is
    // skipped.
    if (processPendingEvents)
        processPendingEvents();
    const CopyTreeResult result =
        CopyTree(SharedPageTree(config), config.filesDir, progress, importOptions());
    if (copied)
        *copied = result;
    return true;
}

bool ExportLocalPages(const ServerConfig &config, PageStore &store, CopyProgress *progress,
                      QString *error, CopyTreeResult *copied, ReplaceRule replace)
{
    const QByteArray machineDir = MachineDir(config);
    // As in the import, only Raised ends the export; a relative configDir whose first folder is
    // missing is the case that raises.
    if (ForceDirectories(machineDir, error) == ForceResult::Raised)
        return false;
    QByteArray source = config.webRoot;
    // For webRoot "web/" and machine folder "cfg/pc3", CopyTree gets "web" as source and
    // "cfg/pc3/" as destination.
    if (source.endsWith('/'))
        source.chop(1);
    CopyTreeOptions options;
    options.replace = replace;
    const CopyTreeResult result = CopyTree(source, machineDir + '/', progress, options);
    if (copied)
        *copied = result;
    // Cleared whether or not the copy had failed items or was cancelled; only the Raised return
    // above leaves the flag as it was.
    store.pagesSaved = false;
    return true;
}

QString ConfigurationSavedText(const QByteArray &serverName, const QByteArray &seat,
                               const std::optional<CopyTreeResult> &copied)
{
    const auto quoted = [](const QByteArray &value) {
        // An empty value shows as "(leer)" rather than empty quotes; any other value is decoded as
        // Windows-1252 and put in German quotes.
        return value.isEmpty() ? QStringLiteral("(leer)")
                               : QStringLiteral("„") + fromCp1252(value) + QStringLiteral("“");
    };
    QString text = QStringLiteral("Gespeichert: Servername ") + quoted(serverName)
                   + QStringLiteral(" und Platz ") + quoted(seat) + QStringLiteral(" in www.ini, ");
    // No result means there was no web root to copy, which gets its own wording instead of a
    // count.
    if (!copied) {
        text += QStringLiteral("keine Seiten kopiert (es gibt noch keinen Web-Ordner).");
        return text;
    }
    const int files = copied->filesCopied;
    // 0 gives "keine Seite", 1 "1 Seite", 4 "4 Seiten"; 4 copied with 2 failed and cancelled ends
    // "4 Seiten ins Konfigurationsverzeichnis kopiert, 2 nicht kopiert, abgebrochen."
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

namespace {

// "1 Seite", "3 Seiten".
QString pages(int count)
{
    return count == 1 ? QStringLiteral("1 Seite") : QStringLiteral("%1 Seiten").arg(count);
}

// The pages kept, by the address they are reached under, one a line; a long list names a
// few and counts the rest.
QString keptNames(const QList<KeptFile> &kept)
{
    constexpr int kNamed = 5;
    QStringList names;
    // With 7 kept pages the list holds the first 5 names and then "und 2 weitere"; with 5 or fewer
    // no count line is added.
    for (int i = 0; i < kept.size() && i < kNamed; ++i)
        names << fromCp1252(kept.at(i).relative);
    if (kept.size() > kNamed)
        names << QStringLiteral("und %1 weitere").arg(kept.size() - kNamed);
    return names.join(QLatin1Char('\n'));
}

QString when(qint64 modifiedNs)
{
    // The times are nanoseconds since the epoch; dividing by 1000000 gives milliseconds, which are
    // shown in local time.
    return QDateTime::fromMSecsSinceEpoch(modifiedNs / 1000000)
        .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

} // namespace

QString ImportPlanText(const CopyTreeResult &plan)
{
    const int fetched = plan.filesCopied;
    const int kept = int(plan.keptNewer.size());
    if (fetched == 0 && kept == 0)
        return QStringLiteral("Im Konfigurationsverzeichnis liegen keine Seiten.");
    // Short lines: the text stands under the question, which is narrow.
    QString text = fetched == 0   ? QStringLiteral("Keine Seite wird geholt.")
                   : fetched == 1 ? QStringLiteral("1 Seite wird geholt.")
                                  : QStringLiteral("%1 Seiten werden geholt.").arg(fetched);
    // Kept pages follow the count: fetched 0 and kept 2 gives "Keine Seite wird geholt.", then the
    // two-page heading and both names.
    if (kept > 0) {
        text += kept == 1 ? QStringLiteral("\n1 Seite ist hier neuer und bleibt:\n")
                          : QStringLiteral("\n%1 Seiten sind hier neuer und bleiben:\n").arg(kept);
        text += keptNames(plan.keptNewer);
    }
    return text;
}

QString ImportDoneText(const CopyTreeResult &copied)
{
    QString text =
        QStringLiteral("Aus dem Konfigurationsverzeichnis geholt: ")
        + (copied.filesCopied == 0 ? QStringLiteral("keine Seite") : pages(copied.filesCopied));
    if (!copied.keptNewer.isEmpty())
        text += QStringLiteral(", ") + pages(int(copied.keptNewer.size()))
                + QStringLiteral(" hier neuer und behalten");
    if (copied.failedItems > 0)
        text += QStringLiteral(", %1 nicht geholt").arg(copied.failedItems);
    if (copied.cancelled)
        text += QStringLiteral(", abgebrochen");
    return text + QLatin1Char('.');
}

QString KeptPagesText(const CopyTreeResult &copied)
{
    const qsizetype count = copied.keptNewer.size();
    // When nothing was kept, an empty string is returned rather than a heading with no entries.
    if (count == 0)
        return {};
    QString text = count == 1
                       ? QStringLiteral("Diese Seite ist nicht ersetzt worden, weil sie hier "
                                        "später gespeichert wurde als ihre Kopie im "
                                        "Konfigurationsverzeichnis:\n")
                       : QStringLiteral("Diese Seiten sind nicht ersetzt worden, weil sie hier "
                                        "später gespeichert wurden als ihre Kopien im "
                                        "Konfigurationsverzeichnis:\n");
    for (const KeptFile &file : copied.keptNewer) {
        // Each kept page takes three lines: its relative name, then the local save time and the
        // shared copy's time, both indented by four spaces.
        text += QStringLiteral("\n") + fromCp1252(file.relative)
                + QStringLiteral("\n    hier gespeichert: ") + when(file.keptModifiedNs)
                + QStringLiteral("\n    im Konfigurationsverzeichnis: ")
                + when(file.sourceModifiedNs);
    }
    text += count == 1 ? QStringLiteral("\n\nMit „Konfiguration speichern“, oder mit „Ja“ beim "
                                        "Beenden, kommt sie ins Konfigurationsverzeichnis.")
                       : QStringLiteral("\n\nMit „Konfiguration speichern“, oder mit „Ja“ beim "
                                        "Beenden, kommen sie ins Konfigurationsverzeichnis.");
    return text;
}

} // namespace www
