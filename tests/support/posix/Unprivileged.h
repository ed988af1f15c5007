// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

// Tests of files that cannot be read or written need a process that permission bits stop.
// Root passes every permission check, and CI runs as root: there the test runs its body as
// the user "nobody" instead of skipping it. Elsewhere the body runs as it is.
//
// The test's temporary trees are given to nobody first (chown), so that nobody stands
// where an ordinary user running the test stands: the owner of everything the test made,
// stopped only by the mode bits the test itself took away. Opening the trees with a chmod
// instead would let nobody read but never write them, and a check that a write fails
// would pass whatever the test's own chmod did.
//
// Two ways, one rule each:
//   RunAsNobody   the body runs in a forked child that becomes nobody for good. The parent
//                 has threads (Qt's), so the child keeps to file operations and the core
//                 functions under test: no event loop, no sockets, no windows.
//   ScopedNobody  this process takes nobody's effective user and group while the object
//                 lives and gives them back after, for a test that needs its event loop
//                 (a request service answering on loopback).

#include "GuardedChild.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QByteArrayList>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

// A test that takes rights away with mode bits begins with this; on Windows, which has no
// such bits, it skips the test with the reason (tests/support/windows/Unprivileged.h).
#define WWWTEST_NEEDS_POSIX_RIGHTS() static_cast<void>(0)

namespace wwwtest {

inline constexpr uid_t kNobodyUser = 65534;
inline constexpr gid_t kNobodyGroup = 65534; // "nogroup" on Debian

namespace unprivileged {

inline std::string failedCall(const char *call, const QByteArray &path = QByteArray())
{
    std::string text = call;
    if (!path.isEmpty())
        text += " " + path.toStdString();
    return text + ": " + std::strerror(errno);
}

// A failure of the child's body as it travels through the pipe: file, line and message,
// each record ended by RS, its fields parted by US (bytes that no message holds).
constexpr char kField = '\x1f';
constexpr char kRecord = '\x1e';

inline std::string record(const char *file, int line, const std::string &message)
{
    return std::string(file ? file : "") + kField + std::to_string(line) + kField + message
           + kRecord;
}

// Raises in this process each failure the child reported; text that is not made of
// records (the watchdog, a signal) is one failure.
inline void raiseFailures(const std::string &report)
{
    if (report.find(kField) == std::string::npos) {
        ADD_FAILURE() << "as nobody: " << report;
        return;
    }
    size_t start = 0;
    while (start < report.size()) {
        size_t end = report.find(kRecord, start);
        if (end == std::string::npos)
            end = report.size();
        const std::string one = report.substr(start, end - start);
        const size_t first = one.find(kField);
        const size_t second = first == std::string::npos ? first : one.find(kField, first + 1);
        if (second == std::string::npos) {
            ADD_FAILURE() << "as nobody: " << one;
        } else {
            const std::string file = one.substr(0, first);
            const int line = std::atoi(one.substr(first + 1, second - first - 1).c_str());
            const std::string message = one.substr(second + 1);
            if (file.empty())
                ADD_FAILURE() << "as nobody: " << message;
            else
                ADD_FAILURE_AT(file.c_str(), line) << "as nobody:\n" << message;
        }
        start = end + 1;
    }
}

} // namespace unprivileged

// Gives path and everything below it to nobody; symbolic links are changed themselves,
// never followed. Empty when done, else what failed.
inline std::string GiveTreeToNobody(const QByteArray &path)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return unprivileged::failedCall("lstat", path);
    if (::lchown(path.constData(), kNobodyUser, kNobodyGroup) != 0)
        return unprivileged::failedCall("lchown", path);
    if (!S_ISDIR(info.st_mode))
        return {};
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return unprivileged::failedCall("opendir", path);
    std::vector<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    for (const QByteArray &name : names) {
        const std::string failure = GiveTreeToNobody(path + '/' + name);
        if (!failure.empty())
            return failure;
    }
    return {};
}

// Makes this process nobody for good: no supplementary groups, then group and user, each
// call checked, and proven by failing to become root again. Empty when done.
inline std::string BecomeNobody()
{
    if (::setgroups(0, nullptr) != 0)
        return unprivileged::failedCall("setgroups");
    if (::setgid(kNobodyGroup) != 0)
        return unprivileged::failedCall("setgid");
    if (::setuid(kNobodyUser) != 0)
        return unprivileged::failedCall("setuid");
    if (::getuid() != kNobodyUser || ::geteuid() != kNobodyUser || ::getgid() != kNobodyGroup
        || ::getegid() != kNobodyGroup)
        return "the user and group ids are not nobody's";
    if (::setuid(0) == 0)
        return "nobody could become root again";
    return {};
}

// Runs body, a piece of a GoogleTest test, where permission bits apply: as it is when this
// process is not root, else in a forked child that gives trees (the test's temporary
// directories) to nobody and becomes nobody. The child's failed assertions fail the test
// in this process, with their file and line; so do a child that cannot become nobody,
// cannot reach a tree, dies, or has not finished after watchdogMs. An ASSERT in body ends
// body only. What body changes in memory stays in the child: check results inside body.
inline void RunAsNobody(const QByteArrayList &trees, const std::function<void()> &body,
                        int watchdogMs = 30000)
{
    if (!runningAsRoot()) {
        body();
        return;
    }
    const GuardedOutcome outcome = RunGuarded(
        [&]() -> std::string {
            using unprivileged::record;
            // The parent prints what this child reports; printing it here too would show
            // every failure twice.
            ::testing::TestEventListeners &listeners =
                ::testing::UnitTest::GetInstance()->listeners();
            delete listeners.Release(listeners.default_result_printer());
            for (const QByteArray &tree : trees) {
                const std::string failure = GiveTreeToNobody(tree);
                if (!failure.empty())
                    return record(nullptr, 0, "cannot give the tree to nobody: " + failure);
            }
            const std::string failure = BecomeNobody();
            if (!failure.empty())
                return record(nullptr, 0, "cannot become nobody: " + failure);
            for (const QByteArray &tree : trees) {
                struct stat info;
                if (::stat(tree.constData(), &info) != 0)
                    return record(nullptr, 0,
                                  "nobody cannot reach " + unprivileged::failedCall("", tree));
            }

            const ::testing::TestResult &result =
                *::testing::UnitTest::GetInstance()->current_test_info()->result();
            const int before = result.total_part_count();
            try {
                body();
            } catch (const std::exception &e) {
                ADD_FAILURE() << "exception: " << e.what();
            } catch (...) {
                ADD_FAILURE() << "exception";
            }
            std::string report;
            for (int i = before; i < result.total_part_count(); ++i) {
                const ::testing::TestPartResult &part = result.GetTestPartResult(i);
                if (part.failed())
                    report += record(part.file_name(), part.line_number(), part.message());
            }
            return report;
        },
        watchdogMs);
    if (!outcome.failure.empty())
        unprivileged::raiseFailures(outcome.failure);
}

// While it lives, this process (every thread: glibc changes them all) has nobody's
// effective user and group and no supplementary groups, once trees are given to nobody;
// the real and saved user stay root, so the destructor gives root back. Does nothing when
// the process is not root. failure() is empty when the process is nobody as asked.
class ScopedNobody
{
public:
    explicit ScopedNobody(const QByteArrayList &trees)
    {
        if (!runningAsRoot())
            return;
        for (const QByteArray &tree : trees) {
            m_failure = GiveTreeToNobody(tree);
            if (!m_failure.empty())
                return;
        }
        const int count = ::getgroups(0, nullptr);
        m_groups.resize(size_t(count > 0 ? count : 0));
        if (count < 0 || ::getgroups(count, m_groups.data()) != count) {
            m_failure = unprivileged::failedCall("getgroups");
            return;
        }
        if (::setgroups(0, nullptr) != 0) {
            m_failure = unprivileged::failedCall("setgroups");
            return;
        }
        m_dropped = true;
        if (::setresgid(gid_t(-1), kNobodyGroup, gid_t(-1)) != 0)
            m_failure = unprivileged::failedCall("setresgid");
        else if (::setresuid(uid_t(-1), kNobodyUser, uid_t(-1)) != 0)
            m_failure = unprivileged::failedCall("setresuid");
        else if (::geteuid() != kNobodyUser || ::getegid() != kNobodyGroup)
            m_failure = "the effective user and group are not nobody's";
    }

    ~ScopedNobody()
    {
        if (!m_dropped)
            return;
        // The user first: only root may set the group and the groups back.
        const bool back = ::setresuid(uid_t(-1), 0, uid_t(-1)) == 0
                          && ::setresgid(gid_t(-1), 0, gid_t(-1)) == 0
                          && ::setgroups(m_groups.size(), m_groups.data()) == 0;
        if (!back) {
            // The rest of the test program would run as nobody and fail for that reason.
            ADD_FAILURE() << unprivileged::failedCall("cannot become root again");
            std::abort();
        }
    }

    ScopedNobody(const ScopedNobody &) = delete;
    ScopedNobody &operator=(const ScopedNobody &) = delete;

    const std::string &failure() const { return m_failure; }

private:
    std::string m_failure;
    std::vector<gid_t> m_groups;
    bool m_dropped = false;
};

} // namespace wwwtest
