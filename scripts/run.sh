#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what running needs and builds the programs (scripts/setup.sh run), then starts
# the desktop program. Arguments go to the program: scripts/run.sh 10.0.0.7
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" run
build="${WWW_BUILD_DIR:-$root/build}"
exec "$build/src/shell/www-server" "$@"
