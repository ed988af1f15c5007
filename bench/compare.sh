#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 www-server developers
#
# Side-by-side figures for www-serverd, the desktop program www-server and nginx, in one
# run on this machine, over loopback only.
#
#   bench/compare.sh [BUILD_DIR]
#
# BUILD_DIR holds a Release build with www-serverd, www-server and www-bench
# (default: build-bench beside this script's parent). Needs nginx (Debian: nginx-light),
# wrk and ss. Environment:
#   DURATION=5        seconds per measurement
#   REPEATS=3         measurements per cell; the table shows the median
#   LOG_REQUESTS=1000000   requests for the desktop program's RSS growth (0 skips it)
#   BASE_PORT=18080   three ports from here on are used
#   PAGES="1k 100k"   CONNECTIONS="1 32"   the cells to measure
#
# The desktop program finds its configuration directory through a Tavrix.INI beside its
# binary; the script writes one there for the run and puts back what was there before.
# Every server started here is ended when the script exits, however it exits.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
build=${1:-$repo/build-bench}
DURATION=${DURATION:-5}
REPEATS=${REPEATS:-3}
LOG_REQUESTS=${LOG_REQUESTS:-1000000}
BASE_PORT=${BASE_PORT:-18080}
PAGES=${PAGES:-1k 100k}
CONNECTIONS=${CONNECTIONS:-1 32}

serverd=$build/tools/www-serverd/www-serverd
desktop=$build/src/shell/www-server
[[ -x $desktop ]] || desktop=$build/www-server
bench=$build/tools/www-bench/www-bench
for tool in "$serverd" "$desktop" "$bench"; do
    [[ -x $tool ]] || { echo "compare.sh: $tool is missing (build it first)" >&2; exit 2; }
done
for tool in nginx wrk ss; do
    command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (apt-get install nginx-light wrk iproute2)" >&2; exit 2; }
done

port_serverd=$BASE_PORT
port_desktop=$((BASE_PORT + 1))
port_nginx=$((BASE_PORT + 2))
for p in $port_serverd $port_desktop $port_nginx; do
    if [[ -n $(ss -Hltn "sport = :$p") ]]; then
        echo "compare.sh: port $p is in use; set BASE_PORT" >&2
        exit 2
    fi
done

work=$(mktemp -d /tmp/www-compare.XXXXXX)
# nginx workers run as an unprivileged user: they must be able to reach the pages.
chmod 755 "$work"
pids=()
tavrix=$(dirname "$desktop")/Tavrix.INI
tavrix_saved=""

cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        # Bounded wait, then the hard way.
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [[ -n $tavrix_saved ]]; then
        mv -f "$tavrix_saved" "$tavrix"
    else
        rm -f "$tavrix"
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# ---- pages: the same bytes for every server, CR LF line ends -------------------------
files=$work/files
mkdir -p "$files/www/bench"
make_page() {  # make_page SIZE FILE: lines of 62 letters + CR LF, cut to SIZE bytes
    local size=$1 file=$2
    awk -v size="$size" 'BEGIN {
        line = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        out = "";
        while (length(out) < size) out = out line "\r\n";
        printf "%s", substr(out, 1, size - 2) "\r\n";
    }' > "$file"
}
make_page 1024 "$files/www/bench/1k.txt"
make_page 102400 "$files/www/bench/100k.txt"

config=$work/config
mkdir -p "$config"
write_ini() {  # write_ini PORT
    printf '[common]\r\nwww-port=%s\r\nwww-files=%s/\r\nGrossanzeige=0\r\ndelay=0\r\n[127.0.0.1]\r\nDomain=bench\r\nPlatz=1\r\n' \
        "$1" "$files" > "$config/www.ini"
}

# ---- helpers --------------------------------------------------------------------------
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

wait_listening() {  # wait_listening PORT PID: prints milliseconds waited, fails after 20 s
    local port=$1 pid=$2 start
    start=$(date +%s%N)
    for _ in $(seq 4000); do
        if [[ -n $(ss -Hltn "sport = :$port") ]]; then
            echo $(( ($(date +%s%N) - start) / 1000000 ))
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || { echo "compare.sh: server $pid died" >&2; return 1; }
        sleep 0.005
    done
    echo "compare.sh: port $port never listened" >&2
    return 1
}

rss_kib() {  # rss_kib PID...: summed VmRSS in KiB
    local total=0 pid v
    for pid in "$@"; do
        v=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
        total=$((total + ${v:-0}))
    done
    echo "$total"
}

to_us() {  # wrk prints 12.34us, 1.20ms, 1.00s
    awk -v v="$1" 'BEGIN {
        n = v + 0;
        if (v ~ /us$/) print n; else if (v ~ /ms$/) print n * 1000;
        else if (v ~ /s$/) print n * 1000000; else print n;
    }'
}

median() { sort -g | awk '{ a[NR] = $1 } END { if (NR == 0) print 0; else print a[int((NR + 1) / 2)] }'; }

results=$work/results   # lines: server page conns rps p50_us p99_us max_us errors
: > "$results"

run_ours() {  # run_ours NAME PORT PAGE CONNS
    local out
    out=$("$bench" --port "$2" --connections "$4" --duration "$DURATION" --target "bench/$3.txt" 127.0.0.1 || true)
    local line
    line=$(grep '^RESULT ' <<< "$out" || true)
    [[ -n $line ]] || { echo "compare.sh: www-bench gave no result for $1" >&2; line="RESULT rps=0 p50_us=0 p99_us=0 max_us=0 errors=1"; }
    awk -v name="$1" -v page="$3" -v conns="$4" '{
        for (i = 2; i <= NF; ++i) { split($i, kv, "="); f[kv[1]] = kv[2] }
        print name, page, conns, f["rps"], f["p50_us"], f["p99_us"], f["max_us"], f["errors"]
    }' <<< "$line" >> "$results"
}

run_nginx() {  # run_nginx PAGE CONNS
    local out rps p50 p99 max errors
    out=$(wrk -t 1 -c "$2" -d "${DURATION}s" --latency "http://127.0.0.1:$port_nginx/bench/$1.txt" 2>&1 || true)
    rps=$(awk '/^Requests\/sec:/ { print $2 }' <<< "$out")
    p50=$(to_us "$(awk '$1 == "50%" { print $2 }' <<< "$out")")
    p99=$(to_us "$(awk '$1 == "99%" { print $2 }' <<< "$out")")
    max=$(to_us "$(awk '$1 == "Latency" && NF >= 4 { print $4; exit }' <<< "$out")")
    errors=$(awk '/Non-2xx/ { e += $NF } /Socket errors/ { for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9]+,?$/) e += $i + 0 } END { print e + 0 }' <<< "$out")
    echo "nginx $1 $2 ${rps:-0} ${p50:-0} ${p99:-0} ${max:-0} $errors" >> "$results"
}

# ---- start the servers ----------------------------------------------------------------
echo "Starting the servers (logs in $work)..." >&2

write_ini "$port_serverd"
"$serverd" --config-dir "$config" --port "$port_serverd" --files-dir "$files" 127.0.0.1 \
    > /dev/null 2> "$work/serverd.err" &
pid_serverd=$!
pids+=("$pid_serverd")
start_serverd=$(wait_listening "$port_serverd" "$pid_serverd")

# The desktop program reads its port from www.ini; Tavrix.INI beside it names the
# configuration directory.
[[ -e $tavrix ]] && { tavrix_saved=$work/Tavrix.INI.saved; cp -p "$tavrix" "$tavrix_saved"; }
cp "$config/www.ini" "$work/www.ini.serverd"
printf '[Config]\r\nPfad=%s/\r\n' "$config" > "$tavrix"
write_ini "$port_desktop"
QT_QPA_PLATFORM=offscreen "$desktop" 127.0.0.1 > /dev/null 2> "$work/desktop.err" &
pid_desktop=$!
pids+=("$pid_desktop")
start_desktop=$(wait_listening "$port_desktop" "$pid_desktop")

mkdir -p "$work/nginx/logs"
cat > "$work/nginx/nginx.conf" <<EOF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    default_type text/plain;
    sendfile on;
    tcp_nodelay on;
    keepalive_timeout 60s;
    keepalive_requests 100000000;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    server {
        listen 127.0.0.1:$port_nginx;
        root $files/www;
    }
}
EOF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2> "$work/nginx/stderr" &
pid_nginx=$!
pids+=("$pid_nginx")
start_nginx=$(wait_listening "$port_nginx" "$pid_nginx")
sleep 1
pid_nginx_workers=$(pgrep -P "$pid_nginx" || true)

idle_serverd=$(rss_kib "$pid_serverd")
idle_desktop=$(rss_kib "$pid_desktop")
# shellcheck disable=SC2086
idle_nginx=$(rss_kib "$pid_nginx" $pid_nginx_workers)

# ---- measurements, interleaved so that a noisy minute hits every server alike ---------
for rep in $(seq "$REPEATS"); do
    for page in $PAGES; do
        for conns in $CONNECTIONS; do
            echo "  run $rep/$REPEATS: $page page, $conns connection(s)" >&2
            run_ours www-serverd "$port_serverd" "$page" "$conns"
            run_ours www-server "$port_desktop" "$page" "$conns"
            run_nginx "$page" "$conns"
        done
    done
done

# ---- the desktop program's memory over many logged requests ---------------------------
growth=""
if (( LOG_REQUESTS > 0 )); then
    echo "  $LOG_REQUESTS logged requests to the desktop program..." >&2
    before=$(rss_kib "$pid_desktop")
    t0=$(now_ms)
    out=$("$bench" --port "$port_desktop" --connections 32 --duration 1800 --requests "$LOG_REQUESTS" \
        --target bench/1k.txt 127.0.0.1 || true)
    t1=$(now_ms)
    after=$(rss_kib "$pid_desktop")
    done_requests=$(grep -o 'requests=[0-9]*' <<< "$out" | cut -d= -f2)
    growth="$before $after ${done_requests:-0} $(( t1 - t0 ))"
fi

# ---- report -----------------------------------------------------------------------------
cell() {  # cell SERVER PAGE CONNS COLUMN -> median
    awk -v s="$1" -v p="$2" -v c="$3" -v col="$4" '$1 == s && $2 == p && $3 == c { print $col }' "$results" | median
}

echo
echo "Machine: $(nproc) cores, $(awk '/^model name/ { sub(/^[^:]*: /, ""); print; exit }' /proc/cpuinfo); $(uname -r); load before start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Each cell: median of $REPEATS runs of ${DURATION} s; ours with www-bench, nginx with wrk -t 1 (HTTP/1.1 keep-alive)."
echo
echo "| server | page | conns | req/s | × nginx | p50 µs | p99 µs | p99 × nginx | max µs | errors |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for page in $PAGES; do
    for conns in $CONNECTIONS; do
        nrps=$(cell nginx "$page" "$conns" 4)
        np99=$(cell nginx "$page" "$conns" 6)
        for server in www-serverd www-server nginx; do
            rps=$(cell "$server" "$page" "$conns" 4)
            p50=$(cell "$server" "$page" "$conns" 5)
            p99=$(cell "$server" "$page" "$conns" 6)
            max=$(cell "$server" "$page" "$conns" 7)
            errs=$(awk -v s="$server" -v p="$page" -v c="$conns" '$1 == s && $2 == p && $3 == c { e += $8 } END { print e + 0 }' "$results")
            awk -v s="$server" -v p="$page" -v c="$conns" -v rps="$rps" -v nrps="$nrps" \
                -v p50="$p50" -v p99="$p99" -v np99="$np99" -v max="$max" -v e="$errs" 'BEGIN {
                r = nrps > 0 ? sprintf("%.2f", rps / nrps) : "-";
                q = np99 > 0 ? sprintf("%.2f", p99 / np99) : "-";
                printf "| %s | %s | %s | %.0f | %s | %.0f | %.0f | %s | %.0f | %s |\n", s, p, c, rps, r, p50, p99, q, max, e
            }'
        done
    done
done
echo
echo "| server | idle RSS (KiB) | start to listening (ms) |"
echo "|---|---|---|"
echo "| www-serverd | $idle_serverd | $start_serverd |"
echo "| www-server (offscreen) | $idle_desktop | $start_desktop |"
echo "| nginx (master + 1 worker) | $idle_nginx | $start_nginx |"
if [[ -n $growth ]]; then
    read -r before after done_requests elapsed <<< "$growth"
    echo
    awk -v b="$before" -v a="$after" -v n="$done_requests" -v ms="$elapsed" 'BEGIN {
        printf "Desktop program, %d logged requests (32 connections, %.1f s): RSS %d KiB -> %d KiB, growth %.1f bytes per request\n",
            n, ms / 1000, b, a, (n > 0 ? (a - b) * 1024 / n : 0)
    }'
fi
