// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QString>

class QCoreApplication;

namespace www {

// Installs Qt's German translation (qtbase_de.qm from Qt's translations folder) on app,
// so that the file dialogs, the buttons of message boxes and the context menus Qt
// builds itself speak German like the rest of the programs, whatever the desktop's
// language. Returns false, with *missing naming the file looked for, when it cannot be
// loaded; Qt's own texts then stay English.
bool InstallGermanQtTranslation(QCoreApplication *app, QString *missing = nullptr);

} // namespace www
