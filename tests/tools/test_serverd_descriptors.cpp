// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
//
// www-serverd with few file descriptors: it raises its soft limit to the hard one, and
// when idle connections have taken every descriptor it may have, a client connected
// before still gets its pages, and accepting goes on once connections close.

#include "ServerdProcess.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

const QByteArray kHeader = "<received from 10.0.0.7 >\r\n\r\n";

// Entries of /proc/<pid>/fd: the descriptors the process holds.
int openDescriptors(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

// One request on a blocking socket, read until the end marker; empty when no frame
// comes within a few seconds.
QByteArray ask(int fd, const QByteArray &request)
{
    return wwwtest::askOnSocket(fd, request, 5);
}

struct Fd
{
    int fd;
    explicit Fd(int f)
        : fd(f)
    {
    }
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
};

class ServerdDescriptors : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_base = QFile::encodeName(QDir(m_dir.path()).canonicalPath());
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(m_base + "/config")));
        ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(m_base + "/files/www/server1/index.txt"),
                                       "Startseite"));
        ASSERT_TRUE(wwwtest::writeFile(QFile::decodeName(m_base + "/files/www/server1/Tiere.txt"),
                                       "Zebra\r\nGnu"));
    }

    QTemporaryDir m_dir;
    QByteArray m_base;
};

TEST_P(ServerdDescriptors, connectedClientIsServedWhenIdleConnectionsTakeEveryDescriptor)
{
    const bool refuseOpenat2 = GetParam();
    if (refuseOpenat2 && !wwwtest::CanRefuseOpenat2())
        GTEST_SKIP() << "this kernel does not let a process filter its own system calls";
    constexpr rlim_t kLimit = 64;
    wwwtest::ServerdProcess server;
    QString why;
    wwwtest::ServerdProcess::Options options;
    options.configDir = m_base + "/config";
    options.filesDir = m_base + "/files/";
    options.refuseOpenat2 = refuseOpenat2;
    options.openFiles = {kLimit, kLimit};
    ASSERT_TRUE(server.start(options, &why)) << why.toStdString();
    const qint64 pid = server.process().processId();

    Fd early(wwwtest::connectLoopback(server.port()));
    ASSERT_GE(early.fd, 0);
    ASSERT_EQ(ask(early.fd, "REQUEST:server1"), kHeader + "Startseite\r\n\r\n<end>");

    // More idle connections than the server has descriptors.
    std::vector<std::unique_ptr<Fd>> idle;
    for (rlim_t i = 0; i < kLimit + 16; ++i) {
        idle.push_back(std::make_unique<Fd>(wwwtest::connectLoopback(server.port())));
        ASSERT_GE(idle.back()->fd, 0);
    }
    ASSERT_TRUE(wwwtest::waitFor([&] { return openDescriptors(pid) >= int(kLimit); }, 10000))
        << openDescriptors(pid) << " descriptors open";
    const int accepted = int(server.errors().count("Connected to 127.0.0.1"));
    std::printf("[ MEASURED ] www-serverd%s with %d descriptors: %d of %d connections accepted\n",
                refuseOpenat2 ? " without openat2" : "", int(kLimit), accepted,
                int(idle.size()) + 1);

    // Exact name, letter-case variant (the walk), and a page that is not there.
    EXPECT_EQ(ask(early.fd, "REQUEST:server1"), kHeader + "Startseite\r\n\r\n<end>");
    EXPECT_EQ(ask(early.fd, "REQUEST:SERVER1/tiere.TXT"), kHeader + "Zebra\r\nGnu\r\n\r\n<end>");
    EXPECT_EQ(ask(early.fd, "REQUEST:server1/fehlt.txt"),
              kHeader + "<server1\\fehlt.txt not found on this server>\r\n\r\n<end>");

    // Once idle connections go, the server accepts again, the waiting ones included.
    idle.clear();
    Fd late(wwwtest::connectLoopback(server.port()));
    ASSERT_GE(late.fd, 0);
    EXPECT_EQ(ask(late.fd, "REQUEST:server1"), kHeader + "Startseite\r\n\r\n<end>")
        << server.errors().toStdString();
    EXPECT_TRUE(server.running());
    // No "Datei ... kann nicht geöffnet werden" report.
    const QByteArray errors = server.errors();
    EXPECT_FALSE(errors.contains("www-serverd: Datei ")) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lookup, ServerdDescriptors, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "withoutOpenat2" : "kernelLookup");
                         });

TEST(ServerdOpenFileLimit, softLimitIsRaisedToTheHardLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path());
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(base + "/files/www")));
    rlimit own {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    const rlim_t hard = std::min<rlim_t>(own.rlim_max, 4096);
    if (hard <= 64)
        GTEST_SKIP() << "the hard limit of open files is " << own.rlim_max;
    wwwtest::ServerdProcess server;
    QString why;
    wwwtest::ServerdProcess::Options options;
    options.configDir = base;
    options.filesDir = base + "/files/";
    options.openFiles = {64, hard};
    ASSERT_TRUE(server.start(options, &why)) << why.toStdString();
    rlimit seen {};
    ASSERT_EQ(::prlimit(pid_t(server.process().processId()), RLIMIT_NOFILE, nullptr, &seen), 0);
    EXPECT_EQ(seen.rlim_cur, hard);
    EXPECT_EQ(seen.rlim_max, hard);
}

} // namespace
