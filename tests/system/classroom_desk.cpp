// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// classroom-desk: one pupil's desktop program in the class simulation of
// scripts/classroom-test.sh. It builds the real main window and large display the way
// www-server's entry does (same options, same order of creation and destruction) and then
// does what a pupil at that machine would do, through the windows only:
//
//   - answers the import question at start with "&Ja",
//   - types the server name and the seat into their fields,
//   - chooses "&Konfiguration speichern" when SIGUSR1 arrives (the script sends it to every
//     desktop machine at once, so that they all save at the same moment),
//   - chooses "&Beenden" when SIGUSR2 arrives.
//
// Any other message box (an error report, a connection error, a question nobody expected)
// and any exception that reaches the event loop is a fault: it is written to the status
// file, the box is closed, and the program ends with exit status 1 when it is closed.
//
// Status file, one line each: "ready", "saved <ms since epoch at start> <at end>",
// "closed", "fault: <text>".

#include "shell/LargeDisplay.h"
#include "shell/ServerWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

class StatusFile
{
public:
    explicit StatusFile(const QString &path)
        : m_path(path)
    {
    }

    void add(const QByteArray &line)
    {
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(line + '\n');
    }

    void fault(const QString &text)
    {
        ++m_faults;
        std::fprintf(stderr, "classroom-desk: %s\n", text.toLocal8Bit().constData());
        add("fault: " + text.toUtf8().replace('\n', " | ").replace('\r', " | "));
    }

    int faults() const { return m_faults; }

private:
    QString m_path;
    int m_faults = 0;
};

StatusFile *g_status = nullptr;

// An exception that leaves a handler unhandled is a fault here; www-server's entry shows
// it as the default error report.
class Application : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &error) {
            g_status->fault(QStringLiteral("exception: ") + QString::fromLocal8Bit(error.what()));
        } catch (...) {
            g_status->fault(QStringLiteral("unknown exception"));
        }
        return false;
    }
};

QAbstractButton *buttonWithText(QMessageBox *box, const QString &text)
{
    const QList<QAbstractButton *> buttons = box->buttons();
    for (QAbstractButton *button : buttons) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Types text into a field key by key, as a pupil does. QTest::keyClicks takes ASCII only;
// a Latin-1 letter goes as its own key with its text.
void typeText(QWidget *field, const QString &text)
{
    field->setFocus();
    for (const QChar ch : text) {
        const auto key = ch.unicode() < 0x100 ? Qt::Key(ch.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, field, key, QString(ch), Qt::NoModifier);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // SIGUSR1 and SIGUSR2 arrive through a descriptor that the event loop watches. Blocked
    // before any thread exists, so that every thread Qt starts inherits the mask.
    sigset_t commands;
    sigemptyset(&commands);
    sigaddset(&commands, SIGUSR1);
    sigaddset(&commands, SIGUSR2);
    ::sigprocmask(SIG_BLOCK, &commands, nullptr);
    const int signalFd = ::signalfd(-1, &commands, SFD_CLOEXEC);
    if (signalFd < 0) {
        std::perror("classroom-desk: signalfd");
        return 1;
    }

    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("www-server"));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "One pupil's www-server in the class simulation (scripts/classroom-test.sh)."));
    parser.addHelpOption();
    const QCommandLineOption programDirOption(QStringLiteral("program-dir"),
                                              QStringLiteral("Directory holding Tavrix.INI."),
                                              QStringLiteral("DIR"));
    const QCommandLineOption statusOption(QStringLiteral("status"),
                                          QStringLiteral("Status file to append to."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption nameOption(QStringLiteral("server-name"),
                                        QStringLiteral("Server name the pupil types."),
                                        QStringLiteral("NAME"));
    const QCommandLineOption seatOption(
        QStringLiteral("seat"), QStringLiteral("Seat the pupil types."), QStringLiteral("SEAT"));
    parser.addOptions({programDirOption, statusOption, nameOption, seatOption});
    parser.addPositionalArgument(QStringLiteral("LOCAL_ADDRESS"),
                                 QStringLiteral("The machine's address, as www-server takes it."));
    parser.process(app);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1 || !parser.isSet(programDirOption) || !parser.isSet(statusOption)
        || !parser.isSet(nameOption) || !parser.isSet(seatOption)) {
        std::fprintf(stderr, "classroom-desk: --program-dir, --status, --server-name, --seat and "
                             "one LOCAL_ADDRESS are needed\n");
        return 2;
    }
    const QString address = positional.first();
    const QString serverName = parser.value(nameOption);
    const QString seat = parser.value(seatOption);
    StatusFile status(parser.value(statusOption));
    g_status = &status;

    www::ServerWindow::Options options;
    options.programDir =
        QFile::encodeName(QDir(parser.value(programDirOption)).absolutePath()) + '/';
    options.args = {address.toUtf8()};

    // Created in this order and destroyed in the reverse one, as by www-server's entry.
    auto window = std::make_unique<www::ServerWindow>(options);
    auto largeDisplay = std::make_unique<www::LargeDisplay>(window->display());
    window->setLargeDisplay(largeDisplay.get());
    auto *serverNameField = window->findChild<QLineEdit *>(QStringLiteral("serverName"));
    auto *seatField = window->findChild<QLineEdit *>(QStringLiteral("seat"));
    auto *saveConfiguration = window->findChild<QAction *>(QStringLiteral("saveConfiguration"));
    auto *quit = window->findChild<QAction *>(QStringLiteral("quit"));

    // The pupil watching the screen: every modal box is looked at as soon as it is open.
    // Only the import question for this machine is expected, once.
    bool importAnswered = false;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return; // no box, or the copy's progress window
        const QString text = box->text();
        const bool importQuestion = text.contains(QStringLiteral("übernommen werden"))
                                    && text.contains(address) && !importAnswered;
        QAbstractButton *yes = buttonWithText(box, QStringLiteral("&Ja"));
        if (importQuestion && yes) {
            importAnswered = true;
            yes->click();
            return;
        }
        status.fault(QStringLiteral("unexpected box \"%1\": %2").arg(box->windowTitle(), text));
        box->close();
    });
    watcher.start();

    // Start-up has ended when the first timer tick has run (the import and its copy).
    QTimer startWatch;
    startWatch.setInterval(20);
    QObject::connect(&startWatch, &QTimer::timeout, [&] {
        if (window->startPending())
            return;
        startWatch.stop();
        if (!importAnswered)
            status.fault(QStringLiteral("no import question at start"));
        typeText(serverNameField, serverName);
        typeText(seatField, seat);
        if (serverNameField->text() != serverName || seatField->text() != seat) {
            status.fault(QStringLiteral("typed \"%1\" / \"%2\", the fields hold \"%3\" / \"%4\"")
                             .arg(serverName, seat, serverNameField->text(), seatField->text()));
        }
        status.add("ready");
    });
    startWatch.start();

    QSocketNotifier signalNotifier {qintptr(signalFd), QSocketNotifier::Read};
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        signalfd_siginfo info {};
        if (::read(signalFd, &info, sizeof info) != ssize_t(sizeof info))
            return;
        if (info.ssi_signo == SIGUSR1) {
            const qint64 begin = QDateTime::currentMSecsSinceEpoch();
            saveConfiguration->trigger();
            const qint64 end = QDateTime::currentMSecsSinceEpoch();
            status.add("saved " + QByteArray::number(begin) + ' ' + QByteArray::number(end));
        } else if (info.ssi_signo == SIGUSR2) {
            quit->trigger();
            if (window->isVisible()) {
                status.fault(QStringLiteral("\"&Beenden\" did not close the main window"));
                QCoreApplication::exit(1);
            }
        }
    });

    window->show();
    const int loop = QApplication::exec();
    watcher.stop();
    largeDisplay.reset();
    window.reset();
    status.add("closed");
    return loop != 0 || status.faults() ? 1 : 0;
}
