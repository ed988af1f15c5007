#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 www-server developers
#
# Installs a built www-server .deb into a fresh Debian 12 root (debootstrap + chroot) and
# checks that every program starts there: both --help texts, www-serverd answering
# www-client with the example pages, and www-server on a virtual screen (Xvfb), with a
# screenshot. Needs root, debootstrap and network access to a Debian mirror. Not run by CI.
#
#   packaging/check-deb.sh [DEB]
#
# DEB defaults to the newest build*/www-server_*.deb of this tree. Environment:
#   WWW_CHECK_ROOT    where the chroot is made (default /var/tmp/www-server-check-root);
#                     it is removed and made anew on every run, so keep it out of the tree
#   WWW_CHECK_CACHE   a pristine debootstrap tree kept between runs (default
#                     $WWW_CHECK_ROOT.base); delete it to bootstrap from scratch again
#   WWW_CHECK_MIRROR  Debian mirror (default http://deb.debian.org/debian)
#   WWW_CHECK_PORT    loopback port for the request test (default 15080)
#   WWW_CHECK_SHOT    where the screenshot goes (default ./check-deb-screenshot.png)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
root="${WWW_CHECK_ROOT:-/var/tmp/www-server-check-root}"
cache="${WWW_CHECK_CACHE:-$root.base}"
mirror="${WWW_CHECK_MIRROR:-http://deb.debian.org/debian}"
port="${WWW_CHECK_PORT:-15080}"
shot="${WWW_CHECK_SHOT:-$PWD/check-deb-screenshot.png}"

say() { printf '\n=== %s\n' "$*"; }
die() { printf 'check-deb: %s\n' "$*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || die "run as root (debootstrap and chroot need it)"
command -v debootstrap >/dev/null || die "apt-get install debootstrap"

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

exec 9>"$root.lock"
flock -n 9 || die "another check is running on $root"

mounted=()
cleanup() {
  local i
  # Stop whatever the checks left running inside the root, then unmount in reverse order.
  if [ -d "$root/proc" ]; then
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
      if [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ]; then
        kill "$pid" 2>/dev/null || true
      fi
    done
    sleep 1
  fi
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
  done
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

say "www-serverd --help"
in_root www-serverd --help
say "www-client --help"
in_root www-client --help
say "man pages, desktop entry, icon"
for f in /usr/share/man/man1/www-server.1.gz /usr/share/man/man1/www-serverd.1.gz \
         /usr/share/man/man1/www-client.1.gz /usr/share/applications/www-server.desktop \
         /usr/share/icons/hicolor/scalable/apps/www-server.svg \
         /usr/share/icons/hicolor/48x48/apps/www-server.png \
         /usr/share/doc/www-server/www-serverd.service /usr/share/doc/www-server/examples/www.ini; do
  [ -f "$root$f" ] || die "missing in the package: $f"
  echo "ok $f"
done

say "www-serverd on 127.0.0.1:$port with the example pages, asked by www-client"
# The example configuration directory as a teacher would set it up: www.ini (with the
# port changed) and the machine folders; the pages of 10.0.0.7 copied into the files dir.
in_root sh -ec "
  rm -rf /srv/klasse /srv/www-files
  mkdir -p /srv/klasse /srv/www-files
  cp -r /usr/share/doc/www-server/examples/. /srv/klasse/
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

say "removing the package again"
in_root apt-get purge -y -q www-server >/dev/null
[ ! -e "$root/usr/bin/www-server" ] || die "purge left /usr/bin/www-server"
echo "ok"

say "all checks passed"
