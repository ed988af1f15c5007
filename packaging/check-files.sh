#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 www-server developers
#
# Checks the packaging files of the source tree with the tools that Debian and the
# desktops check them with, so that a broken file shows up in the test suite and not only
# when the package is checked (packaging/check-deb.sh):
#   desktop entries       desktop-file-validate: errors and warnings fail
#   AppStream metadata    appstreamcli validate --no-net, for every metainfo file whose
#                         desktop entry exists, and a metainfo file for every entry
#   the systemd unit      systemd-analyze security: exposure at most EXPOSURE
#   man pages             groff warnings fail; OPTIONS and EXIT STATUS sections
#   Debian changelog      its newest version is the project's version
#   maintainer scripts    sh -n, executable
#
#   packaging/check-files.sh PROJECT_VERSION [EXPOSURE]
#
# Exits 77 (skipped) when one of the tools is missing (scripts/test.sh installs them).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
version="${1:?usage: check-files.sh PROJECT_VERSION [EXPOSURE]}"
exposure="${2:-1.1}"

for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream \
            systemd-analyze:systemd groff:groff-base dpkg-parsechangelog:dpkg-dev; do
  if ! command -v "${tool%%:*}" >/dev/null; then
    echo "check-files: skipped: ${tool%%:*} is missing (apt-get install ${tool#*:})"
    exit 77
  fi
done

failed=0
fail() { echo "FAIL: $*"; failed=1; }

for f in "$here"/*.desktop; do
  out="$(desktop-file-validate "$f" 2>&1)" || true
  if printf '%s' "$out" | grep -qE ': (error|warning): '; then
    printf '%s\n' "$out"
    fail "desktop-file-validate $(basename "$f")"
  fi
  grep -qlF "<launchable type=\"desktop-id\">$(basename "$f")</launchable>" \
    "$here"/metainfo/*.metainfo.xml || fail "no metainfo file for $(basename "$f")"
done

for f in "$here"/metainfo/*.metainfo.xml; do
  launchable="$(sed -n 's:.*<launchable type="desktop-id">\([^<]*\)</launchable>.*:\1:p' "$f")"
  # The package installs a metainfo file only together with its desktop entry.
  [ -f "$here/$launchable" ] || continue
  appstreamcli validate --no-net --no-color "$f" >/dev/null 2>&1 || {
    appstreamcli validate --no-net --no-color "$f" || true
    fail "appstreamcli validate $(basename "$f")"
  }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here/systemd/www-serverd@.service" "$work/"
ln -s www-serverd@.service "$work/www-serverd@10.0.0.7.service"
threshold="$(awk -v x="$exposure" 'BEGIN { printf "%d", x * 10 + 0.5 }')"
score="$(systemd-analyze security --offline=yes --no-pager --threshold="$threshold" \
         "$work/www-serverd@10.0.0.7.service" 2>&1)" || {
  printf '%s\n' "$score" | grep -v '✓'
  fail "systemd-analyze security: exposure above $exposure"
}

for f in "$here"/man/*.1; do
  warnings="$(groff -man -ww -z "$f" 2>&1)"
  [ -z "$warnings" ] || { printf '%s\n' "$warnings"; fail "groff warnings in $(basename "$f")"; }
  for section in OPTIONS "EXIT STATUS"; do
    grep -qx "\.SH \"\?$section\"\?" "$f" || fail "$(basename "$f") has no $section section"
  done
done

changelog="$(dpkg-parsechangelog -l "$here/deb/changelog" -S Version)"
[ "$changelog" = "$version" ] ||
  fail "packaging/deb/changelog ends at $changelog, the project is at $version: add an entry"

for f in "$here"/deb/postinst "$here"/deb/prerm "$here"/deb/postrm; do
  sh -n "$f" || fail "sh -n $(basename "$f")"
  [ -x "$f" ] || fail "$(basename "$f") is not executable"
done

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "check-files: desktop entries, metainfo, unit, man pages, changelog and scripts are sound"
