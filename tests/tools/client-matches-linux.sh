#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# www-client.exe, run under Wine, and the Linux www-client ask one Linux www-serverd on
# 127.0.0.1 the same things: what they write to stdout and their exit statuses are the
# same, byte for byte (pages with CR LF, lone LF and CR, Windows-1252 umlauts, a Ctrl+Z, a
# page of 300 KB, several frames on one connection, not found, no target, backslashes, no
# server). Their stderr is not compared: it quotes the system's own error texts.
#
#   client-matches-linux.sh RUN WINDOWS_CLIENT LINUX_SERVERD LINUX_CLIENT
#
# RUN starts a Windows program (the build's wine-run.sh). Exit status 0 when every case
# matches.
set -u -o pipefail
run="$1" windows_client="$2" serverd="$3" client="$4"
for program in "$serverd" "$client"; do
  [ -x "$program" ] || { echo "client-matches-linux: $program is missing" >&2; exit 1; }
done

tmp="$(mktemp -d)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

mkdir -p "$tmp/config" "$tmp/files/www/zoo.de/tiere"
printf 'Willkommen im Zoo\r\nAffen, B\xe4ren, L\xf6wen und \xdcberraschungen \x80\r\n' \
  >"$tmp/files/www/zoo.de/index.txt"
printf 'Affen\nnur LF\nCR allein\rdanach\r\nStrg+Z \x1a und weiter\r\nletzte Zeile ohne Ende' \
  >"$tmp/files/www/zoo.de/tiere/affen.txt"
for i in $(seq 6000); do printf 'Zeile %05d: B\xe4ume und Str\xe4ucher im Gehege\r\n' "$i"; done \
  >"$tmp/files/www/zoo.de/gross.txt"

# A free port on loopback.
port=""
for candidate in $(shuf -i 20000-60000 -n 50); do
  if [ -z "$(ss -Hltn "sport = :$candidate" 2>/dev/null)" ]; then
    port="$candidate"
    break
  fi
done
[ -n "$port" ] || { echo "client-matches-linux: no free port" >&2; exit 1; }
printf '[common]\r\nwww-files=%s\r\nwww-port=%s\r\n' "$tmp/files" "$port" >"$tmp/config/www.ini"
"$serverd" --config-dir "$tmp/config" 127.0.0.1 >"$tmp/serverd.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  [ -n "$(ss -Hltn "sport = :$port" 2>/dev/null)" ] && break
  sleep 0.1
done

failures=0
# check NAME ARGS...: both clients with ARGS, their stdout and exit status compared.
check() {
  local name="$1"
  shift
  "$client" "$@" >"$tmp/linux.out" 2>"$tmp/linux.err"
  local linux=$?
  "$run" "$windows_client" "$@" >"$tmp/windows.out" 2>"$tmp/windows.err"
  local windows=$?
  if [ "$linux" != "$windows" ] || ! cmp -s "$tmp/linux.out" "$tmp/windows.out"; then
    failures=$((failures + 1))
    echo "FAILED $name: exit $linux (Linux) and $windows (Windows);" \
      "stdout $(stat -c %s "$tmp/linux.out") and $(stat -c %s "$tmp/windows.out") bytes" >&2
    cmp "$tmp/linux.out" "$tmp/windows.out" >&2
    sed 's/^/  Windows stderr: /' "$tmp/windows.err" >&2
  else
    echo "ok $name: exit $linux, $(stat -c %s "$tmp/linux.out") bytes"
  fi
}

check "start page" --port "$port" 127.0.0.1 zoo.de
check "three frames on one connection" --port "$port" 127.0.0.1 zoo.de/tiere/affen.txt \
  zoo.de/gross.txt zoo.de/index.txt
check "not found" --port "$port" 127.0.0.1 zoo.de/fehlt.txt
check "no target" --port "$port" 127.0.0.1 ""
check "backslashes" --port "$port" 127.0.0.1 'zoo.de\tiere\affen.txt'
kill "$server_pid" 2>/dev/null
wait "$server_pid" 2>/dev/null
server_pid=""
check "no server" --port "$port" 127.0.0.1 zoo.de

if ((failures)); then
  echo "client-matches-linux: $failures case(s) differ" >&2
  exit 1
fi
