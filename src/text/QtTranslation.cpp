// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "text/QtTranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace www {

bool InstallGermanQtTranslation(QCoreApplication *app, QString *missing)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Owned by the application, so that it lives as long as the texts it translates.
    auto *translator = new QTranslator(app);
    if (translator->load(QStringLiteral("qtbase_de"), folder)
        && QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    if (missing)
        *missing = QDir(folder).filePath(QStringLiteral("qtbase_de.qm"));
    return false;
}

} // namespace www
