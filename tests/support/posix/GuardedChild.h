// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

// Runs a piece of a test in a child process under a watchdog, for code that may hang or
// allocate without end when it is wrong (a settings file that is a named pipe or
// /dev/zero): the fault fails the test instead of stopping the suite or filling the
// machine's memory. The watchdog only catches a hang; it measures nothing.

#include "TestSupport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace wwwtest {

struct GuardedOutcome
{
    std::string failure; // empty: body returned "" in time
    qint64 elapsedMs = 0;
};

// Runs body in a forked child. It fails when body returns a text (what went wrong), when
// it has not returned after watchdogMs, or when the child's resident memory passes
// maxResidentMiB (checked every 20 ms); the child is then killed. Only the child runs
// body, so it must not rely on the parent's event loop or threads.
inline GuardedOutcome RunGuarded(const std::function<std::string()> &body, int watchdogMs = 20000,
                                 qint64 maxResidentMiB = 1024)
{
    GuardedOutcome outcome;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        outcome.failure = "pipe failed";
        return outcome;
    }
    QElapsedTimer clock;
    clock.start();
    // What the parent has buffered would otherwise be written a second time by the child.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        outcome.failure = "fork failed";
        return outcome;
    }
    if (child == 0) {
        ::close(pipe[0]);
        const std::string failure = body();
        const std::string report = failure.empty() ? std::string("ok") : failure;
        [[maybe_unused]] const auto n = ::write(pipe[1], report.data(), report.size());
        ::_exit(failure.empty() ? 0 : 1);
    }
    ::close(pipe[1]);

    std::string report;
    bool ended = false;
    while (!ended) {
        if (clock.elapsed() > watchdogMs) {
            outcome.failure = "did not return within " + std::to_string(watchdogMs) + " ms";
            break;
        }
        const qint64 rss = residentKiBOf(child);
        if (rss > maxResidentMiB * 1024) {
            outcome.failure = "resident memory grew past " + std::to_string(maxResidentMiB)
                              + " MiB (" + std::to_string(rss / 1024) + " MiB)";
            break;
        }
        pollfd p {pipe[0], POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            char buffer[1024];
            const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
            if (n > 0)
                report.append(buffer, size_t(n));
            else
                ended = true; // the child closed its end: it has finished
        }
    }
    outcome.elapsedMs = clock.elapsed();
    if (!ended)
        ::kill(child, SIGKILL);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (outcome.failure.empty()) {
        if (!WIFEXITED(status))
            outcome.failure = "the child ended by signal " + std::to_string(WTERMSIG(status));
        else if (WEXITSTATUS(status) != 0)
            outcome.failure = report;
    }
    return outcome;
}

} // namespace wwwtest
