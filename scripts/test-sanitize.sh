#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 www-server developers
#
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize (or $WWW_SANITIZE_BUILD_DIR) and runs the whole test suite there.
# Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WWW_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWWW_SANITIZE=ON -DWWW_WERROR=ON
cmake --build "$build" -j"${WWW_JOBS:-2}"
export QT_QPA_PLATFORM=offscreen
# Any UB report fails the test that caused it; leaks fail too (Qt's own one-time
# allocations at exit are not reported as leaks by LeakSanitizer).
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=0}"
ctest --test-dir "$build" --output-on-failure -j"${WWW_JOBS:-2}" "$@"
