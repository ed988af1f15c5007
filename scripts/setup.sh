#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what a fresh Debian 12 machine lacks, then configures and builds into build/.
#
#   scripts/setup.sh run  [CMAKE_ARGS...]   what building and running the programs needs;
#                                           builds the programs
#   scripts/setup.sh test [CMAKE_ARGS...]   that, and the test and packaging tools;
#                                           builds everything (default)
#
# apt-get runs through sudo when the user is not root; without sudo the script says what
# to install and stops.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WWW_BUILD_DIR:-$root/build}"
mode="test"
case "${1:-}" in
  run | test) mode="$1"; shift ;;
esac

run_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # The fonts the package depends on: Liberation Sans stands in for Arial on the large
  # display, DejaVu Sans for the labels' "MS Sans Serif" (without it fontconfig hands out
  # a monospace font).
  fonts-liberation fonts-dejavu-core
  # Qt's own texts in German (file dialogs, message box buttons, context menus).
  qt6-translations-l10n
)
test_packages=(
  libgtest-dev googletest
  xvfb xauth x11-apps       # a virtual screen for looking at the windows
  netcat-openbsd            # talking to the server by hand
  iproute2                  # network namespaces for the class-of-30 test (scripts/classroom-test.sh)
  dpkg-dev file gzip        # building the .deb (packaging/build-deb.sh)
  lintian desktop-file-utils appstream debootstrap systemd-container  # checking it (packaging/check-deb.sh)
)
packages=("${run_packages[@]}")
if [ "$mode" = test ]; then packages+=("${test_packages[@]}"); fi

"$root/scripts/install-packages.sh" "${packages[@]}"

configure=(-S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${WWW_BUILD_TYPE:-RelWithDebInfo}")
if [ "$mode" = run ]; then
  # Running needs no test suite; leave it out unless GoogleTest is there anyway.
  if ! dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q "install ok installed"; then
    configure+=(-DWWW_BUILD_TESTS=OFF)
  fi
else
  # The test build is the developers' and CI's: warnings are errors there.
  configure+=(-DWWW_BUILD_TESTS=ON -DWWW_WERROR=ON)
fi
cmake "${configure[@]}" "$@" >/dev/null

if [ "$mode" = run ]; then
  # The programs of the package, whichever of them this tree has.
  targets=()
  available="$(cmake --build "$build" --target help)"
  for t in www-server www-serverd www-client www-browser www-class; do
    if grep -q "^$t:" <<<"$available"; then targets+=("$t"); fi
  done
  cmake --build "$build" -j"${WWW_JOBS:-2}" --target "${targets[@]}"
else
  cmake --build "$build" -j"${WWW_JOBS:-2}"
fi
