#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 www-server developers
#
# Side-by-side figures for www-serverd, the desktop program www-server and nginx, in one
# run on this machine, over loopback only, all driven by the same load generator.
#
#   bench/compare.sh [BUILD_DIR]
#
# BUILD_DIR holds a Release build with www-serverd, www-server and www-bench
# (default: build-bench beside this script's parent). Needs taskset and ss, and nginx
# (Debian: nginx-light) when it is among SERVERS; wrk is optional (a cross-check column
# for nginx). Environment:
#   DURATION=5        seconds per measurement
#   REPEATS=3         measurements per cell; the table shows the median and the spread
#   LOG_REQUESTS=1000000   requests for the desktop program's RSS growth (0 skips it)
#   BASE_PORT=18080   six ports from here on are used
#   PAGES="1k 100k"   CONNECTIONS="1 32"   the cells to measure
#   SERVER_CPU=0 CLIENT_CPU=1   the cores the servers and the load generator are pinned to
#   BASELINE_SERVERD=PATH   another www-serverd binary measured in the same run as
#                           "www-serverd-base" (an earlier build, for before and after)
#   SERVERS="..."     the servers to measure, of www-serverd www-server nginx
#                     www-serverd-base www-serverd-announce (default: all that are
#                     there but the last; www-serverd-announce is www-serverd telling
#                     the class about itself and its requests, --announce, on loopback)
#   WRK=1             also measure nginx with wrk -t 1 (0 leaves the column out)
#   REFERENCE=1       also measure bench/epoll-reference.c (built here with cc), the least
#                     a server of the protocol must do, as "epoll-reference"
#
# Every server gets the same client: www-bench speaks the request protocol to ours and
# HTTP/1.1 keep-alive GET (Content-Length framing) to nginx, one request in flight per
# connection. Servers run on SERVER_CPU, the client on CLIENT_CPU. The server's CPU time
# per request is utime + stime of all its processes (/proc/PID/stat) over one
# measurement, divided by the requests answered in it: on a shared machine the steadiest
# figure. The cells are measured in turns, the servers in a rotating order, so that a
# noisy minute hits every server alike.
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
SERVER_CPU=${SERVER_CPU:-0}
CLIENT_CPU=${CLIENT_CPU:-1}
BASELINE_SERVERD=${BASELINE_SERVERD:-}
WRK=${WRK:-1}

serverd=$build/tools/www-serverd/www-serverd
desktop=$build/src/shell/www-server
[[ -x $desktop ]] || desktop=$build/www-server
bench=$build/tools/www-bench/www-bench
for tool in "$serverd" "$desktop" "$bench"; do
    [[ -x $tool ]] || { echo "compare.sh: $tool is missing (build it first)" >&2; exit 2; }
done
if [[ -n $BASELINE_SERVERD && ! -x $BASELINE_SERVERD ]]; then
    echo "compare.sh: BASELINE_SERVERD $BASELINE_SERVERD is not a program" >&2
    exit 2
fi
default_servers="www-serverd www-server nginx"
[[ -n $BASELINE_SERVERD ]] && default_servers="www-serverd www-serverd-base www-server nginx"
[[ ${REFERENCE:-0} == 1 ]] && default_servers="$default_servers epoll-reference"
SERVERS=${SERVERS:-$default_servers}
has_server() { [[ " $SERVERS " == *" $1 "* ]]; }

for tool in taskset ss; do
    command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (apt-get install util-linux iproute2)" >&2; exit 2; }
done
if has_server nginx && ! command -v nginx >/dev/null; then
    echo "compare.sh: nginx is missing (apt-get install nginx-light), or leave it out of SERVERS" >&2
    exit 2
fi
if ! has_server nginx; then
    WRK=0
elif [[ $WRK == 1 ]] && ! command -v wrk >/dev/null; then
    echo "compare.sh: wrk is missing, leaving out its column (apt-get install wrk)" >&2
    WRK=0
fi

port_serverd=$BASE_PORT
port_desktop=$((BASE_PORT + 1))
port_nginx=$((BASE_PORT + 2))
port_base=$((BASE_PORT + 3))
port_reference=$((BASE_PORT + 4))
port_announce=$((BASE_PORT + 5))
for p in $port_serverd $port_desktop $port_nginx $port_base $port_reference $port_announce; do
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
tavrix_written=0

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
    elif [[ $tavrix_written == 1 ]]; then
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
ticks_per_s=$(getconf CLK_TCK)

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

proc_sum() {  # proc_sum FILE AWK PID...: the sum of what AWK prints for /proc/PID/FILE
    local file=$1 program=$2 total=0 pid v
    shift 2
    for pid in "$@"; do
        v=$(awk "$program" "/proc/$pid/$file" 2>/dev/null || echo 0)
        total=$((total + ${v:-0}))
    done
    echo "$total"
}
rss_kib() { proc_sum status '/^VmRSS:/ { print $2 }' "$@"; }  # summed VmRSS in KiB
# utime + stime in clock ticks; the command name (field 2) may hold blanks: count the
# fields after its ")".
cpu_ticks() { proc_sum stat '{ sub(/^.*\) /, ""); print $12 + $13 }' "$@"; }

to_us() {  # wrk prints 12.34us, 1.20ms, 1.00s
    awk -v v="$1" 'BEGIN {
        n = v + 0;
        if (v ~ /us$/) print n; else if (v ~ /ms$/) print n * 1000;
        else if (v ~ /s$/) print n * 1000000; else print n;
    }'
}

# Median of the numbers on stdin, and "min-max" with spread.
median() { sort -g | awk '{ a[NR] = $1 } END { if (NR == 0) print 0; else print a[int((NR + 1) / 2)] }'; }
spread() { sort -g | awk '{ a[NR] = $1 } END { if (NR == 0) print "-"; else printf "%.0f-%.0f", a[1], a[NR] }'; }

results=$work/results   # lines: server page conns rps p50_us p99_us max_us errors cpu_us wrk_rps
: > "$results"

declare -A port_of pids_of
port_of[www-serverd]=$port_serverd
port_of[www-server]=$port_desktop
port_of[nginx]=$port_nginx
port_of[www-serverd-base]=$port_base
port_of[epoll-reference]=$port_reference
port_of[www-serverd-announce]=$port_announce

measure() {  # measure SERVER PAGE CONNS: one www-bench run, one line in $results
    local server=$1 page=$2 conns=$3 out line before after
    local -a mode
    if [[ $server == nginx ]]; then
        mode=(--http-path "/bench/$page.txt")
    else
        mode=(--target "bench/$page.txt")
    fi
    # shellcheck disable=SC2086
    before=$(cpu_ticks ${pids_of[$server]})
    out=$(taskset -c "$CLIENT_CPU" "$bench" --port "${port_of[$server]}" --connections "$conns" \
        --duration "$DURATION" "${mode[@]}" 127.0.0.1 || true)
    # shellcheck disable=SC2086
    after=$(cpu_ticks ${pids_of[$server]})
    line=$(grep '^RESULT ' <<< "$out" || true)
    [[ -n $line ]] || { echo "compare.sh: www-bench gave no result for $server" >&2; line="RESULT requests=0 rps=0 p50_us=0 p99_us=0 max_us=0 errors=1"; }
    awk -v name="$server" -v page="$page" -v conns="$conns" -v ticks=$((after - before)) \
        -v hz="$ticks_per_s" '{
        for (i = 2; i <= NF; ++i) { split($i, kv, "="); f[kv[1]] = kv[2] }
        cpu = f["requests"] > 0 ? ticks * 1000000 / hz / f["requests"] : 0;
        print name, page, conns, f["rps"], f["p50_us"], f["p99_us"], f["max_us"], f["errors"], cpu, "-"
    }' <<< "$line" >> "$results"
}

measure_wrk() {  # measure_wrk PAGE CONNS: the cross-check of nginx with wrk
    local out rps
    out=$(taskset -c "$CLIENT_CPU" wrk -t 1 -c "$2" -d "${DURATION}s" \
        "http://127.0.0.1:$port_nginx/bench/$1.txt" 2>&1 || true)
    rps=$(awk '/^Requests\/sec:/ { print $2 }' <<< "$out")
    echo "nginx-wrk $1 $2 - - - - - - ${rps:-0}" >> "$results"
}

# ---- start the servers, each pinned to SERVER_CPU ---------------------------------------
echo "Starting the servers (logs in $work)..." >&2
declare -A start_ms idle_kib

start_serverd() {  # start_serverd NAME BINARY PORT [OPTION...]
    write_ini "$3"
    taskset -c "$SERVER_CPU" "$2" --config-dir "$config" --port "$3" --files-dir "$files" "${@:4}" 127.0.0.1 \
        > /dev/null 2> "$work/$1.err" &
    pids+=($!)
    pids_of[$1]=$!
    start_ms[$1]=$(wait_listening "$3" "$!")
}

has_server www-serverd && start_serverd www-serverd "$serverd" "$port_serverd"
has_server www-serverd-base && start_serverd www-serverd-base "$BASELINE_SERVERD" "$port_base"
has_server www-serverd-announce && start_serverd www-serverd-announce "$serverd" "$port_announce" --announce

if has_server epoll-reference; then
    cc -O2 -o "$work/epoll-reference" "$here/epoll-reference.c"
    taskset -c "$SERVER_CPU" "$work/epoll-reference" "$port_reference" "$files/www" 127.0.0.1 \
        > /dev/null 2> "$work/epoll-reference.err" &
    pids+=($!)
    pids_of[epoll-reference]=$!
    start_ms[epoll-reference]=$(wait_listening "$port_reference" "$!")
fi

if has_server www-server; then
    # The desktop program reads its port from www.ini; Tavrix.INI beside it names the
    # configuration directory.
    [[ -e $tavrix ]] && { tavrix_saved=$work/Tavrix.INI.saved; cp -p "$tavrix" "$tavrix_saved"; }
    printf '[Config]\r\nPfad=%s/\r\n' "$config" > "$tavrix"
    tavrix_written=1
    write_ini "$port_desktop"
    QT_QPA_PLATFORM=offscreen taskset -c "$SERVER_CPU" "$desktop" 127.0.0.1 \
        > /dev/null 2> "$work/desktop.err" &
    pids+=($!)
    pids_of[www-server]=$!
    start_ms[www-server]=$(wait_listening "$port_desktop" "$!")
fi

if has_server nginx; then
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
    taskset -c "$SERVER_CPU" nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2> "$work/nginx/stderr" &
    pid_nginx=$!
    pids+=("$pid_nginx")
    start_ms[nginx]=$(wait_listening "$port_nginx" "$pid_nginx")
    sleep 1
    pids_of[nginx]="$pid_nginx $(pgrep -P "$pid_nginx" | tr '\n' ' ')"
fi
sleep 1
for server in $SERVERS; do
    # shellcheck disable=SC2086
    idle_kib[$server]=$(rss_kib ${pids_of[$server]})
done
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# ---- measurements, interleaved, the servers in a rotating order -------------------------
read -r -a order <<< "$SERVERS"
for rep in $(seq "$REPEATS"); do
    for page in $PAGES; do
        for conns in $CONNECTIONS; do
            echo "  run $rep/$REPEATS: $page page, $conns connection(s)" >&2
            for i in "${!order[@]}"; do
                measure "${order[(i + rep - 1) % ${#order[@]}]}" "$page" "$conns"
            done
            if [[ $WRK == 1 ]] && has_server nginx; then
                measure_wrk "$page" "$conns"
            fi
        done
    done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# ---- the desktop program's memory over many logged requests ---------------------------
growth=""
if (( LOG_REQUESTS > 0 )) && has_server www-server; then
    echo "  $LOG_REQUESTS logged requests to the desktop program..." >&2
    before=$(rss_kib "${pids_of[www-server]}")
    t0=$(now_ms)
    out=$(taskset -c "$CLIENT_CPU" "$bench" --port "$port_desktop" --connections 32 --duration 1800 \
        --requests "$LOG_REQUESTS" --target bench/1k.txt 127.0.0.1 || true)
    t1=$(now_ms)
    after=$(rss_kib "${pids_of[www-server]}")
    done_requests=$(grep -o 'requests=[0-9]*' <<< "$out" | cut -d= -f2)
    growth="$before $after ${done_requests:-0} $(( t1 - t0 ))"
fi

# ---- report -----------------------------------------------------------------------------
cells() {  # cells SERVER PAGE CONNS COLUMN: the column's values, one a line
    awk -v s="$1" -v p="$2" -v c="$3" -v col="$4" '$1 == s && $2 == p && $3 == c { print $col }' "$results"
}

echo
echo "Machine: $(nproc) cores, $(awk '/^model name/ { sub(/^[^:]*: /, ""); print; exit }' /proc/cpuinfo); $(uname -r)"
echo "Load average before the measurements: $load_before; after: $load_after"
echo "Each cell: median of $REPEATS runs of ${DURATION} s (spread: lowest-highest), every server driven by www-bench"
echo "(HTTP/1.1 keep-alive GET for nginx), servers on CPU $SERVER_CPU, www-bench on CPU $CLIENT_CPU."
echo "CPU µs/req: the server's utime + stime per answered request. Ratios are to nginx in the same cell."
echo
if [[ $WRK == 1 ]] && has_server nginx; then
    echo "| server | page | conns | req/s | spread | × nginx | CPU µs/req | CPU × nginx | p50 µs | p99 µs | p99 × nginx | max µs | errors | wrk req/s |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
else
    echo "| server | page | conns | req/s | spread | × nginx | CPU µs/req | CPU × nginx | p50 µs | p99 µs | p99 × nginx | max µs | errors |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
fi
for page in $PAGES; do
    for conns in $CONNECTIONS; do
        nrps=$(cells nginx "$page" "$conns" 4 | median)
        np99=$(cells nginx "$page" "$conns" 6 | median)
        ncpu=$(cells nginx "$page" "$conns" 9 | median)
        for server in $SERVERS; do
            rps=$(cells "$server" "$page" "$conns" 4 | median)
            range=$(cells "$server" "$page" "$conns" 4 | spread)
            p50=$(cells "$server" "$page" "$conns" 5 | median)
            p99=$(cells "$server" "$page" "$conns" 6 | median)
            max=$(cells "$server" "$page" "$conns" 7 | median)
            cpu=$(cells "$server" "$page" "$conns" 9 | median)
            errs=$(cells "$server" "$page" "$conns" 8 | awk '{ e += $1 } END { print e + 0 }')
            wrk="-"
            if [[ $server == nginx && $WRK == 1 ]]; then
                wrk=$(cells nginx-wrk "$page" "$conns" 10 | median | awk '{ printf "%.0f", $1 }')
            fi
            awk -v s="$server" -v p="$page" -v c="$conns" -v rps="$rps" -v nrps="$nrps" -v range="$range" \
                -v cpu="$cpu" -v ncpu="$ncpu" -v p50="$p50" -v p99="$p99" -v np99="$np99" -v max="$max" \
                -v e="$errs" -v wrk="$wrk" -v withwrk="$WRK" 'BEGIN {
                r = nrps > 0 ? sprintf("%.2f", rps / nrps) : "-";
                q = np99 > 0 ? sprintf("%.2f", p99 / np99) : "-";
                k = ncpu > 0 ? sprintf("%.2f", cpu / ncpu) : "-";
                line = sprintf("| %s | %s | %s | %.0f | %s | %s | %.1f | %s | %.0f | %.0f | %s | %.0f | %s |",
                               s, p, c, rps, range, r, cpu, k, p50, p99, q, max, e);
                if (withwrk == 1) line = line " " wrk " |";
                print line
            }'
        done
    done
done
echo
echo "| server | idle RSS (KiB) | start to listening (ms) |"
echo "|---|---|---|"
for server in $SERVERS; do
    echo "| $server | ${idle_kib[$server]} | ${start_ms[$server]} |"
done
if [[ -n $growth ]]; then
    read -r before after done_requests elapsed <<< "$growth"
    echo
    awk -v b="$before" -v a="$after" -v n="$done_requests" -v ms="$elapsed" 'BEGIN {
        printf "Desktop program, %d logged requests (32 connections, %.1f s): RSS %d KiB -> %d KiB, growth %.1f bytes per request\n",
            n, ms / 1000, b, a, (n > 0 ? (a - b) * 1024 / n : 0)
    }'
fi
