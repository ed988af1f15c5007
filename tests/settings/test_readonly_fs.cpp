// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// A configuration directory on a read-only file system: loading works, every save fails
// with its message and leaves the file as it was. Needs a private mount namespace and a
// tmpfs, so it runs in a child process and skips itself where mounting is not allowed.

#include "settings/Settings.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exit codes of the child.
enum { kPassed = 0, kCannotMount = 77, kFailed = 1 };

int runInReadOnlyConfigDir()
{
    char pattern[] = "/tmp/www-rofs-XXXXXX";
    const char *dir = ::mkdtemp(pattern);
    if (!dir || ::unshare(CLONE_NEWNS) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", dir, "tmpfs", 0, "size=1m") != 0)
        return kCannotMount;

    const QByteArray iniPath = QByteArray(dir) + "/www.ini";
    const QByteArray original =
        "[common]\r\nwww-port=5081\r\n[10.0.0.7]\r\nDomain=alt\r\nPlatz=1\r\n";
    FILE *file = std::fopen(iniPath.constData(), "wb");
    if (!file
        || std::fwrite(original.constData(), 1, size_t(original.size()), file)
               != size_t(original.size()))
        return kFailed;
    std::fclose(file);
    if (::mount(nullptr, dir, nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return kCannotMount;

    int result = kPassed;
    const www::LoadedSettings loaded = www::LoadSettings(iniPath, "10.0.0.7");
    if (loaded.port != 5081 || loaded.domain != "alt") {
        std::fprintf(stderr, "loading from the read-only directory failed\n");
        result = kFailed;
    }
    QString error;
    if (www::SaveServerSettings(iniPath, "10.0.0.7", "neu", "2", &error)) {
        std::fprintf(stderr, "save reported success on a read-only file system\n");
        result = kFailed;
    } else if (error
               != QStringLiteral("nach %1 kann nicht geschrieben werden")
                      .arg(QString::fromLocal8Bit(iniPath))) {
        std::fprintf(stderr, "wrong message: %s\n", qPrintable(error));
        result = kFailed;
    }
    QByteArray after(4096, '\0');
    file = std::fopen(iniPath.constData(), "rb");
    after.resize(file ? qsizetype(std::fread(after.data(), 1, size_t(after.size()), file)) : 0);
    if (file)
        std::fclose(file);
    if (after != original) {
        std::fprintf(stderr, "the file changed\n");
        result = kFailed;
    }
    ::umount(dir);
    ::rmdir(dir);
    return result;
}

TEST(ReadOnlyFileSystem, saveFailsWithMessageAndKeepsTheFile)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        std::_Exit(runInReadOnlyConfigDir());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotMount)
        GTEST_SKIP() << "no private mount namespace with a tmpfs here (needs CAP_SYS_ADMIN)";
    EXPECT_EQ(WEXITSTATUS(status), kPassed);
}

} // namespace
