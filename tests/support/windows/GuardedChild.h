// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 www-server developers
#pragma once

// Runs a piece of a test under a watchdog, for code that may hang or allocate without end
// when it is wrong: the fault fails the test instead of stopping the suite or filling the
// machine's memory. Windows has no fork(): the body runs on a thread of this process, and
// a hang or a runaway allocation ends the whole test program with the failure (a thread
// cannot be stopped from outside). The watchdog only catches a hang; it measures nothing.

#include "TestSupport.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace wwwtest {

struct GuardedOutcome
{
    std::string failure; // empty: body returned "" in time
    qint64 elapsedMs = 0;
};

inline GuardedOutcome RunGuarded(const std::function<std::string()> &body, int watchdogMs = 20000,
                                 qint64 maxResidentMiB = 1024)
{
    GuardedOutcome outcome;
    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> done {false};
    std::string failure;
    std::thread worker([&] {
        failure = body();
        done = true;
    });
    const qint64 startKiB = residentKiB();
    while (!done) {
        std::string fault;
        if (clock.elapsed() > watchdogMs)
            fault = "did not return within " + std::to_string(watchdogMs) + " ms";
        else if (residentKiB() - startKiB > maxResidentMiB * 1024)
            fault = "resident memory grew past " + std::to_string(maxResidentMiB) + " MiB";
        if (!fault.empty()) {
            std::fprintf(stderr, "guarded test body: %s; ending the test program\n", fault.c_str());
            std::fflush(stderr);
            std::_Exit(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    worker.join();
    outcome.elapsedMs = clock.elapsed();
    outcome.failure = failure;
    return outcome;
}

} // namespace wwwtest
