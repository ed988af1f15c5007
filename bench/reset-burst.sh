#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 www-server developers
#
# What a burst of clients that reset their connection right after asking for a large
# page costs the server: its CPU time (all threads, from /proc/PID/task/*/schedstat)
# over the burst, for each www-serverd binary given, in turns. Loopback only.
#
#   bench/reset-burst.sh [WWW_SERVERD...]     default: build-bench's www-serverd
# Environment: CLIENTS=700 (connections in the burst), PAGE_MIB=5, REPEATS=3,
#              PORT=18090, SERVER_CPU=0
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
(( $# > 0 )) || set -- "$repo/build-bench/tools/www-serverd/www-serverd"
for binary in "$@"; do
    [[ -x $binary ]] || { echo "reset-burst.sh: $binary is not a program" >&2; exit 2; }
done
work=$(mktemp -d /tmp/www-reset-burst.XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "${CLIENTS:-700}" "${PAGE_MIB:-5}" "${REPEATS:-3}" "${PORT:-18090}" \
    "${SERVER_CPU:-0}" "$@" <<'PY'
import os, socket, struct, subprocess, sys, time

work, clients, page_mib, repeats, port, cpu = sys.argv[1], *map(int, sys.argv[2:7])
binaries = sys.argv[7:]
os.makedirs(work + '/files/www/big')
with open(work + '/files/www/big/index.txt', 'w', newline='') as page:
    size, n = 0, 0
    while size < page_mib << 20:
        line = 'Zeile %d\r\n' % n
        page.write(line)
        size, n = size + len(line), n + 1

def cpu_ns(pid):
    total = 0
    for tid in os.listdir('/proc/%d/task' % pid):
        with open('/proc/%d/task/%s/schedstat' % (pid, tid)) as f:
            total += int(f.read().split()[0])
    return total

def burst(binary):
    server = subprocess.Popen(['taskset', '-c', str(cpu), binary, '--config-dir', work,
                               '--port', str(port), '--files-dir', work + '/files', '127.0.0.1'],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(200):
            try:
                socket.create_connection(('127.0.0.1', port), 1).close()
                break
            except OSError:
                time.sleep(0.05)
        sockets = [socket.create_connection(('127.0.0.1', port)) for _ in range(clients)]
        time.sleep(0.5)
        before = cpu_ns(server.pid)
        for s in sockets:
            s.sendall(b'REQUEST:big')
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
            s.close()  # a reset, with the request still unanswered
        time.sleep(3)
        return cpu_ns(server.pid) - before
    finally:
        server.terminate()
        server.wait()

print('%d clients each ask for a %d MiB page and reset at once; server CPU per burst:'
      % (clients, page_mib))
results = {b: [] for b in binaries}
for _ in range(repeats):
    for binary in binaries:
        results[binary].append(burst(binary))
for binary, times in results.items():
    times.sort()
    print('  %s: median %.1f ms (%s ms), %.1f us per client'
          % (binary, times[len(times) // 2] / 1e6, ', '.join('%.1f' % (t / 1e6) for t in times),
             times[len(times) // 2] / 1e3 / clients))
PY
