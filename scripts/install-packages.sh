#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs those of the given Debian packages that are missing: through sudo when the user
# is not root; without sudo it names them and the command to install them as root, and
# fails.
#
#   scripts/install-packages.sh PACKAGE...
set -euo pipefail

missing=()
for p in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
((${#missing[@]})) || exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    {
      echo "setup: these Debian packages are missing: ${missing[*]}"
      echo "setup: installing them needs root, and sudo is not installed. Either run this"
      echo "setup: script as root, or install them as root yourself and start it again:"
      echo "    su -c 'apt-get update && apt-get install -y --no-install-recommends ${missing[*]}'"
      echo "setup: (or install sudo as root and add your user to the group sudo)"
    } >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "setup: installing ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "${missing[@]}"
