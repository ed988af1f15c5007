#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Qt for Windows that the Windows build uses, on Debian 12: Qt 6.4.2 qtbase
# (Core, Gui, Widgets, Network, Test, OpenGL; no SQL, D-Bus, print support, tablet events,
# ICU or OpenSSL) from Debian's own qt6-base source package, cross-built for 64-bit
# Windows with Debian's MinGW-w64 (posix threads) and the host's Qt 6.4.2 tools. About
# 26 minutes of compiling on 2 cores.
#
#   scripts/build-qt-mingw.sh WORK_DIR
#
# Leaves WORK_DIR/qt6-mingw/ (with mingw.cmake, the toolchain file) and the archive
# WORK_DIR/qt6-mingw-6.4.2.tar.xz, the form scripts/windows.sh takes it in
# (WWW_QT_MINGW_ARCHIVE). The source comes through apt-get source: a deb-src entry for
# bookworm main is added when there is none.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="${1:?usage: build-qt-mingw.sh WORK_DIR}"
mkdir -p "$work"
work="$(cd "$work" && pwd)"

"$root/scripts/install-packages.sh" g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
  qt6-base-dev qt6-base-dev-tools cmake ninja-build dpkg-dev xz-utils

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if ! grep -rqs '^deb-src .*bookworm .*main' /etc/apt/sources.list /etc/apt/sources.list.d/ \
  && ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/; then
  echo "build-qt-mingw: adding a deb-src entry for bookworm main"
  echo "deb-src http://deb.debian.org/debian bookworm main" \
    | "${sudo[@]}" tee /etc/apt/sources.list.d/www-server-qt-source.list >/dev/null
  "${sudo[@]}" apt-get update -qq
fi

cd "$work"
if [ ! -d qtbase-everywhere-src-6.4.2 ]; then
  # The source of the very Qt whose tools build it.
  apt-get source --download-only "qt6-base=$(dpkg-query -W -f='${Version}' qt6-base-dev)"
  tar xf qt6-base_6.4.2+dfsg.orig.tar.xz
fi
cat >mingw.cmake <<'TOOLCHAIN'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN
# wintab.h is not in the dfsg source: no tablet events. The Windows platform plugin of
# 6.4.2 needs OpenGL.
cmake -S qtbase-everywhere-src-6.4.2 -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/mingw.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQt6HostInfo_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$work/qt6-mingw" -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF \
  -DQT_BUILD_TESTS=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_opengl=ON -DINPUT_opengl=dynamic -DFEATURE_openssl=OFF -DFEATURE_icu=OFF \
  -DFEATURE_tabletevent=OFF -DFEATURE_vulkan=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
  -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
  -DFEATURE_system_doubleconversion=OFF
ninja -C build -j"${WWW_JOBS:-2}"
ninja -C build install
cp mingw.cmake qt6-mingw/
tar -cJf qt6-mingw-6.4.2.tar.xz qt6-mingw
echo "build-qt-mingw: $work/qt6-mingw-6.4.2.tar.xz"
