#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 www-server developers
#
# Checks a built www-server .deb as a Debian administrator would, and stops at the first
# failure:
#   1. the package's files: lintian (Debian profile; errors and warnings fail),
#      desktop-file-validate for every desktop entry, appstreamcli for every metainfo
#      file, a man page for every program in /usr/bin, the conffile, and the systemd
#      unit's exposure score (systemd-analyze security, at most WWW_CHECK_EXPOSURE);
#   2. the package installed into a fresh Debian 12 root (debootstrap + chroot):
#      systemd-analyze verify of the unit, --help and --version of every program,
#      www-serverd answering www-client with the example pages, www-server on a
#      virtual screen (Xvfb) with screenshots, the service www-serverd@10.0.0.7 in the
#      root booted with systemd-nspawn (answers, own account, start limit, journal
#      priority); then the package removed again.
# Needs root, lintian, desktop-file-utils, appstream and debootstrap; systemd-container
# for the service (without it that part is left out, with a note); for step 2
# network access to a Debian mirror. Not run by CI.
#
#   packaging/check-deb.sh [--files-only] [DEB]
#
# --files-only stops after step 1. DEB defaults to the newest build*/www-server_*.deb of
# this tree (packaging/build-deb.sh makes one). Environment:
#   WWW_CHECK_ROOT     where the chroot is made (default /var/tmp/www-server-check-root);
#                      it is removed and made anew on every run, so keep it out of the tree
#   WWW_CHECK_CACHE    a pristine debootstrap tree kept between runs (default
#                      $WWW_CHECK_ROOT.base); delete it to bootstrap from scratch again
#   WWW_CHECK_MIRROR   Debian mirror (default http://deb.debian.org/debian)
#   WWW_CHECK_PORT     loopback port for the request test (default 15080)
#   WWW_CHECK_SHOT     where the screenshot goes (default ./check-deb-screenshot.png)
#   WWW_CHECK_EXPOSURE highest systemd exposure score allowed (default 1.1, the unit's
#                      score today; the unit with a fixed account scored 3.2)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
root="${WWW_CHECK_ROOT:-/var/tmp/www-server-check-root}"
cache="${WWW_CHECK_CACHE:-$root.base}"
mirror="${WWW_CHECK_MIRROR:-http://deb.debian.org/debian}"
port="${WWW_CHECK_PORT:-15080}"
shot="${WWW_CHECK_SHOT:-$PWD/check-deb-screenshot.png}"
exposure="${WWW_CHECK_EXPOSURE:-1.1}"
# systemd-analyze takes the threshold in tenths.
threshold="$(awk -v x="$exposure" 'BEGIN { printf "%d", x * 10 + 0.5 }')"
unit_instance="www-serverd@10.0.0.7.service"

say() { printf '\n=== %s\n' "$*"; }
die() { printf 'check-deb: %s\n' "$*" >&2; exit 1; }

files_only=no
if [ "${1:-}" = "--files-only" ]; then
  files_only=yes
  shift
fi
[ "$(id -u)" -eq 0 ] || die "run as root (debootstrap and chroot need it)"
for tool in lintian:lintian desktop-file-validate:desktop-file-utils \
            appstreamcli:appstream systemd-analyze:systemd dpkg-deb:dpkg; do
  command -v "${tool%%:*}" >/dev/null || die "apt-get install ${tool#*:}"
done
[ "$files_only" = yes ] || command -v debootstrap >/dev/null || die "apt-get install debootstrap"

deb="${1:-}"
if [ -z "$deb" ]; then
  deb="$(ls -t "$here"/build*/www-server_*.deb 2>/dev/null | head -n1 || true)"
  [ -n "$deb" ] || die "no .deb found; build one: cmake --build BUILD && (cd BUILD && cpack)"
fi
[ -f "$deb" ] || die "$deb: no such file"
deb="$(readlink -f "$deb")"
case "$root" in
  "$here"/*) die "WWW_CHECK_ROOT must lie outside the source tree" ;;
esac

# --- 1. the package's files --------------------------------------------------------------
unpacked="$(mktemp -d)"
mounted=()
cleanup_unpacked() { rm -rf "$unpacked"; }
trap cleanup_unpacked EXIT
dpkg-deb -x "$deb" "$unpacked"
dpkg-deb -e "$deb" "$unpacked/DEBIAN"

say "lintian (Debian profile)"
# Errors and warnings fail; the informational tags are shown for the record.
status=0
report="$(lintian --profile debian --display-info --fail-on error,warning "$deb" 2>&1)" || status=$?
printf '%s\n' "$report" | grep -v '^running with root privileges' || true
[ "$status" -eq 0 ] || die "lintian reports errors or warnings"
echo "ok: no errors or warnings"

say "desktop entries"
desktop=("$unpacked"/usr/share/applications/*.desktop)
[ -e "${desktop[0]}" ] || die "no desktop entry in the package"
for f in "${desktop[@]}"; do
  out="$(desktop-file-validate "$f" 2>&1)" || true
  [ -z "$out" ] || printf '%s\n' "$out"
  # Hints (a second main category, say) are advice; errors and warnings fail.
  if printf '%s' "$out" | grep -qE ': (error|warning): '; then
    die "desktop-file-validate: $(basename "$f")"
  fi
  grep -q '^Name\[de\]=' "$f" || die "$(basename "$f"): no German name"
  icon="$(sed -n 's/^Icon=//p' "$f")"
  [ -f "$unpacked/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] &&
    [ -f "$unpacked/usr/share/icons/hicolor/48x48/apps/$icon.png" ] ||
    die "$(basename "$f"): icon $icon missing (scalable SVG and 48x48 PNG)"
  echo "ok $(basename "$f")"
done

say "AppStream metadata"
metainfo=("$unpacked"/usr/share/metainfo/*.metainfo.xml)
[ -e "${metainfo[0]}" ] || die "no AppStream metainfo in the package"
for f in "${metainfo[@]}"; do
  appstreamcli validate --no-net --explain "$f" || die "appstreamcli: $(basename "$f")"
  launchable="$(sed -n 's:.*<launchable type="desktop-id">\([^<]*\)</launchable>.*:\1:p' "$f")"
  [ -f "$unpacked/usr/share/applications/$launchable" ] ||
    die "$(basename "$f") names $launchable, which the package lacks"
done
for f in "${desktop[@]}"; do
  grep -qlF "<launchable type=\"desktop-id\">$(basename "$f")</launchable>" "${metainfo[@]}" ||
    die "no metainfo file for $(basename "$f")"
done

say "programs, man pages, conffiles"
for program in "$unpacked"/usr/bin/*; do
  name="$(basename "$program")"
  [ -f "$unpacked/usr/share/man/man1/$name.1.gz" ] || die "no man page for $name"
  zcat "$unpacked/usr/share/man/man1/$name.1.gz" | grep -q '^\.SH EXIT STATUS' ||
    die "man page of $name has no EXIT STATUS"
  echo "ok $name"
done
[ ! -e "$unpacked/usr/bin/www-bench" ] || die "www-bench is a developer's tool, not for the package"
grep -qx /etc/default/www-serverd "$unpacked/DEBIAN/conffiles" ||
  die "/etc/default/www-serverd is not a conffile"

say "systemd unit: exposure score (at most $exposure)"
unit_dir="$(dirname "$(find "$unpacked" -name 'www-serverd@.service' -print -quit)")"
[ -d "$unit_dir" ] || die "no www-serverd@.service in the package"
echo "unit: ${unit_dir#"$unpacked"}/www-serverd@.service"
case "${unit_dir#"$unpacked"}" in
  /lib/systemd/system | /usr/lib/systemd/system) ;;
  *) die "the unit is not where systemd looks for the packages' units" ;;
esac
ln -s www-serverd@.service "$unit_dir/$unit_instance"
systemd-analyze security --offline=yes --no-pager --threshold="$threshold" \
  "$unit_dir/$unit_instance" | tail -n 1 || die "exposure score above $exposure"

if [ "$files_only" = yes ]; then
  say "the package's files passed (--files-only: not installed)"
  exit 0
fi

# --- 2. installed into a fresh Debian 12 -------------------------------------------------
exec 9>"$root.lock"
flock -n 9 || die "another check is running on $root"

nspawn_pid=""
stop_container() {
  if [ -n "$nspawn_pid" ]; then
    # systemd-nspawn shuts the booted system down in order on SIGTERM.
    kill "$nspawn_pid" 2>/dev/null || true
    for _ in $(seq 30); do kill -0 "$nspawn_pid" 2>/dev/null || break; sleep 1; done
    kill -9 "$nspawn_pid" 2>/dev/null || true
    nspawn_pid=""
  fi
}
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
  done
  mounted=()
}
cleanup() {
  cleanup_unpacked
  stop_container
  # Stop whatever the checks left running inside the root, then unmount in reverse order.
  if [ -d "$root/proc" ]; then
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
      if [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ]; then
        kill "$pid" 2>/dev/null || true
      fi
    done
    sleep 1
  fi
  unmount_all
}
trap cleanup EXIT

mount_in() { # mount_in TYPE SOURCE TARGET [OPTIONS]
  mkdir -p "$3"
  mount -t "$1" ${4:+-o "$4"} "$2" "$3"
  mounted+=("$3")
}

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

say "fresh Debian 12 root in $root"
if [ ! -x "$cache/bin/sh" ]; then
  rm -rf "$cache"
  debootstrap --variant=minbase bookworm "$cache" "$mirror"
fi
rm -rf "$root"
cp -a "$cache" "$root"
mount_in proc proc "$root/proc"
mount_in devpts devpts "$root/dev/pts" newinstance,ptmxmode=0666
mount_in tmpfs tmpfs "$root/dev/shm"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# debootstrap inside a container cannot make device nodes; a plain file /dev/null would
# grow with everything thrown away in the root.
if [ ! -c "$root/dev/null" ]; then
  rm -f "$root/dev/null"
  mknod -m 666 "$root/dev/null" c 1 3 2>/dev/null || touch "$root/dev/null"
fi

say "installing $(basename "$deb") with apt (no recommended packages: Depends must suffice)"
cp "$deb" "$root/tmp/"
in_root apt-get update -qq
in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")"
in_root dpkg -s www-server | grep -E '^(Version|Depends):'

say "the large display's font"
# The large display asks for Arial; fontconfig must hand out Liberation Sans for it.
font="$(in_root fc-match Arial)"
echo "Arial: $font"
[[ $font == *Liberation* ]] || die "no Liberation Sans for Arial"
# The labels ask for "MS Sans Serif", which no Linux has; it must fall back to a sans font.
font="$(in_root fc-match "MS Sans Serif")"
echo "MS Sans Serif: $font"
[[ $font == *"DejaVu Sans"* ]] || die "no DejaVu Sans for the labels"

say "every program: --help and --version"
for program in $(cd "$root/usr/bin" && ls www-*); do
  in_root "$program" --help >/dev/null || die "$program --help failed"
  version="$(in_root "$program" --version)" || die "$program --version failed"
  echo "$version"
  [ "$version" = "$program $(in_root dpkg-query -W -f='${Version}' www-server)" ] ||
    die "$program --version does not print the package's version"
done
in_root www-serverd --help

say "systemd-analyze verify $unit_instance"
# The checks need systemd itself and man (for Documentation=), which a minimal Debian
# lacks; the unit is verified against the installed program and man page.
in_root apt-get install -y -q --no-install-recommends systemd man-db >/dev/null
in_root systemd-analyze verify "$unit_instance" || die "systemd-analyze verify failed"
in_root systemd-analyze security --offline=yes --no-pager --threshold="$threshold" \
  "$unit_instance" | tail -n 1 || die "exposure score above $exposure"
state="$(in_root systemctl is-enabled "$unit_instance" 2>/dev/null || true)"
[ "$state" = disabled ] || die "the unit must be installed disabled, not $state"
echo "ok: verified, disabled"

say "www-serverd on 127.0.0.1:$port with the example pages, asked by www-client"
# The example configuration directory as a teacher would set it up: www.ini (with the
# port changed) and the machine folders; the pages of 10.0.0.7 copied into the files dir.
in_root sh -ec "
  rm -rf /srv/klasse /srv/www-files
  mkdir -p /srv/klasse /srv/www-files
  cp -r /usr/share/doc/www-server/examples/konfig/. /srv/klasse/
  sed -i 's/^www-port=.*/www-port=$port\r/; s|^www-files=.*|www-files=/srv/www-files/\r|' /srv/klasse/www.ini
  cp -r /srv/klasse/10.0.0.7/www /srv/www-files/
"
in_root sh -c "www-serverd --config-dir /srv/klasse/ 10.0.0.7 >/tmp/serverd.log 2>&1 & echo \$! >/tmp/serverd.pid"
sleep 1
frames="$(in_root www-client --port "$port" 127.0.0.1 10.0.0.7 schule.de/stundenplan.txt schule.de/fehlt.txt)"
printf '%s\n' "$frames" | tr -d '\r' | head -n 40
in_root sh -c 'kill "$(cat /tmp/serverd.pid)"'
sleep 1
echo "--- www-serverd output:"
cat "$root/tmp/serverd.log"
printf '%s' "$frames" | grep -q '^<received from 10.0.0.7 >' || die "no page frame from www-serverd"
printf '%s' "$frames" | grep -q 'Goethe-Schule' || die "the index page of schule.de was not served"
printf '%s' "$frames" | grep -q 'not found on this server' || die "no not-found frame"
echo "ok: page frames and a not-found frame"

say "www-server under Xvfb"
in_root apt-get install -y -q --no-install-recommends xvfb xauth imagemagick
# Tavrix.INI in /etc/www-server/ names the configuration directory, as on a pupil's machine.
in_root sh -ec "
  mkdir -p /etc/www-server
  printf '[Config]\r\nPfad=/srv/klasse/\r\n' > /etc/www-server/Tavrix.INI
"
in_root sh -c "Xvfb :57 -screen 0 1280x1024x24 -nolisten tcp >/tmp/xvfb.log 2>&1 & echo \$! >/tmp/xvfb.pid"
sleep 2
# run_gui NAME: starts www-server 10.0.0.7 on the virtual screen, lets it run 5 s, takes a
# screenshot, asks it for the page of schule.de and ends it.
run_gui() {
  local alive=yes frame out="${shot%.png}$1.png"
  in_root sh -c "DISPLAY=:57 www-server 10.0.0.7 >/tmp/gui.log 2>&1 & echo \$! >/tmp/gui.pid"
  sleep 5
  in_root sh -c 'kill -0 "$(cat /tmp/gui.pid)"' 2>/dev/null || alive=no
  in_root env DISPLAY=:57 import -window root /tmp/screenshot.png || true
  cp "$root/tmp/screenshot.png" "$out" 2>/dev/null || true
  # The desktop program answers requests too, on the port from www.ini.
  frame="$(in_root www-client --port "$port" 127.0.0.1 schule.de || true)"
  in_root sh -c 'kill "$(cat /tmp/gui.pid)"' 2>/dev/null || true
  sleep 1
  echo "--- www-server output:"
  cat "$root/tmp/gui.log"
  [ "$alive" = yes ] || die "www-server did not keep running under Xvfb"
  printf '%s' "$frame" | grep -q 'Goethe-Schule' || die "www-server under Xvfb did not answer"
  echo "ok: www-server ran 5 s and answered; screenshot: $out"
}
run_gui ""
say "www-server with the large display at start (Grossanzeige=1)"
in_root sed -i 's/^Grossanzeige=.*/Grossanzeige=1\r/' /srv/klasse/www.ini
run_gui "-large"
in_root sh -c 'kill "$(cat /tmp/xvfb.pid)"' 2>/dev/null || true

if command -v systemd-nspawn >/dev/null; then
  say "the service under systemd (the root booted with systemd-nspawn)"
  # As the README sets it up: www.ini in /etc/www-server/, the pages in the state
  # directory, one instance enabled. The port from www.ini, 15080 unless changed.
  in_root sh -ec "
    mkdir -p /etc/www-server /var/lib/www-server/www
    cp /srv/klasse/www.ini /etc/www-server/
    sed -i 's/^Grossanzeige=.*/Grossanzeige=0\r/' /etc/www-server/www.ini
    cp -r /usr/share/doc/www-server/examples/konfig/10.0.0.7/www/. /var/lib/www-server/www/
    systemctl enable www-serverd@10.0.0.7.service
  "
  unmount_all
  systemd-nspawn -D "$root" --boot --private-network --register=no --keep-unit \
    --machine=www-server-check --console=passive >"$root.nspawn.log" 2>&1 &
  nspawn_pid=$!
  leader=""
  for _ in $(seq 30); do
    leader="$(pgrep -P "$nspawn_pid" | head -n1 || true)"
    [ -n "$leader" ] && break
    sleep 1
  done
  [ -n "$leader" ] || { cat "$root.nspawn.log"; die "systemd-nspawn did not boot the root"; }
  in_box() { nsenter -t "$leader" -a env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
  in_box timeout 60 systemctl is-system-running --wait || true
  in_box systemctl status --no-pager www-serverd@10.0.0.7.service || die "the service did not start"
  frame="$(in_box www-client --port "$port" 127.0.0.1 10.0.0.7 || true)"
  printf '%s' "$frame" | grep -q 'Goethe-Schule' || die "the service did not answer"
  owner="$(in_box stat -c %u /var/lib/private/www-server)"
  [ "$owner" != 0 ] || die "the state directory belongs to root: no DynamicUser account"
  echo "ok: answered as 10.0.0.7; the pages' folder belongs to the service's account (uid $owner)"
  in_box systemd-analyze security --no-pager --threshold="$threshold" \
    www-serverd@10.0.0.7.service | tail -n 1 || die "exposure score above $exposure"

  # A second instance finds the port taken: it must give up after the start limit and
  # say why at error priority.
  in_box systemctl start www-serverd@10.0.0.8.service || true
  for _ in $(seq 60); do
    [ "$(in_box systemctl is-failed www-serverd@10.0.0.8.service || true)" = failed ] &&
      [ "$(in_box systemctl show -p SubState --value www-serverd@10.0.0.8.service)" = failed ] &&
      break
    sleep 1
  done
  in_box journalctl --no-pager -o short -u www-serverd@10.0.0.8.service | tail -n 4
  [ "$(in_box systemctl show -p SubState --value www-serverd@10.0.0.8.service)" = failed ] ||
    die "a port conflict keeps restarting the service"
  errors="$(in_box journalctl --no-pager -o cat -p err -u www-serverd@10.0.0.8.service)"
  [[ $errors == *"cannot listen"* ]] || die "\"cannot listen\" is not in the journal at error priority"
  echo "ok: port taken, the second instance stopped after its start limit; the error is in journalctl -p err"
  stop_container
  mount_in proc proc "$root/proc"
  mount_in devpts devpts "$root/dev/pts" newinstance,ptmxmode=0666
else
  say "no systemd-nspawn (apt-get install systemd-container): the service is not started"
fi

say "removing the package again"
in_root apt-get purge -y -q www-server >/dev/null
[ ! -e "$root/usr/bin/www-server" ] || die "purge left /usr/bin/www-server"
echo "ok"

say "all checks passed"
