// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

// www-serverd as a child process on a free loopback port, for black-box tests: with a
// kernel that refuses openat2() (a seccomp filter in the child) or a low limit of open
// files, as a test needs. Header-only; WWW_BINARY_DIR names the build directory.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <cerrno>
#include <cstddef>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wwwtest {

// Makes every later openat2() of this process fail with ENOSYS, as on a kernel before
// 5.6. For good: call it in a child only. Async-signal-safe; false when the kernel
// refuses the filter.
inline bool RefuseOpenat2()
{
#if defined(__x86_64__)
    constexpr quint32 kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr quint32 kArch = AUDIT_ARCH_AARCH64;
#else
    constexpr quint32 kArch = 0;
#endif
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return kArch != 0 && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
           && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Whether RefuseOpenat2() works here, tried in a forked child.
inline bool CanRefuseOpenat2()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool refused = RefuseOpenat2()
                             && ::syscall(SYS_openat2, AT_FDCWD, "/", nullptr, 0) < 0
                             && errno == ENOSYS;
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)
           && WEXITSTATUS(status) == 0;
}

// A TCP port that nobody listens on at the moment.
inline quint16 FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

class ServerdProcess
{
public:
    struct Options
    {
        QByteArray configDir;       // holds no www.ini: the defaults serve
        QByteArray filesDir;        // pages below filesDir/www/
        bool refuseOpenat2 = false; // the kernel "has no" openat2()
        rlimit openFiles {0, 0};    // RLIMIT_NOFILE of the child; a hard limit 0: inherited
        QByteArray address = "10.0.0.7"; // LOCAL_ADDRESS
        QStringList arguments;           // further options
    };

    ~ServerdProcess() { stop(); }

    static QString program()
    {
        return QStringLiteral(WWW_SERVERD); // the built program, given by the tests' CMake helper
    }

    // Starts the server for options.address (10.0.0.7) / server1 and waits until it
    // listens; false (with what it wrote) when it does not.
    bool start(const Options &options, QString *why)
    {
        m_port = FreeLoopbackPort();
        const bool refuse = options.refuseOpenat2;
        const rlimit limit = options.openFiles;
        m_process.setChildProcessModifier([refuse, limit] {
            if (limit.rlim_max > 0 && ::setrlimit(RLIMIT_NOFILE, &limit) != 0)
                ::_exit(97);
            if (refuse && !RefuseOpenat2())
                ::_exit(98);
        });
        // The request log (stdout) is not wanted; stderr carries a status line per request
        // and goes to a file, so that no pipe fills while the test does not read it.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        if (!m_stderrFile.open()) {
            *why = QStringLiteral("no temporary file for stderr");
            return false;
        }
        m_process.setStandardErrorFile(m_stderrFile.fileName());
        if (limit.rlim_max > 0) {
            // UBSan checks a dynamic type it has not met before by writing the vtable into
            // a pipe; with every descriptor taken that fails, and it reports a false
            // "invalid vptr" (suppressions cannot match a type it could not read). Such a
            // server goes on after a report instead of halting.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            QString ubsan = environment.value(QStringLiteral("UBSAN_OPTIONS"));
            if (!ubsan.isEmpty())
                ubsan += QLatin1Char(':');
            environment.insert(QStringLiteral("UBSAN_OPTIONS"),
                               ubsan + QStringLiteral("halt_on_error=0"));
            m_process.setProcessEnvironment(environment);
        }
        m_process.start(
            program(),
            QStringList {QStringLiteral("--config-dir"), QFile::decodeName(options.configDir),
                         QStringLiteral("--files-dir"), QFile::decodeName(options.filesDir),
                         QStringLiteral("--server-name"), QStringLiteral("server1"),
                         QStringLiteral("--port"), QString::number(m_port)}
                + options.arguments + QStringList {QString::fromLatin1(options.address)});
        if (!m_process.waitForStarted(10000)) {
            *why = m_process.errorString();
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        const QByteArray listening = ":" + QByteArray::number(m_port) + ", server name";
        while (clock.elapsed() < 10000) {
            if (errors().contains(listening))
                return true;
            if (m_process.waitForFinished(50))
                break;
        }
        *why = QStringLiteral("www-serverd did not listen (exit %1): %2")
                   .arg(m_process.exitCode())
                   .arg(QString::fromLocal8Bit(errors()));
        return false;
    }

    quint16 port() const { return m_port; }
    bool running() const { return m_process.state() == QProcess::Running; }
    QProcess &process() { return m_process; }

    // What the server wrote to stderr so far.
    QByteArray errors()
    {
        QFile file(m_stderrFile.fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
    QTemporaryFile m_stderrFile;
};

} // namespace wwwtest
