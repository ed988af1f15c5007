#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 www-server developers
#
# What a flood costs the other clients of www-serverd: one keep-alive www-bench client
# asks for a 1 KiB page for DURATION seconds, first on a quiet server, then while
# FLOODERS connections send bytes without a colon as fast as they can and IDLE further
# connections are held open. Prints both runs side by side, the server's CPU time, its
# resident memory after each run and how much the flood sent. Loopback only; the server
# is ended by its pid.
#
#   bench/flood.sh [WWW_BUILD_DIR]          default: build
# Environment: DURATION=5, FLOODERS=4, IDLE=1000, PORT=18091, SERVER_CPU=0, CLIENT_CPU=1,
#              FLOOD_CPU=1 (where the flooding connections are driven from)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-$(dirname "$here")/build}
serverd=$build/tools/www-serverd/www-serverd
bench=$build/tools/www-bench/www-bench
for program in "$serverd" "$bench"; do
    [[ -x $program ]] || { echo "flood.sh: $program is not a program" >&2; exit 2; }
done
work=$(mktemp -d /tmp/www-flood.XXXXXX)
trap 'rm -rf "$work"' EXIT

taskset -c "${FLOOD_CPU:-1}" python3 - "$work" "$serverd" "$bench" "${DURATION:-5}" "${FLOODERS:-4}" "${IDLE:-1000}" \
    "${PORT:-18091}" "${SERVER_CPU:-0}" "${CLIENT_CPU:-1}" <<'PY'
import os, resource, socket, subprocess, sys, threading, time

work, serverd, bench = sys.argv[1:4]
duration = float(sys.argv[4])
flooders, idle, port, server_cpu, client_cpu = map(int, sys.argv[5:10])
os.makedirs(work + '/files/www/flood')
with open(work + '/files/www/flood/index.txt', 'w', newline='') as page:
    page.write(''.join('Zeile %d\r\n' % i for i in range(120)))
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, idle + 256)), hard))

def cpu_ms(pid):
    with open('/proc/%d/stat' % pid) as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf('SC_CLK_TCK')

def rss_kib(pid):
    with open('/proc/%d/status' % pid) as f:
        return next(int(line.split()[1]) for line in f if line.startswith('VmRSS'))

def run_bench():
    out = subprocess.run(['taskset', '-c', str(client_cpu), bench, '--port', str(port),
                          '--duration', str(duration), '--target', 'flood', '127.0.0.1'],
                         capture_output=True, text=True).stdout
    return dict(kv.split('=') for kv in out.strip().splitlines()[-1].split()[1:])

probe = socket.socket()
try:
    probe.bind(('127.0.0.1', port))
except OSError as error:
    sys.exit('flood.sh: port %d: %s (choose another with PORT=N)' % (port, error.strerror))
probe.close()
server = subprocess.Popen(['taskset', '-c', str(server_cpu), serverd, '--config-dir', work,
                           '--port', str(port), '--files-dir', work + '/files', '127.0.0.1'],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    for _ in range(200):
        try:
            socket.create_connection(('127.0.0.1', port), 1).close()
            break
        except OSError:
            time.sleep(0.05)
    if server.poll() is not None:
        sys.exit('flood.sh: www-serverd did not start')
    rows = []
    before = cpu_ms(server.pid)
    quiet = run_bench()
    rows.append(('quiet', quiet, cpu_ms(server.pid) - before, rss_kib(server.pid), 0))

    held = [socket.create_connection(('127.0.0.1', port), 10) for _ in range(idle)]
    sent = [0] * flooders
    stop = threading.Event()
    def flood(i):
        chunk = b'x' * (256 * 1024)
        s = socket.create_connection(('127.0.0.1', port), 10)
        try:
            while not stop.is_set():
                sent[i] += s.send(chunk)
        except OSError:
            pass
        s.close()
    threads = [threading.Thread(target=flood, args=(i,)) for i in range(flooders)]
    before = cpu_ms(server.pid)
    for t in threads:
        t.start()
    flooded = run_bench()
    stop.set()
    for t in threads:
        t.join()
    rows.append(('flooded', flooded, cpu_ms(server.pid) - before, rss_kib(server.pid), sum(sent)))
    for s in held:
        s.close()
    alive = server.poll() is None

    print('www-bench, 1 connection, %.0f s, 1 KiB page; flood: %d connections sending without '
          'a colon, %d idle connections held' % (duration, flooders, idle))
    print('%-8s %10s %8s %8s %7s %12s %10s %12s' % ('run', 'req/s', 'p50 us', 'p99 us',
          'errors', 'server CPU', 'RSS after', 'flood sent'))
    for name, r, cpu, rss, flood_bytes in rows:
        print('%-8s %10s %8s %8s %7s %9.0f ms %6.1f MiB %8.0f MiB' % (
            name, r['rps'], r['p50_us'], r['p99_us'], r['errors'], cpu, rss / 1024,
            flood_bytes / 1048576))
    print('flooded/quiet req/s: %.2f; server still running: %s'
          % (float(flooded['rps']) / float(quiet['rps']), 'yes' if alive else 'NO'))
    if not alive or int(flooded['errors']) != 0:
        sys.exit(1)
finally:
    server.terminate()
    server.wait()
PY
