// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#include "request/FileDescriptors.h"
#include "request/MemoryTuning.h"
#include "shell/Dialogs.h"
#include "shell/TForm2.h"
#include "shell/Twwwgross.h"

#include <QApplication>
#include <QByteArrayList>
#include <QDir>
#include <QFile>

#include <exception>
#include <memory>

namespace {

// The last line of defence: an exception thrown from a slot or event handler that no
// handler caught is shown as the default error report instead of unwinding through Qt's
// event dispatch (which Qt does not support).
class Application : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        bool result = false;
        www::RunHandler(nullptr, [&] { result = QApplication::notify(receiver, event); });
        return result;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    www::KeepFreedMemoryForReuse();
    www::PrepareFileDescriptors();
    // The arguments are kept as bytes: the first one is this server's address text,
    // taken unchanged.
    QByteArrayList args;
    for (int i = 1; i < argc; ++i)
        args.append(QByteArray(argv[i]));

    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("www-server"));
    // An allowed close of the main window ends the program, even while the large display
    // is still on screen; nothing else does.
    QApplication::setQuitOnLastWindowClosed(false);

    TForm2::Options options;
    options.programDir =
        QFile::encodeName(QDir(QCoreApplication::applicationDirPath()).absolutePath()) + '/';
    options.args = args;

    {
        // Created in this order and destroyed in the reverse one: the large display first,
        // then the main window, whose destructor closes the listening socket.
        auto form2 = std::make_unique<TForm2>(options);
        auto wwwgross = std::make_unique<Twwwgross>(form2.get(), form2->display());
        form2->setLargeDisplay(wwwgross.get());
        form2->show();
        QApplication::exec();
        wwwgross.reset();
        form2.reset();
    }
    return 0;
}
