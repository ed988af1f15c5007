#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 www-server developers
#
# Builds the Debian package with the distribution's hardening flags (dpkg-buildflags with
# every hardening feature: fortify, stack protector, relro and bind-now; PIE is the
# compiler's default on Debian) and prints the path of the .deb.
#
#   packaging/build-deb.sh [BUILD_DIR]        (default: build-deb in the source tree)
#
# Extra cmake options can be given in WWW_DEB_CMAKE_OPTIONS, e.g.
#   WWW_DEB_CMAKE_OPTIONS='-DWWW_PACKAGE_MAINTAINER=Name <mail>' packaging/build-deb.sh
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build-deb}"

for tool in cmake ninja dpkg-buildflags dpkg-shlibdeps cpack; do
  command -v "$tool" >/dev/null || {
    echo "build-deb: $tool is missing (apt-get install cmake ninja-build dpkg-dev)" >&2
    exit 1
  }
done

# dpkg-buildflags maps the source directory to "." in the debug information; run it from
# the source tree so the map names this tree.
cd "$here"
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
cppflags="$(dpkg-buildflags --get CPPFLAGS)"
# CMake takes CXXFLAGS and LDFLAGS from the environment at the first configure only, and
# has no CPPFLAGS: the preprocessor flags go in front of the compiler flags.
export CXXFLAGS="$cppflags $(dpkg-buildflags --get CXXFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
if [ -f "$build/CMakeCache.txt" ] &&
   ! grep -qxF "CMAKE_CXX_FLAGS:STRING=$CXXFLAGS" "$build/CMakeCache.txt"; then
  echo "build-deb: $build was configured with other flags; starting it afresh" >&2
  rm -rf "$build"
fi

extra=()
if [ -n "${WWW_DEB_CMAKE_OPTIONS:-}" ]; then extra=("$WWW_DEB_CMAKE_OPTIONS"); fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWWW_BUILD_TESTS=OFF \
  "${extra[@]}" >/dev/null
cmake --build "$build" -j"${WWW_JOBS:-2}"
(cd "$build" && cpack >/dev/null)
ls -t "$build"/www-server_*.deb | head -n1
