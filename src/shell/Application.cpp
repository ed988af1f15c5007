// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "shell/Application.h"

#include "shell/Dialogs.h"

namespace www {

bool Application::notify(QObject *receiver, QEvent *event)
{
    // result stays false when the lambda does not finish, so the event then counts as unhandled.
    bool result = false;
    RunHandler(nullptr, [&] { result = QApplication::notify(receiver, event); });
    return result;
}

QIcon ProgramIcon()
{
    QIcon icon;
    // Loads one resource file per size; size 32, for example, gives
    // ":/icons/32x32/apps/www-server.png".
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/www-server.png").arg(size),
                     QSize(size, size));
    return icon;
}

void SetProgramIdentity()
{
    QApplication::setApplicationName(QStringLiteral("www-server"));
    QGuiApplication::setDesktopFileName(QStringLiteral("www-server"));
    QApplication::setWindowIcon(ProgramIcon());
}

bool GraphicalDisplayAvailable(bool platformOption, const QByteArray &qpaPlatform,
                               const QByteArray &display, const QByteArray &waylandDisplay)
{
    // Any one non-empty source is enough. The values themselves are not checked.
    return platformOption || !qpaPlatform.isEmpty() || !display.isEmpty()
           || !waylandDisplay.isEmpty();
}

} // namespace www
