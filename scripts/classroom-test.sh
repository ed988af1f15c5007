#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# A class of 30 on one network, simulated: what a teacher would want to have seen before
# trying it with 30 pupils.
#
#   30 machines, each a network namespace with one veth link to a bridge (the bridge lives
#   in a namespace of its own, so the host's network is not touched), addresses
#   10.0.0.1-10.0.0.30/24. One shared configuration directory, a plain directory visible
#   on every machine as the school's file server would give it. Every machine has its own
#   local disk: its own directory bound, in a private mount namespace, onto the one
#   "www-files" path of the class's www.ini.
#
#   26 machines run www-serverd, 4 run the desktop program (tests/system/classroom-desk:
#   the real main window, offscreen, driven like a pupil would). The desktop machines
#   answer the import question with "Ja", type their server name and seat, and all choose
#   "Konfiguration speichern" at the same moment (one SIGUSR1 to all four) while the class
#   starts requesting.
#
#   Then every machine requests from every other machine by address, several pages over
#   one connection each, with www-client; and again by server name, resolved through the
#   class's www.ini by the pupils' browser's name service and asked with its request client
#   (tests/system/classroom-browse). Checked: every frame arrives byte for byte and
#   names the right server, www.ini keeps all 30 sections and every common key (the four
#   new sections as typed), the desktop programs' pages went back to the configuration
#   directory unchanged, nothing is left behind there, no server died, and every program
#   ends with exit status 0.
#
#   The class view is switched on (Klassenansicht=1 in www.ini before the servers start),
#   and a 31st machine on the bridge, the teacher's (10.0.0.31), listens to the servers'
#   announcements with the core of www-class (tests/system/classroom-teacher). Two
#   machines (28 and 29) have the same server name. Checked: every one of the 30
#   machines is online at the teacher within 5 s of its listening; the two are marked as
#   duplicates, and no other; every request of both phases arrives as exactly one event
#   with the right server, client, target and outcome (by name, machine 29's name
#   reaches machine 28, the first in www.ini); a machine that is stopped is offline at
#   the teacher within 8 s; nothing was dropped as malformed, flooded or false. The
#   announcements are broadcasts on the machines' own links, so they stay on the
#   simulation's bridge: no namespace of it has a way out.
#
# Usage: scripts/classroom-test.sh [--build-dir DIR] [--keep]
#   --build-dir DIR  where the programs were built (default: build/ of this tree)
#   --keep           keep the temporary directory when a check fails, for a look
# Exit status: 0 everything held; 1 a check failed; 2 usage; 77 skipped (not root, or
# network namespaces, veth links or mount namespaces cannot be made here). With
# WWW_REQUIRE_SYSTEM=1 (as CI sets it) a reason to skip is a failure, exit status 1.
#
# Everything it creates (processes, namespaces with their bridge and links, the
# temporary directory) goes again on exit, also after a failure or Ctrl-C.

set -u -o pipefail
export LC_ALL=C

program=classroom-test
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
keep=0

while (($#)); do
  case "$1" in
    --build-dir) (($# >= 2)) || { echo "$program: --build-dir needs a directory" >&2; exit 2; }
                 build="$2"; shift 2 ;;
    --build-dir=*) build="${1#*=}"; shift ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '3,/^$/p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "$program: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done

serverd="$build/tools/www-serverd/www-serverd"
client="$build/tools/www-client/www-client"
desk="$build/tests/system/classroom-desk"
browse="$build/tests/system/classroom-browse"
teacher="$build/tests/system/classroom-teacher"

readonly machines=30
readonly desks=(5 12 19 26)
readonly port=5080
readonly client_timeout=10     # seconds per frame
readonly start_timeout=90      # seconds for all 30 servers to listen
readonly visit_timeout=200     # seconds for one request phase (ctest gives the run 600)
readonly teacher_n=31          # the teacher's machine, 10.0.0.31, runs no server
readonly online_within_ms=5000 # all 30 online at the teacher this soon after it listens
readonly offline_within_ms=8000 # a stopped server offline at the teacher this soon
readonly stopped_n=2           # the server stopped for that

now_us() { local t=${EPOCHREALTIME/./}; echo "$((10#$t))"; }
run_began=$(now_us)

skip() {
  if [[ ${WWW_REQUIRE_SYSTEM:-0} == 1 ]]; then
    echo "$program: FAILED: cannot run, and WWW_REQUIRE_SYSTEM=1 forbids skipping: $*" >&2
    exit 1
  fi
  echo "$program: skipped: $*" >&2
  exit 77
}
note() { echo "$program: $*" >&2; }

failures=0
fail() {
  failures=$((failures + 1))
  echo "$program: FAILED: $*" >&2
}

[[ $(id -u) == 0 ]] || skip "needs root to make network namespaces (run it as root)"
for tool in ip ss unshare mount iconv cmp awk; do
  command -v "$tool" >/dev/null || skip "needs '$tool' (packages iproute2, util-linux, libc-bin, diffutils)"
done
for binary in "$serverd" "$client" "$desk" "$browse" "$teacher"; do
  [[ -x $binary ]] || { echo "$program: $binary is missing; build first (scripts/setup.sh)" >&2; exit 1; }
done

# ---- Clean-up, whatever happens ------------------------------------------------------------

prefix="wwwcls$$"
switch_ns="$prefix-sw"
namespaces=()
tmp=""

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  local ns round pids
  # Our own children first (servers, and the request loops, which then start no more
  # clients), then whatever is still inside our namespaces: all of it is ours.
  pids=$(jobs -p)
  [[ -n $pids ]] && kill -TERM $pids 2>/dev/null
  for round in $(seq 60); do
    pids=""
    for ns in "${namespaces[@]}"; do
      pids+=" $(ip netns pids "$ns" 2>/dev/null)"
    done
    [[ -z ${pids// /} ]] && break
    if ((round < 40)); then kill -TERM $pids 2>/dev/null; else kill -KILL $pids 2>/dev/null; fi
    sleep 0.1
  done
  wait 2>/dev/null
  # Deleting a namespace takes its veth ends with it; the bridge goes with the switch.
  for ns in "${namespaces[@]}"; do
    ip netns del "$ns" 2>/dev/null
  done
  if [[ -n $tmp && -d $tmp ]]; then
    if ((keep && status != 0 && status != 77)); then
      note "kept $tmp for a look"
    else
      rm -rf "$tmp"
    fi
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

tmp="$(mktemp -d /tmp/www-classroom.XXXXXX)"
config="$tmp/config"          # the class's shared configuration directory
local_mount="$tmp/local"      # "www-files" of www.ini: every machine's own disk is bound here
mkdir -p "$config" "$local_mount" "$tmp/program" "$tmp/results"

# ---- The class: addresses, server names, seats ----------------------------------------------

addr() { echo "10.0.0.$1"; }
nsname() { printf '%s-m%02d' "$prefix" "$1"; }
mdir() { printf '%s/machines/%02d' "$tmp" "$1"; }
is_desk() { local d; for d in "${desks[@]}"; do [[ $d == "$1" ]] && return 0; done; return 1; }
cp1252() { printf '%s' "$1" | iconv -f UTF-8 -t CP1252; }

# folder[n]: the server name as a directory below the web root (Windows-1252 bytes).
# domain[n]: the "Domain" value in www.ini; machine 8's carries "HTTP://", which the
# server drops when it takes the name for a request of its address.
# For the desktop machines the pupil types name and seat (typed_*, UTF-8).
declare -a folder domain seat typed_name typed_seat
folder=("" schule.de zoo.de $'b\xe4ckerei.de' fussball-verein.de - Wetter.de bibliothek.de
        tierheim.de pizza-express.de reisebuero.de museum.de - feuerwehr.de musikschule.de
        fahrradladen.de zeitung.de schwimmbad.de bauernhof.de - computer-ag.de theater.de
        eisdiele.de apotheke.de sportverein.de stadtwerke.de - kochbuch.de wanderweg.de
        buchladen.de flohmarkt.de)
typed_name[5]="kino-am-markt.de";  typed_seat[5]="Fensterreihe 1"
typed_name[12]="gärtnerei.de";     typed_seat[12]="Tür rechts"
typed_name[19]="Sternwarte.de";    typed_seat[19]="Lehrerpult"
typed_name[26]="tanzschule.de";    typed_seat[26]="Reihe 5, Platz 2"
for n in $(seq "$machines"); do
  if is_desk "$n"; then
    folder[n]="$(cp1252 "${typed_name[n]}")"
    domain[n]="${folder[n]}"
    seat[n]="$(cp1252 "${typed_seat[n]}")"
  else
    domain[n]="${folder[n]}"
    seat[n]="Reihe $(((n - 1) / 6 + 1)), Platz $(((n - 1) % 6 + 1))"
  fi
done
domain[8]="HTTP://tierheim.de"
seat[3]=$'T\xfcr links'
# Two pupils chose the same name. The teacher's view marks both; by name, the browser
# reaches the first machine in www.ini.
readonly twin=29 twin_of=28
folder[twin]=${folder[twin_of]}
domain[twin]=${domain[twin_of]}

# ---- Pages, and the frames they must arrive as ----------------------------------------------

# frame ADDRESS LINE...: a page frame for these page lines.
frame() {
  local address=$1; shift
  printf '<received from %s >\r\n\r\n' "$address"
  (($#)) && printf '%s\r\n' "$@"
  printf '\r\n<end>'
}

# targets[n]: what every other machine asks machine n for, on one connection; the
# expected answer is expected/NN (all frames one after another).
declare -a targets
make_pages() {
  local n=$1 webroot=$2 a name
  a=$(addr "$n"); name=${folder[n]}
  local dir="$webroot/$name" exp
  exp="$tmp/expected/$(printf %02d "$n")"
  mkdir -p "$dir/ag" "$(dirname "$exp")"

  local -a index=("Willkommen bei $name!"
                  "Dies ist der Server $a (Platz ${seat[n]})."
                  $'Umlaute: \xe4\xf6\xfc \xc4\xd6\xdc \xdf, Euro \x80, \x84Zitat\x93.'
                  "Weiter: $name/seite.txt und $name/ag/"
                  ""
                  "Ende der Startseite von $a.")
  printf '%s\r\n' "${index[@]}" >"$dir/index.txt"
  # LF line ends and no line end after the last line: the frame has CR LF everywhere.
  local -a page=("Seite von $name" $'\tmit Tabulator' "Leerzeichen am Ende   "
                 "<received from 10.0.0.99 >" "Zeile ohne Zeilenende")
  printf '%s\n' "${page[@]:0:${#page[@]}-1}" >"$dir/seite.txt"
  printf '%s' "${page[-1]}" >>"$dir/seite.txt"
  # CR line ends.
  local -a ag=("AG-Seite von $name" "Montag 14 Uhr, Raum $n")
  printf '%s\r' "${ag[@]}" >"$dir/ag/index.txt"

  # The first target, the bare address, stands for the server name; the others name it.
  targets[n]="$a|$name/seite.txt|http://$name/ag/|$name/fehlt.txt"
  frame "$a" "${index[@]}" >"$exp.first"
  {
    frame "$a" "${page[@]}"
    frame "$a" "${ag[@]}"
    printf '<received from %s >\r\n\r\n<%s\\fehlt.txt not found on this server>\r\n\r\n<end>' "$a" "$name"
  } >"$exp.rest"
  # Every sixth machine has a large page (about 300 KB, more than one socket buffer).
  if ((n % 6 == 0)); then
    awk -v a="$a" 'BEGIN { for (i = 1; i <= 3000; i++)
      printf "Zeile %04d von %s: abcdefghijklmnopqrstuvwxyz 0123456789 \344\366\374\337 ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n", i, a }' \
      >"$dir/gross.txt"
    targets[n]+="|$name/gross.txt"
    { printf '<received from %s >\r\n\r\n' "$a"; cat "$dir/gross.txt"; printf '\r\n<end>'; } >>"$exp.rest"
  fi
  cat "$exp.first" "$exp.rest" >"$exp"
}

{
  printf '[common]\r\nwww-port=%s\r\nwww-files=%s/\r\nGrossanzeige=1\r\ndelay=0\r\nKlassenansicht=1\r\n' "$port" "$local_mount"
  for n in $(seq "$machines"); do
    is_desk "$n" && continue   # their pupils type name and seat, and save them
    printf '[%s]\r\nDomain=%s\r\nPlatz=%s\r\n' "$(addr "$n")" "${domain[n]}" "${seat[n]}"
  done
} >"$config/www.ini"
printf '[Config]\r\nPfad=%s/\r\n' "$config" >"$tmp/program/Tavrix.INI"

for n in $(seq "$machines"); do
  mkdir -p "$(mdir "$n")/local"
  if is_desk "$n"; then
    # Their pages wait in the configuration directory; the import brings them home.
    make_pages "$n" "$config/$(addr "$n")/www"
    mkdir -p "$tmp/pristine/$n"
    cp -a "$config/$(addr "$n")/www" "$tmp/pristine/$n/"
  else
    make_pages "$n" "$(mdir "$n")/local/www"
  fi
done

# ---- The network ----------------------------------------------------------------------------

netfail() { skip "cannot build the network here: $*"; }
ip netns add "$switch_ns" 2>"$tmp/ip.err" || netfail "ip netns add: $(<"$tmp/ip.err")"
namespaces+=("$switch_ns")
ip -n "$switch_ns" link add br0 type bridge 2>"$tmp/ip.err" || netfail "bridge: $(<"$tmp/ip.err")"
ip -n "$switch_ns" link set br0 up
for n in $(seq "$machines"); do
  ns=$(nsname "$n")
  ip netns add "$ns" 2>"$tmp/ip.err" || netfail "ip netns add: $(<"$tmp/ip.err")"
  namespaces+=("$ns")
  ip -n "$switch_ns" link add "port$n" type veth peer name eth0 netns "$ns" 2>"$tmp/ip.err" ||
    netfail "veth: $(<"$tmp/ip.err")"
  ip -n "$switch_ns" link set "port$n" master br0 up &&
    ip -n "$ns" addr add "$(addr "$n")/24" dev eth0 &&
    ip -n "$ns" link set eth0 up &&
    ip -n "$ns" link set lo up || netfail "setting up $(addr "$n") failed"
done
# The teacher's machine, on the same bridge.
teacher_ns="$prefix-teacher"
ip netns add "$teacher_ns" 2>"$tmp/ip.err" || netfail "ip netns add: $(<"$tmp/ip.err")"
namespaces+=("$teacher_ns")
ip -n "$switch_ns" link add "port$teacher_n" type veth peer name eth0 netns "$teacher_ns" 2>"$tmp/ip.err" ||
  netfail "veth: $(<"$tmp/ip.err")"
ip -n "$switch_ns" link set "port$teacher_n" master br0 up &&
  ip -n "$teacher_ns" addr add "$(addr "$teacher_n")/24" dev eth0 &&
  ip -n "$teacher_ns" link set eth0 up &&
  ip -n "$teacher_ns" link set lo up || netfail "setting up the teacher's $(addr "$teacher_n") failed"
ip netns exec "$(nsname 1)" unshare --mount --propagation private \
  mount --bind "$(mdir 1)/local" "$local_mount" 2>"$tmp/ip.err" ||
  skip "cannot bind a machine's own disk in a mount namespace: $(<"$tmp/ip.err")"

# on_machine N: sets "machine" to the command prefix that runs a command on machine N,
# with that machine's own disk. Each step execs the next, so $! of a command started in
# the background with it is the program's own process id.
on_machine() {
  machine=(ip netns exec "$(nsname "$1")" unshare --mount --propagation private
           sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh "$(mdir "$1")/local" "$local_mount")
}

# ---- 30 servers -----------------------------------------------------------------------------

declare -a server_pid
for n in $(seq "$machines"); do
  d=$(mdir "$n")
  if is_desk "$n"; then
    on_machine "$n"
    "${machine[@]}" env QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
      "$desk" --program-dir "$tmp/program" --status "$d/status" \
      --server-name "${typed_name[n]}" --seat "${typed_seat[n]}" "$(addr "$n")" \
      >"$d/server.out" 2>"$d/server.err" &
  else
    on_machine "$n"
    "${machine[@]}" "$serverd" --config-dir "$config" "$(addr "$n")" \
      >"$d/server.out" 2>"$d/server.err" &
  fi
  server_pid[n]=$!
done

server_name() { is_desk "$1" && echo "desktop program" || echo "www-serverd"; }
died() {
  fail "$(server_name "$1") on $(addr "$1") is gone; its stderr:"
  sed 's/^/    /' "$(mdir "$1")/server.err" | tail -n 20 >&2
}

deadline=$(($(now_us) + start_timeout * 1000000))
mapfile -t pending < <(seq "$machines")
while ((${#pending[@]})); do
  still=()
  for n in "${pending[@]}"; do
    if ! kill -0 "${server_pid[n]}" 2>/dev/null; then
      died "$n"; continue
    fi
    if is_desk "$n"; then
      status_file="$(mdir "$n")/status"
      if grep -q '^fault' "$status_file" 2>/dev/null; then
        fail "desktop program on $(addr "$n"): $(grep '^fault' "$status_file" | head -n 3)"
        continue
      fi
      grep -qx ready "$status_file" 2>/dev/null || { still+=("$n"); continue; }
    fi
    if [[ -z $(ip netns exec "$(nsname "$n")" ss -Hltn "sport = :$port") ]]; then
      still+=("$n")
    fi
  done
  pending=("${still[@]}")
  if ((${#pending[@]})) && (($(now_us) > deadline)); then
    for n in "${pending[@]}"; do fail "$(server_name "$n") on $(addr "$n") not listening after ${start_timeout} s"; done
    exit 1
  fi
  ((${#pending[@]})) && sleep 0.2
done
((failures)) && exit 1
started=$(now_us)
note "30 machines listening after $(((started - run_began) / 1000)) ms (setup and start)"

# ---- The teacher's machine ------------------------------------------------------------------

teacher_log="$tmp/teacher.log"
ip netns exec "$teacher_ns" "$teacher" --config-dir "$config" --out "$teacher_log" \
  2>"$tmp/teacher.err" &
teacher_pid=$!
# log_ms KIND ADDRESS: the time of the first line "KIND <ms> ADDRESS" of the teacher's log.
log_ms() { awk -v k="$1" -v a="$2" '$1 == k && $3 == a { print $2; exit }' "$teacher_log" 2>/dev/null; }
listening_ms=""
for _ in $(seq 100); do
  listening_ms=$(awk '$1 == "listening" { print $2; exit }' "$teacher_log" 2>/dev/null)
  [[ -n $listening_ms ]] && break
  kill -0 "$teacher_pid" 2>/dev/null || break
  sleep 0.1
done
[[ -n $listening_ms ]] || { fail "the teacher's machine does not listen: $(head -c 300 "$tmp/teacher.err")"; exit 1; }

# Every machine online within 5 s of listening (a presence every 2 s; a little longer
# is waited, so that a late one is named with its time).
online_last=0
deadline=$((listening_ms + online_within_ms + 3000))
while :; do
  missing=()
  for n in $(seq "$machines"); do
    [[ -n $(log_ms online "$(addr "$n")") ]] || missing+=("$(addr "$n")")
  done
  ((${#missing[@]} == 0)) && break
  (($(now_us) / 1000 > deadline)) && break
  sleep 0.2
done
for n in $(seq "$machines"); do
  at=$(log_ms online "$(addr "$n")")
  if [[ -z $at ]]; then
    fail "the teacher never saw $(addr "$n") online"
  elif ((at - listening_ms > online_within_ms)); then
    fail "the teacher saw $(addr "$n") online only $((at - listening_ms)) ms after listening"
  fi
  [[ -n $at ]] && ((at - listening_ms > online_last)) && online_last=$((at - listening_ms))
done

# The two machines with one name are marked, and no other.
marked=$(awk '$1 == "duplicate" { print $3 }' "$teacher_log" | sort -u | tr '\n' ' ')
[[ $marked == "$(addr "$twin_of") $(addr "$twin") " ]] ||
  fail "the teacher marked '${marked}' as names taken twice; expected $(addr "$twin_of") and $(addr "$twin")"

# ---- Requests from every machine to every other one ----------------------------------------

# fetch_by_address TO TARGET...: asks machine TO by its address, all targets on one
# connection, and writes the frames to stdout.
fetch_by_address() {
  local to=$1; shift
  "$client" --timeout "$client_timeout" "10.0.0.$to" "$@"
}

# ---- Through the browser's name resolution --------------------------------------------------
# fetch_by_name TO TARGET...: runs on the asking machine (inside its namespace). Each
# TARGET starts with machine TO's server name as www.ini knows it ("zoo.de/seite.txt",
# "http://zoo.de/ag/"). classroom-browse resolves it with the pupils' browser's name
# service from the class's www.ini and asks with its request client, one connection per
# page as the browser does, and writes the frames to stdout byte for byte. TO is only for
# messages.
fetch_by_name() {
  local to=$1; shift
  "$browse" --config-dir "$config" "$@"
}

# visit_all WAY FROM: on machine FROM, asks every other machine, one connection each, and
# writes one line per machine asked to results/WAY-FROM.log:
# "<to> <requests> <exit status> <ok|mismatch>". By address the first target is the bare
# address, which stands for the server name; by name it is left out.
visit_all() {
  local way=$1 from=$2 i to rc verdict out expected
  local -a list
  for ((i = 1; i < machines; i++)); do
    to=$(((from - 1 + i) % machines + 1))
    IFS='|' read -r -a list <<<"${targets[to]}"
    out="$tmp/results/$way-$from-$to"
    expected="$tmp/expected/$(printf %02d "$to")"
    if [[ $way == address ]]; then
      fetch_by_address "$to" "${list[@]}" >"$out" 2>"$out.err"
    else
      list=("${list[@]:1}")
      # By name, the twin's name stands for the machine that has it first in www.ini.
      ((to == twin)) && expected="$tmp/expected/$(printf %02d "$twin_of")"
      expected+=.rest
      fetch_by_name "$to" "${list[@]}" >"$out" 2>"$out.err"
    fi
    rc=$?
    if cmp -s "$out" "$expected"; then
      verdict=ok
      rm -f "$out" "$out.err"
    else
      verdict=mismatch
    fi
    echo "$to ${#list[@]} $rc $verdict"
  done >"$tmp/results/$way-$from.log"
}
export -f visit_all fetch_by_address fetch_by_name
export machines client browse client_timeout tmp config twin twin_of
export targets_flat
targets_flat=$(for n in $(seq "$machines"); do printf '%s\n' "${targets[n]}"; done)

# request_phase WAY: all 30 machines at once, each asking the other 29; sets phase_ms.
request_phase() {
  local way=$1 n pid began deadline
  local -a pids=()
  began=$(now_us)
  for n in $(seq "$machines"); do
    ip netns exec "$(nsname "$n")" bash -c \
      'mapfile -t lines <<<"$targets_flat"; targets=("" "${lines[@]}"); visit_all "$1" "$2"' \
      _ "$way" "$n" &
    pids+=($!)
  done
  deadline=$((began + visit_timeout * 1000000))
  for pid in "${pids[@]}"; do
    while kill -0 "$pid" 2>/dev/null; do
      if (($(now_us) > deadline)); then
        fail "requests by $way did not end within ${visit_timeout} s"
        exit 1
      fi
      sleep 0.2
    done
    wait "$pid"
  done
  phase_ms=$((($(now_us) - began) / 1000))
}

# tally WAY: counts what the phase saw (connections, requests, bad) and reports every
# connection whose frames were wrong or missing.
tally() {
  local way=$1 from to count rc verdict log out detail first
  connections=0 requests=0 bad=0
  for from in $(seq "$machines"); do
    log="$tmp/results/$way-$from.log"
    [[ -f $log ]] || { fail "machine $(addr "$from") wrote no results"; continue; }
    while read -r to count rc verdict; do
      connections=$((connections + 1))
      requests=$((requests + count))
      [[ $rc == 0 && $verdict == ok ]] && continue
      bad=$((bad + 1))
      ((bad > 20)) && continue
      out="$tmp/results/$way-$from-$to"
      detail="exit status $rc"
      first=$(head -n 1 "$out" | tr -d '\r')
      answering=$to
      [[ $way == name ]] && ((to == twin)) && answering=$twin_of
      [[ $first == "<received from $(addr "$answering") >" ]] || detail+=", first line '$first'"
      detail+=", $(cmp "$out" "$tmp/expected/$(printf %02d "$answering")$([[ $way == name ]] && echo .rest)" 2>&1 | head -n 1)"
      fail "by $way: $(addr "$from") -> $(addr "$to"): $detail; $(head -c 300 "$out.err")"
    done <"$log"
  done
  ((bad > 20)) && fail "by $way: ... and $((bad - 20)) more connections with wrong or missing frames"
  ((connections == machines * (machines - 1))) ||
    fail "by $way: $connections connections made, $((machines * (machines - 1))) expected"
}

# The four desktop programs save at the same moment, while the class starts requesting.
desk_pids=()
for n in "${desks[@]}"; do desk_pids+=("${server_pid[n]}"); done
kill -USR1 "${desk_pids[@]}"

request_phase address
tally address
summary="$connections connections, $requests requests by address, $bad failed, in $phase_ms ms"

request_phase name
tally name
summary+="; $connections connections, $requests requests by server name, $bad failed, in $phase_ms ms"

# ---- What the teacher saw of the requests ----------------------------------------------------

# Every request of both phases as the teacher must have seen it: "server client outcome
# target", the target as the server cleaned it (the bare address stands for the server
# name, one leading http:// goes).
expected_events() {
  local way from to i t server target outcome
  local -a list
  for way in address name; do
    for from in $(seq "$machines"); do
      for ((i = 1; i < machines; i++)); do
        to=$(((from - 1 + i) % machines + 1))
        IFS='|' read -r -a list <<<"${targets[to]}"
        server=$to
        if [[ $way == name ]]; then
          list=("${list[@]:1}")
          ((to == twin)) && server=$twin_of
        fi
        for t in "${list[@]}"; do
          target=$t
          [[ $t == "$(addr "$to")" ]] && target=${folder[to]}
          shopt -s nocasematch
          [[ $target == http://* ]] && target=${target:7}
          shopt -u nocasematch
          outcome=page
          [[ $target == */fehlt.txt ]] && outcome=notfound
          echo "$(addr "$server") $(addr "$from") $outcome $target"
        done
      done
    done
  done | sort
}
expected_events >"$tmp/events.expected"
event_count=$(wc -l <"$tmp/events.expected")
# Datagrams still on their way: wait until as many have come, or 5 s.
for _ in $(seq 50); do
  (($(awk '$1 == "request"' "$teacher_log" | wc -l) >= event_count)) && break
  sleep 0.1
done
awk '$1 == "request" { print $3, $4, $5, $6 }' "$teacher_log" | sort >"$tmp/events.seen"
if ! cmp -s "$tmp/events.expected" "$tmp/events.seen"; then
  fail "the teacher's events differ from the requests made (< missing, > not made or twice):"
  diff "$tmp/events.expected" "$tmp/events.seen" | grep '^[<>]' | head -n 20 >&2
fi
events_seen=$(wc -l <"$tmp/events.seen")
# The servers' own limit (100 request datagrams at once, 50 a second on average) must not
# have been reached: every event arrived (above), and no server said it skipped some.
# The busiest second of one server, for the record:
peak_second=$(awk '$1 == "request" { print $3, int($2 / 1000) }' "$teacher_log" | sort | uniq -c |
              sort -rn | awk 'NR == 1 { print $1 }')
skipping=$(grep -l 'counted but not announced' "$tmp"/machines/*/server.err 2>/dev/null | wc -l)
((skipping == 0)) || fail "$skipping servers announced fewer requests than they answered (their limit)"

# ---- What else must hold --------------------------------------------------------------------

# The saves: every desktop program reports one, and when it began and ended.
save_first=0 save_last=0 save_end=0
for n in "${desks[@]}"; do
  status_file="$(mdir "$n")/status"
  for _ in $(seq 100); do grep -q '^saved' "$status_file" && break; sleep 0.1; done
  read -r _ b e < <(grep '^saved' "$status_file" | head -n 1) ||
    { fail "desktop program on $(addr "$n") did not save"; continue; }
  ((save_first == 0 || b < save_first)) && save_first=$b
  ((b > save_last)) && save_last=$b
  ((e > save_end)) && save_end=$e
done

# www.ini: the common keys as written, 26 sections untouched, 4 as the pupils typed them.
# Compared as section/key/value triples, whatever line ends or order the writer chose.
ini_triples() {
  tr -d '\r' <"$1" | awk '
    /^\[.*\]$/ { section = substr($0, 2, length($0) - 2); next }
    /=/        { i = index($0, "="); print section "|" substr($0, 1, i - 1) "|" substr($0, i + 1) }' |
    sort
}
{
  printf 'common|www-port|%s\ncommon|www-files|%s/\ncommon|Grossanzeige|1\ncommon|delay|0\ncommon|Klassenansicht|1\n' "$port" "$local_mount"
  for n in $(seq "$machines"); do
    printf '%s|Domain|%s\n%s|Platz|%s\n' "$(addr "$n")" "${domain[n]}" "$(addr "$n")" "${seat[n]}"
  done
} | sort >"$tmp/ini.expected"
ini_triples "$config/www.ini" >"$tmp/ini.actual"
if ! cmp -s "$tmp/ini.expected" "$tmp/ini.actual"; then
  fail "www.ini after the saves differs (< expected, > found):"
  diff "$tmp/ini.expected" "$tmp/ini.actual" | grep '^[<>]' | head -n 20 >&2
fi
sections=$(tr -d '\r' <"$config/www.ini" | grep -c '^\[10\.0\.0\.[0-9]*\]$')

# The export: each desktop machine's folder holds its pages again, unchanged; and the
# configuration directory holds nothing else (no lock or temporary file left behind).
for n in "${desks[@]}"; do
  diff -r "$tmp/pristine/$n/www" "$config/$(addr "$n")/www" >"$tmp/export.diff" 2>&1 ||
    { fail "pages of $(addr "$n") in the configuration directory after the save:"; head -n 10 "$tmp/export.diff" >&2; }
done
expected_entries=$( { echo www.ini; for n in "${desks[@]}"; do addr "$n"; done; } | sort)
found_entries=$(ls -A "$config" | sort)
[[ $found_entries == "$expected_entries" ]] ||
  fail "the configuration directory holds ${found_entries//$'\n'/ }; expected ${expected_entries//$'\n'/ }"

# No server died, and every one ends cleanly: the desktop programs through "Beenden"
# (nothing left to ask after the save), www-serverd on SIGTERM.
for n in $(seq "$machines"); do
  kill -0 "${server_pid[n]}" 2>/dev/null || died "$n"
done

# One server stops: the teacher sees it offline within 8 s.
kill -TERM "${server_pid[stopped_n]}"
stopped_at=$(($(now_us) / 1000))
for _ in $(seq 300); do kill -0 "${server_pid[stopped_n]}" 2>/dev/null || break; sleep 0.1; done
wait "${server_pid[stopped_n]}"
stopped_rc=$?
offline_after=""
while :; do
  at=$(awk -v a="$(addr "$stopped_n")" -v t="$stopped_at" '$1 == "offline" && $3 == a && $2 >= t { print $2; exit }' "$teacher_log")
  if [[ -n $at ]]; then offline_after=$((at - stopped_at)); break; fi
  (($(now_us) / 1000 > stopped_at + offline_within_ms + 3000)) && break
  sleep 0.2
done
if [[ -z $offline_after ]]; then
  fail "the teacher did not see the stopped $(addr "$stopped_n") go offline"
elif ((offline_after > offline_within_ms)); then
  fail "the teacher saw the stopped $(addr "$stopped_n") offline only after $offline_after ms"
fi

for n in $(seq "$machines"); do
  ((n == stopped_n)) && continue
  if is_desk "$n"; then kill -USR2 "${server_pid[n]}" 2>/dev/null; else kill -TERM "${server_pid[n]}" 2>/dev/null; fi
done
for n in $(seq "$machines"); do
  if ((n == stopped_n)); then
    rc=$stopped_rc
    ((rc == 0)) || fail "www-serverd on $(addr "$n") ended with exit status $rc; stderr: $(tail -n 5 "$(mdir "$n")/server.err")"
    continue
  fi
  for _ in $(seq 300); do kill -0 "${server_pid[n]}" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "${server_pid[n]}" 2>/dev/null; then
    fail "$(server_name "$n") on $(addr "$n") still runs 30 s after it was told to end"
    continue
  fi
  wait "${server_pid[n]}"
  rc=$?
  ((rc == 0)) || fail "$(server_name "$n") on $(addr "$n") ended with exit status $rc; stderr: $(tail -n 5 "$(mdir "$n")/server.err")"
  if is_desk "$n"; then
    grep -q '^fault' "$(mdir "$n")/status" && fail "desktop program on $(addr "$n"): $(grep '^fault' "$(mdir "$n")/status")"
    grep -qx closed "$(mdir "$n")/status" || fail "desktop program on $(addr "$n") did not close"
  fi
done

# The teacher ends on SIGTERM and says what became of the datagrams: nothing was dropped
# as malformed, flooded or false, and there was room for every machine.
kill -TERM "$teacher_pid" 2>/dev/null
for _ in $(seq 100); do kill -0 "$teacher_pid" 2>/dev/null || break; sleep 0.1; done
wait "$teacher_pid"
rc=$?
((rc == 0)) || fail "the teacher's machine ended with exit status $rc: $(head -c 300 "$tmp/teacher.err")"
read -r _ taken malformed limited false_claims no_room < <(awk '$1 == "counters"' "$teacher_log") ||
  fail "the teacher's machine wrote no counters"
[[ "${malformed:-x} ${limited:-x} ${false_claims:-x} ${no_room:-x}" == "0 0 0 0" ]] ||
  fail "the teacher dropped datagrams: malformed ${malformed:-?}, rate-limited ${limited:-?}, false claims ${false_claims:-?}, no room ${no_room:-?}"

ended=$(now_us)
ms() { echo "$(($1 / 1000))"; }
echo "$program: $machines machines ($((machines - ${#desks[@]})) www-serverd, ${#desks[@]} desktop programs);" \
  "$summary;" \
  "saves began within $((save_last - save_first)) ms of each other, all done $((save_end - save_first)) ms after the first;" \
  "www.ini: $sections machine sections;" \
  "teacher: all $machines online $online_last ms after listening, $events_seen of $event_count requests as events (at most ${peak_second:-0} of one server in one second), ${taken:-?} datagrams taken, names taken twice on ${marked% }, $(addr "$stopped_n") offline $offline_after ms after it stopped;" \
  "whole run $(ms $((ended - run_began))) ms"
((failures)) && { echo "$program: $failures check(s) failed" >&2; exit 1; }
echo "$program: everything held"
exit 0
