// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QIcon>

namespace www {

// The desktop program's application object. Its notify() is the last line of defence: an
// exception thrown from a slot or event handler that no handler caught is shown as the
// default error report instead of unwinding through Qt's event dispatch (which Qt does
// not support).
class Application : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

// What the desktop knows the program by: its name, the desktop file name "www-server"
// (so that the desktop matches the windows to the menu entry) and the icon that every
// window of the program shows.
void SetProgramIdentity();

// The program's icon, in the sizes of its hicolor theme icons.
QIcon ProgramIcon();

// Whether Qt can open windows here: a platform asked for (the -platform option or
// QT_QPA_PLATFORM), or an X11 or Wayland display. Without one Qt would abort.
bool GraphicalDisplayAvailable(bool platformOption, const QByteArray &qpaPlatform,
                               const QByteArray &display, const QByteArray &waylandDisplay);

} // namespace www
