#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build, made on Debian 12: every program of the Windows build cross-compiled
# for 64-bit Windows with MinGW-w64 against a Qt for Windows, its tests run under Wine,
# and the installer and the portable zip.
#
#   scripts/windows.sh [build | test | package | all]      (default: all)
#     build    installs what is missing (apt-get), gets Qt and GoogleTest for Windows and
#              builds into build-windows/
#     test     build, then every Windows test under wine64 (CTest runs each test program
#              through Wine), among them www-client.exe against a Linux www-serverd, byte
#              for byte beside the Linux www-client
#     package  build, then the installer and the zip (build-windows/www-server-*-setup.exe
#              and *-windows-x64.zip), installed, run and uninstalled silently under Wine
#              (packaging/windows/check-installer.sh)
#     all      test and package
#
# Qt for Windows comes from the archive WWW_QT_MINGW_ARCHIVE names (qt6-mingw-6.4.2.tar.xz),
# by default shared/windows/qt6-mingw-6.4.2.tar.xz beside this checkout when it is there;
# without one it is made from Debian's own qt6-base source by scripts/build-qt-mingw.sh
# (about 26 minutes on 2 cores). Qt and GoogleTest for Windows are kept in
# WWW_WINDOWS_DEPS (default: build-windows-deps/) for the next run. WWW_WINDOWS_BUILD_DIR
# is the build (default: build-windows/); the Linux programs the client check talks to
# are those of build/ (WWW_BUILD_DIR), built first when they are missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="${1:-all}"
case "$mode" in
  build | test | package | all) ;;
  *) echo "windows: unknown step '$mode' (build, test, package or all)" >&2; exit 2 ;;
esac
deps="${WWW_WINDOWS_DEPS:-$root/build-windows-deps}"
build="${WWW_WINDOWS_BUILD_DIR:-$root/build-windows}"
linux_build="${WWW_BUILD_DIR:-$root/build}"
jobs="${WWW_JOBS:-2}"
started=$SECONDS
step() { echo "windows: $* ($((SECONDS - started)) s)"; }

"$root/scripts/install-packages.sh" cmake ninja-build xz-utils \
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools \
  googletest wine64 nsis zip qt6-translations-l10n fonts-dejavu-core fonts-liberation

# --- Qt for Windows ------------------------------------------------------------------------
qt="$deps/qt6-mingw"
archive="${WWW_QT_MINGW_ARCHIVE:-}"
if [ -z "$archive" ] && [ -f "$root/../shared/windows/qt6-mingw-6.4.2.tar.xz" ]; then
  archive="$root/../shared/windows/qt6-mingw-6.4.2.tar.xz"
fi
mkdir -p "$deps"
if [ -n "$archive" ]; then
  sum="$(sha256sum "$archive" | cut -d' ' -f1)"
  if [ "$(cat "$qt/.www-archive" 2>/dev/null)" != "$sum" ]; then
    step "unpacking Qt for Windows from $archive"
    rm -rf "$qt"
    tar -xJf "$archive" -C "$deps"
    echo "$sum" >"$qt/.www-archive"
  fi
elif [ ! -x "$qt/bin/qt-cmake" ]; then
  step "no Qt for Windows archive given: making it (scripts/build-qt-mingw.sh)"
  "$root/scripts/build-qt-mingw.sh" "$deps/qt-work"
  rm -rf "$qt"
  mv "$deps/qt-work/qt6-mingw" "$qt"
fi

# --- GoogleTest for Windows, from Debian's own source --------------------------------------
gtest="$deps/googletest"
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  step "building GoogleTest for Windows"
  cmake -S /usr/src/googletest -B "$deps/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt/mingw.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
  cmake --build "$deps/googletest-build" -j"$jobs" --target install >/dev/null
fi

# --- The build ---------------------------------------------------------------------------
step "configuring $build"
"$qt/bin/qt-cmake" -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$qt/mingw.cmake" -DGTest_DIR="$gtest/lib/cmake/GTest" \
  -DWWW_BUILD_TESTS=ON -DWWW_WERROR=ON -DWWW_LINUX_BUILD_DIR="$linux_build" >/dev/null
step "building"
cmake --build "$build" -j"$jobs"

if [ "$mode" = test ] || [ "$mode" = all ]; then
  if [ ! -x "$linux_build/tools/www-serverd/www-serverd" ] \
    || [ ! -x "$linux_build/tools/www-client/www-client" ]; then
    step "building the Linux www-serverd and www-client for the client check"
    WWW_BUILD_DIR="$linux_build" "$root/scripts/setup.sh" run
  fi
  step "testing under Wine"
  ctest --test-dir "$build" --output-on-failure -j"$jobs"
fi

if [ "$mode" = package ] || [ "$mode" = all ]; then
  step "making the installer and the zip"
  cmake --build "$build" -j"$jobs" --target windows_packages
  step "installing, running and uninstalling it under Wine"
  "$root/packaging/windows/check-installer.sh" "$build"
  ls -l "$build"/www-server-*-setup.exe "$build"/www-server-*-windows-x64.zip
fi
step "done"
