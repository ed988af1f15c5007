#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 www-server developers
#
# Installs the Windows installer silently under Wine, checks what it put down and that the
# installed programs run, uninstalls it silently and checks what is left:
#
#   packaging/windows/check-installer.sh BUILD_DIR
#
# BUILD_DIR is the Windows build after `cmake --build BUILD_DIR --target windows_installer`
# (www-server-VERSION-setup.exe, windows/files.txt, windows/programs.txt, windows/www-server/).
#
#   1. a configuration directory with a www.ini and the example pages, in a folder whose
#      name has a blank and an umlaut ("Klasse 7ä")
#   2. the installer with /S /KONFIG="..." /D=... from a batch file, as a deployment tool
#      or an administrator's script gives it (the quotation marks reach the installer as
#      they stand)
#   3. every staged file installed byte for byte, uninstall.exe, the Start-menu entries,
#      the Add/Remove Programs entry, and Tavrix.INI's bytes: "[Config]", CR LF, "Pfad=",
#      the directory in Windows-1252, CR LF
#   4. www-client.exe --version; www-class.exe and www-browser.exe started without a
#      screen, on Qt's Windows platform (Wine's display driver) and on its offscreen one,
#      until they listen on the class port that www.ini names, which they only know
#      through Tavrix.INI; Qt's platform plugin (and the Windows style) loaded from the
#      installed plugins folder (qt.conf), and no complaint about Qt's German texts
#   5. the installer again with /S alone, as an update is rolled out: into the same folder,
#      Tavrix.INI kept
#   6. the uninstaller with /S: the installed files, the Start-menu entries and the
#      registry entry gone; a file the user put into the program folder and the
#      configuration directory untouched, byte for byte
#
# Runs in a Wine prefix of its own, made for the run and removed after it (about 15 s of
# the run); WWW_WINEPREFIX=DIR uses an existing one instead and leaves it. Needs wine64
# (Debian's wine64; /usr/lib/wine/wine64 is found without PATH). Prints the time of each
# step; exits 0 when every check passes, 1 at the first that fails.
set -euo pipefail

build="${1:?usage: check-installer.sh BUILD_DIR}"
build="$(cd "$build" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"

wine=""
for candidate in "$(command -v wine64 || true)" /usr/lib/wine/wine64; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then
    wine="$candidate"
    break
  fi
done
[ -n "$wine" ] || { echo "check-installer: wine64 is missing (apt-get install wine64)" >&2; exit 1; }
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver="$(command -v wineserver)"

shopt -s nullglob
setups=("$build"/www-server-*-setup.exe)
shopt -u nullglob
[ "${#setups[@]}" -eq 1 ] || { echo "check-installer: no single setup.exe in $build" >&2; exit 1; }
setup="${setups[0]}"
version="$(basename "$setup")"
version="${version#www-server-}"
version="${version%-setup.exe}"
stage="$build/windows/www-server"
file_list="$build/windows/files.txt"
program_list="$build/windows/programs.txt"
for f in "$stage" "$file_list" "$program_list"; do
  [ -e "$f" ] || { echo "check-installer: $f is missing (build windows_installer)" >&2; exit 1; }
done

work="$(mktemp -d /tmp/www-check-installer.XXXXXX)"
started="$EPOCHREALTIME"
step_started="$started"
pids=()

cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  if [ -z "${WWW_WINEPREFIX:-}" ] && [ -d "$work/prefix" ]; then
    WINEPREFIX="$work/prefix" "$wineserver" -k 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

export WINEDEBUG=-all
# No Mono or Gecko download in a new prefix; Windows-1252 as the ANSI code page and
# code page 437 for batch files, whatever this machine's locale is.
export WINEDLLOVERRIDES="mscoree=;mshtml="
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="${WWW_WINEPREFIX:-$work/prefix}"

# Seconds since $1, one decimal.
since() {
  awk -v from="$1" -v to="$EPOCHREALTIME" 'BEGIN { printf "%.1f", to - from }'
}
step() {
  echo "   ($(since "$step_started") s)"
  step_started="$EPOCHREALTIME"
  echo "== $*"
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Wine's own notes (a new prefix, the Z: drive that is the whole Linux tree, no 32-bit
# half) say nothing about us.
quiet_wine() {
  "$wine" "$@" 2> >(grep -vE "FS volume label and serial are not available|\
^wine: (created the configuration directory|configuration in .* has been updated)|syswow64" >&2)
}
# The Windows path of a Linux path (Wine's drive Z: is /).
windows_path() {
  printf 'Z:%s' "${1//\//\\}"
}

echo "== Wine prefix $WINEPREFIX"
if [ ! -d "$WINEPREFIX/drive_c" ]; then
  quiet_wine wineboot --init >/dev/null
fi

step "configuration directory and installer command"
config="$work/Klasse 7ä"
mkdir -p "$config"
cp -r "$source_dir/examples/konfig/." "$config/"
# A class port of its own, free on this machine, so that the programs' listening shows
# that they read this www.ini.
port=""
for _ in $(seq 1 50); do
  candidate=$((20000 + RANDOM % 40000))
  hex="$(printf '%04X' "$candidate")"
  if ! grep -qi ":$hex " /proc/net/udp /proc/net/udp6 2>/dev/null; then
    port="$candidate"
    break
  fi
done
[ -n "$port" ] || fail "no free UDP port found"
printf '[common]\r\nwww-port=5080\r\nklassen-port=%s\r\nKlassenansicht=1\r\n\r\n[10.0.0.7]\r\nDomain=schule.de\r\nPlatz=Lehrerpult\r\n' \
  "$port" > "$config/www.ini"
snapshot() {
  (cd "$config" && find . -printf '%y %m %T@ %p\n' | LC_ALL=C sort && find . -type f -print0 |
    LC_ALL=C sort -z | xargs -0 sha256sum)
}
snapshot > "$work/config-before"

install_dir="$work/Program Files/www-server"
config_win="$(windows_path "$config")"
# The batch file in code page 437, as cmd reads it here (850 on a German Windows: the
# same byte for "ä").
{
  printf '@echo off\r\n'
  printf '"%s" /S /KONFIG="%s" /D=%s\r\n' "$(windows_path "$setup")" "$config_win" \
    "$(windows_path "$install_dir")"
  printf 'exit /b %%ERRORLEVEL%%\r\n'
} | iconv -f UTF-8 -t CP437 > "$work/install.bat"

step "silent install: $(basename "$setup") /S /KONFIG=\"$config_win\" /D=$(windows_path "$install_dir")"
status=0
quiet_wine cmd /c "$(windows_path "$work/install.bat")" || status=$?
[ "$status" -eq 0 ] || fail "the installer exited with $status"

step "installed files"
[ -d "$install_dir" ] || fail "$install_dir was not made"
count=0
while IFS= read -r file; do
  file="${file//\\//}"
  cmp -s "$stage/$file" "$install_dir/$file" || fail "$file is not installed as staged"
  count=$((count + 1))
done < "$file_list"
echo "$count files as staged"
[ -f "$install_dir/uninstall.exe" ] || fail "uninstall.exe is missing"
expected="$work/Tavrix.INI.expected"
printf '[Config]\r\nPfad=%s\r\n' "$config_win" | iconv -f UTF-8 -t WINDOWS-1252 > "$expected"
cmp "$expected" "$install_dir/Tavrix.INI" ||
  { od -c "$install_dir/Tavrix.INI" >&2; fail "Tavrix.INI holds other bytes than expected"; }
echo "Tavrix.INI: $(od -An -c "$install_dir/Tavrix.INI" | tr -s ' ' | tr -d '\n')"
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
while IFS=$'\t' read -r exe name protocol port_of_rule; do
  [ "$name" = "-" ] || [ -f "$start_menu/$name.lnk" ] || fail "Start-menu entry $name is missing"
  : "$exe" "$protocol" "$port_of_rule"
done < "$program_list"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\www-server'
registry="$(quiet_wine reg query "$key" | tr -d '\r')" || fail "no Add/Remove Programs entry"
grep -q "DisplayVersion *REG_SZ *$version\$" <<< "$registry" || fail "DisplayVersion is not $version"
grep -q "QuietUninstallString *REG_SZ .*uninstall.exe\" /S\$" <<< "$registry" ||
  fail "QuietUninstallString is missing"

step "www-client.exe --version"
out="$(quiet_wine "$install_dir/www-client.exe" --version)" || fail "www-client.exe --version failed"
# A text for the console: the line may end with CR LF.
out="${out%$'\r'}"
[ "$out" = "www-client $version" ] || fail "www-client.exe --version said: $out"
echo "$out"

# run_windowed PROGRAM PLATFORM: starts it on Qt's platform PLATFORM ("windows", as a
# user gets it, on Wine's display driver without a screen; or "offscreen") and waits until
# it listens on the class port, which only www.ini names (a minute at most: a stuck start
# fails instead of hanging). Then checks which of Qt's plugins it loaded, and from where.
run_windowed() {
  local program="$1" platform="$2" err="$work/$1-$2.err" hex pid root
  hex="$(printf '%04X' "$port")"
  # Wine hands QT_* variables to Windows programs only as WINEQT_*. A GUI program's Qt
  # messages go to the debugger unless they are forced onto stderr.
  WINEQT_QPA_PLATFORM="$platform" WINEQT_DEBUG_PLUGINS=1 WINEQT_FORCE_STDERR_LOGGING=1 \
    "$wine" "$install_dir/$program.exe" > "$work/$program.out" 2> "$err" &
  pid=$!
  pids+=("$pid")
  local waited=0
  until grep -qi ":$hex " /proc/net/udp /proc/net/udp6 2>/dev/null; do
    if ! kill -0 "$pid" 2>/dev/null; then
      cat "$err" >&2
      fail "$program.exe ended before it listened on UDP port $port"
    fi
    [ "$waited" -lt 600 ] || { cat "$err" >&2; fail "$program.exe did not listen on UDP port $port"; }
    sleep 0.1
    waited=$((waited + 1))
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  # The plugins from the installed folder, found through qt.conf.
  root="$(windows_path "$install_dir")"
  root="${root//\\//}/plugins"
  local wanted=("platforms/q$platform.dll")
  if [ "$platform" = windows ]; then
    local style
    for style in "$stage"/plugins/styles/*.dll; do
      [ -e "$style" ] && wanted+=("styles/$(basename "$style")")
    done
  fi
  for plugin in "${wanted[@]}"; do
    grep -qF "\"$root/$plugin\" loaded library" "$err" ||
      { cat "$err" >&2; fail "$program.exe did not load $root/$plugin"; }
  done
  if grep -E "qtbase_de|cannot read" "$err" >&2; then
    fail "$program.exe complained (above)"
  fi
  echo "$program.exe on $platform: listened on UDP port $port (www.ini through Tavrix.INI)," \
    "loaded ${wanted[*]} from the installed plugins folder"
  # The port is free again before the next start takes it.
  until ! grep -qi ":$hex " /proc/net/udp /proc/net/udp6 2>/dev/null; do
    sleep 0.1
  done
}
for program in www-class www-browser; do
  for platform in windows offscreen; do
    step "$program.exe on Qt's $platform platform, without a screen"
    run_windowed "$program" "$platform"
  done
done

step "silent install again, without /KONFIG= and /D= (an update)"
status=0
quiet_wine "$setup" /S || status=$?
[ "$status" -eq 0 ] || fail "the second installer run exited with $status"
cmp "$expected" "$install_dir/Tavrix.INI" || fail "the update changed Tavrix.INI"
[ ! -e "$WINEPREFIX/drive_c/Program Files/www-server" ] ||
  fail "the update went to Program Files instead of the installed folder"
echo "same folder, Tavrix.INI kept"

step "silent uninstall"
printf 'eigene Notiz\r\n' > "$install_dir/notiz.txt"
status=0
quiet_wine "$install_dir/uninstall.exe" /S || status=$?
[ "$status" -eq 0 ] || fail "the uninstaller exited with $status"
# It goes on from a copy of itself in the temporary folder; its last steps are removing
# uninstall.exe, the folder when empty and then the registry entry.
waited=0
until [ ! -e "$install_dir/uninstall.exe" ] && ! quiet_wine reg query "$key" >/dev/null 2>&1; do
  [ "$waited" -lt 120 ] || fail "the uninstaller did not finish within a minute"
  sleep 0.5
  waited=$((waited + 1))
done

step "what is left"
while IFS= read -r file; do
  file="${file//\\//}"
  [ ! -e "$install_dir/$file" ] || fail "$file is still there"
done < "$file_list"
for file in uninstall.exe Tavrix.INI plugins translations lizenzen; do
  [ ! -e "$install_dir/$file" ] || fail "$file is still there"
done
[ "$(cat "$install_dir/notiz.txt")" = $'eigene Notiz\r' ] || fail "the user's notiz.txt went"
[ "$(ls -A "$install_dir")" = "notiz.txt" ] || fail "the program folder holds: $(ls -A "$install_dir")"
while IFS=$'\t' read -r exe name protocol port_of_rule; do
  [ "$name" = "-" ] || [ ! -e "$start_menu/$name.lnk" ] || fail "Start-menu entry $name is still there"
  : "$exe" "$protocol" "$port_of_rule"
done < "$program_list"
snapshot > "$work/config-after"
diff "$work/config-before" "$work/config-after" >&2 || fail "the configuration directory changed"
echo "programs, Start-menu entries and registry entry gone; notiz.txt and the configuration directory" \
  "($(grep -c '^f ' "$work/config-before") files) untouched"

echo "   ($(since "$step_started") s)"
echo "check-installer: passed in $(since "$started") s"
