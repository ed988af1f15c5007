#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 www-server developers
#
# Builds the libFuzzer targets in build-fuzz (clang++) and runs each for a fixed number
# of executions, starting from the seed corpus in fuzz/corpus/<target>/.
#   fuzz/run.sh [RUNS] [target...]        RUNS defaults to 100000
# New inputs go to build-fuzz/corpus/<target>/ (the seeds in the repo stay as they are);
# a crash leaves crash-* files in build-fuzz/artifacts/ and ends the script with 1.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WWW_FUZZ_BUILD_DIR:-$root/build-fuzz}"
runs="${1:-100000}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(request page_lines ini announcement)

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DWWW_FUZZ=ON -DWWW_BUILD_TESTS=OFF -DWWW_WERROR=OFF
fi
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

mkdir -p "$build/artifacts"
status=0
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  echo "== fuzz_$t: $runs executions"
  start=$(date +%s)
  # Requests need room for names of 10,000 characters; INI files are short; datagrams
  # longer than 512 bytes are dropped, a little beyond that is enough.
  max_len=12000
  [ "$t" = ini ] && max_len=2048
  [ "$t" = announcement ] && max_len=1024
  if ! "$build/fuzz/fuzz_$t" -runs="$runs" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 ${WWW_FUZZ_ARGS:-} -artifact_prefix="$build/artifacts/$t-" \
      "$build/corpus/$t" "$root/fuzz/corpus/$t" 2>&1 | tail -n 25; then
    status=1
  fi
  echo "== fuzz_$t: $(( $(date +%s) - start )) s"
done
exit $status
