#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 www-server developers
#
# The figures of docs/reliability.md for hostile input on the client side, for the
# programs of one build directory (run it on an older build for the "before" column):
#
# - www-client against a loopback server that sends a frame without end: exit status,
#   time, peak RSS (wait4), what it wrote to stdout;
# - www-serverd and www-browser (offscreen) with a www.ini that is a named pipe without a
#   writer, a link to /dev/zero, or a class of 5,000 / 10,000 / 20,000 machines: the
#   time until www-serverd listens and answers, until the browser's window asks for the
#   page on its command line (median of REPEATS runs);
# - www-serverd's request log for a target with CR LF inside and for 100 MiB without
#   a colon: lines and bytes.
#
# A program that has not done its part after WAIT seconds, or whose resident memory
# passes LIMIT_MIB, is killed and reported so. Loopback only.
#
#   bench/hostile-input.sh [BUILD_DIR]        default: build
# Environment: REPEATS=3, WAIT=60, LIMIT_MIB=1024, CLIENT_TIMEOUT=5
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-$(dirname "$here")/build}
for program in tools/www-client/www-client tools/www-serverd/www-serverd src/browser/www-browser; do
    [[ -x $build/$program ]] || { echo "hostile-input.sh: no $build/$program" >&2; exit 2; }
done
work=$(mktemp -d /tmp/www-hostile-input.XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 - "$build" "$work" "${REPEATS:-3}" "${WAIT:-60}" "${LIMIT_MIB:-1024}" \
    "${CLIENT_TIMEOUT:-5}" <<'PY'
import os, signal, socket, statistics, subprocess, sys, threading, time

build, work = sys.argv[1], sys.argv[2]
repeats, wait, limit_mib = int(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5])
client_timeout = sys.argv[6]
client = build + '/tools/www-client/www-client'
serverd = build + '/tools/www-serverd/www-serverd'
browser = build + '/src/browser/www-browser'

def listener():
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    s.listen(8)
    return s, s.getsockname()[1]

def free_port():
    s, port = listener()
    s.close()
    return port

def rss_mib(pid):
    try:
        for line in open('/proc/%d/status' % pid):
            if line.startswith('VmRSS:'):
                return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0

class Guard:
    """Kills a process after `wait` seconds or above `limit_mib`; says which."""
    def __init__(self, process):
        self.process, self.fault, self.start = process, None, time.monotonic()
        self.done = threading.Event()
        threading.Thread(target=self.watch, daemon=True).start()
    def watch(self):
        while not self.done.wait(0.02):
            if self.process.poll() is not None:
                return
            rss = rss_mib(self.process.pid)
            elapsed = time.monotonic() - self.start
            if rss > limit_mib:
                self.fault = 'killed at %d MiB after %.1f s' % (rss, elapsed)
            elif elapsed > wait:
                self.fault = 'nothing within %d s (RSS %d MiB)' % (wait, rss)
            if self.fault:
                self.process.kill()
                return
    def stop(self):
        self.done.set()

def median_text(values):
    return '%.2f s (%s)' % (statistics.median(values), ', '.join('%.2f' % v for v in values))

# ---- www-client against a flood ---------------------------------------------------------
def client_flood():
    s, port = listener()
    sent = [0]
    def serve():
        c, _ = s.accept()
        c.recv(4096)
        chunk = b'<received from 10.0.0.7 >\r\n\r\n' + (b'A' * 78 + b'\r\n') * 3000
        try:
            while True:
                c.sendall(chunk)
                sent[0] += len(chunk)
        except OSError:
            pass
        c.close()
    threading.Thread(target=serve, daemon=True).start()
    start = time.monotonic()
    out = open(work + '/client.out', 'wb')
    p = subprocess.Popen([client, '--timeout', client_timeout, '--port', str(port),
                          '127.0.0.1', 'zoo.de'], stdout=out, stderr=subprocess.PIPE)
    guard = Guard(p)
    _, status, usage = os.wait4(p.pid, 0)
    guard.stop()
    p.returncode = os.waitstatus_to_exitcode(status)
    elapsed = time.monotonic() - start
    out.close()
    s.close()
    written = os.path.getsize(work + '/client.out')
    print('www-client --timeout %s against a flood: %s, exit %s, peak RSS %.1f MiB, '
          '%.0f MiB sent, %.0f MiB on stdout; stderr: %s' % (
              client_timeout, guard.fault or 'ended after %.1f s' % elapsed, p.returncode,
              usage.ru_maxrss / 1024, sent[0] / 2**20, written / 2**20,
              p.stderr.read().decode(errors='replace').strip()))
    os.remove(work + '/client.out')

# ---- settings files ---------------------------------------------------------------------
def make_ini(kind, path):
    if kind == 'named pipe':
        os.mkfifo(path)
    elif kind == '/dev/zero':
        os.symlink('/dev/zero', path)
    else:
        with open(path, 'wb') as f:
            f.write(b'[common]\r\nwww-port=5080\r\n')
            for i in range(int(kind.split()[0].replace(',', ''))):
                f.write(b'[pc%d]\r\nDomain=name%d.de\r\nPlatz=%d\r\n' % (i, i, i))

def serverd_start(kind):
    times = []
    for _ in range(repeats):
        d = '%s/serverd' % work
        subprocess.run(['rm', '-rf', d])
        os.makedirs(d + '/config')
        os.makedirs(d + '/files/www/server1')
        open(d + '/files/www/server1/index.txt', 'wb').write(b'Hallo\r\n')
        make_ini(kind, d + '/config/www.ini')
        port = free_port()
        err = open(d + '/stderr', 'wb')
        start = time.monotonic()
        p = subprocess.Popen([serverd, '--config-dir', d + '/config', '--files-dir', d + '/files',
                              '--server-name', 'server1', '--port', str(port), '10.0.0.7'],
                             stdout=subprocess.DEVNULL, stderr=err)
        guard = Guard(p)
        answered = None
        while guard.fault is None and p.poll() is None:
            try:
                c = socket.create_connection(('127.0.0.1', port), timeout=1)
            except OSError:
                time.sleep(0.005)
                continue
            c.sendall(b'REQUEST:server1')
            frame = b''
            while not frame.endswith(b'\r\n<end>'):
                part = c.recv(4096)
                if not part:
                    break
                frame += part
            c.close()
            answered = time.monotonic() - start
            break
        guard.stop()
        p.kill()
        p.wait()
        if answered is None:
            return guard.fault or 'ended'
        times.append(answered)
    return median_text(times)

def browser_window(kind):
    times = []
    for _ in range(repeats):
        d = '%s/browser' % work
        subprocess.run(['rm', '-rf', d])
        os.makedirs(d + '/config')
        make_ini(kind, d + '/config/www.ini')
        s, port = listener()
        s.settimeout(0.05)
        env = dict(os.environ, QT_QPA_PLATFORM='offscreen', XDG_CONFIG_HOME=d + '/home')
        start = time.monotonic()
        p = subprocess.Popen([browser, '--config-dir', d + '/config', '--port', str(port),
                              '127.0.0.1/seite.txt'], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        guard = Guard(p)
        asked = None
        while guard.fault is None and p.poll() is None:
            try:
                c, _ = s.accept()
            except socket.timeout:
                continue
            asked = time.monotonic() - start
            c.close()
            break
        guard.stop()
        s.close()
        p.kill()
        p.wait()
        if asked is None:
            return guard.fault or 'ended'
        times.append(asked)
    return median_text(times)

# ---- www-serverd's request log ----------------------------------------------------------
def serverd_log():
    d = '%s/log' % work
    subprocess.run(['rm', '-rf', d])
    os.makedirs(d + '/config')
    port = free_port()
    out = open(d + '/stdout', 'wb')
    p = subprocess.Popen([serverd, '--config-dir', d + '/config', '--files-dir', d,
                          '--port', str(port), '10.0.0.7'],
                         stdout=out, stderr=subprocess.DEVNULL)
    for _ in range(500):
        try:
            c = socket.create_connection(('127.0.0.1', port))
            break
        except OSError:
            time.sleep(0.01)
    c.sendall(b'REQUEST:zoo.de/a\r\nREQUEST:zoo.de/b')
    while not c.recv(4096).endswith(b'<end>'):
        pass
    c.close()
    time.sleep(0.5)
    crlf = open(d + '/stdout', 'rb').read()
    c = socket.create_connection(('127.0.0.1', port))
    block = b'A' * 2**20
    for _ in range(100):
        c.sendall(block)
    c.shutdown(socket.SHUT_WR)
    c.recv(1)
    c.close()
    time.sleep(1)
    p.terminate()
    p.wait()
    flood = open(d + '/stdout', 'rb').read()[len(crlf):]
    print('www-serverd log, REQUEST:zoo.de/a CR LF REQUEST:zoo.de/b: %d lines: %r'
          % (crlf.count(b'\n'), crlf[:200]))
    print('www-serverd log, 100 MiB without a colon: %d lines, %d bytes'
          % (flood.count(b'\n'), len(flood)))

print('build:', build)
client_flood()
for kind in ['named pipe', '/dev/zero', '5,000 machines', '10,000 machines', '20,000 machines']:
    print('www.ini %-16s www-serverd answers after %s' % (kind + ':', serverd_start(kind)))
    print('www.ini %-16s www-browser asks after %s' % (kind + ':', browser_window(kind)))
serverd_log()
PY
