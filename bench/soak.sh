#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 www-server developers
#
# Long load and fault runs, outside CI. Loopback only; every loop is bounded and every
# process started here is ended by its pid.
#   bench/soak.sh [SECONDS]      SECONDS: length of the keep-alive load phase (default 60)
# Environment: WWW_BUILD_DIR (default build), SOAK_CYCLES (connect/reset cycles against
# www-serverd, 5000), SOAK_RESET_CYCLES (resets in an 8 MiB frame in test_faults, 500),
# SOAK_FLOOD_MIB (100).
#
# 1. test_faults with the full sizes: a 100 MiB flood without a colon, and thousands of
#    resets in the middle of a large frame.
# 2. www-serverd for a longer run: keep-alive load with www-bench, connect/reset cycles
#    and 1,000 simultaneous connections, with its resident memory after each phase.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WWW_BUILD_DIR:-$root/build}"
seconds="${1:-60}"
cycles="${SOAK_CYCLES:-5000}"
flood="${SOAK_FLOOD_MIB:-100}"
resets="${SOAK_RESET_CYCLES:-500}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j2 --target test_faults www-serverd www-bench

work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid"
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

export QT_QPA_PLATFORM=offscreen
echo "== test_faults: ${flood} MiB flood, ${resets} resets in a large frame"
WWW_FLOOD_MIB="$flood" WWW_RESET_CYCLES="$resets" \
  "$build/tests/test_faults" --gtest_filter='*flood*:*reset*'

echo "== www-serverd for ${seconds} s of load, ${cycles} connect/reset cycles, 1,000 connections"
mkdir -p "$work/config" "$work/files/www/soak"
head -c 1024 /dev/zero | tr '\0' 'x' > "$work/files/www/soak/index.txt"
python3 -c "import sys; sys.stdout.write(''.join('Zeile %d\r\n' % i for i in range(400000)))" \
  > "$work/files/www/soak/big.txt"
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
"$build/tools/www-serverd/www-serverd" --config-dir "$work/config" --files-dir "$work/files" \
  --port "$port" --server-name soak 127.0.0.1 > "$work/log.txt" 2> "$work/err.txt" &
server_pid=$!
for _ in $(seq 50); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1).close()" 2>/dev/null && break
  sleep 0.1
done
rss() { awk '/VmRSS/ {print $2 " KiB"}' "/proc/$server_pid/status"; }
echo "idle RSS: $(rss)"

"$build/tools/www-bench/www-bench" --port "$port" --connections 32 --duration "$seconds" \
  --target soak 127.0.0.1 | tail -n 1
echo "RSS after load: $(rss)"

python3 - "$port" "$cycles" <<'PY'
import socket, struct, sys, time
port, cycles = int(sys.argv[1]), int(sys.argv[2])
def ask(s, target):
    s.sendall(b"REQUEST:" + target)
    data = b""
    while not data.endswith(b"\r\n<end>"):
        chunk = s.recv(65536)
        if not chunk:
            raise SystemExit("server closed a connection that was answering")
        data += chunk
    return data
steady = socket.create_connection(("127.0.0.1", port), 5)
start = time.time()
for i in range(cycles):
    s = socket.create_connection(("127.0.0.1", port), 5)
    s.sendall(b"REQUEST:soak/big.txt")
    s.recv(1000)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    s.close()
    if i % 100 == 0 and b"xxxx" not in ask(steady, b"soak"):
        raise SystemExit("steady client got a wrong frame in cycle %d" % i)
print("%d connect/reset cycles in %.1f s, steady client answered throughout" % (cycles, time.time() - start))
import resource
resource.setrlimit(resource.RLIMIT_NOFILE, (4096, max(4096, resource.getrlimit(resource.RLIMIT_NOFILE)[1])))
many = [socket.create_connection(("127.0.0.1", port), 10) for _ in range(1000)]
for s in many:
    s.sendall(b"REQUEST:soak")
answered = 0
for s in many:
    data = b""
    while not data.endswith(b"\r\n<end>"):
        chunk = s.recv(65536)
        if not chunk:
            break
        data += chunk
    answered += data.endswith(b"\r\n<end>")
    s.close()
print("1000 simultaneous connections: %d answered" % answered)
if answered != 1000:
    raise SystemExit(1)
PY
sleep 1
echo "RSS after resets and 1,000 connections: $(rss)"
echo "request log: $(wc -l < "$work/log.txt") lines; stderr: $(wc -l < "$work/err.txt") lines"
kill "$server_pid"
wait "$server_pid" || true
server_pid=""
echo "== soak done"
