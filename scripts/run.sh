#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up and builds (scripts/setup.sh), then starts the desktop program. Arguments go
# to the program: scripts/run.sh 10.0.0.7
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
build="${WWW_BUILD_DIR:-$root/build}"
exec "$build/src/shell/www-server" "$@"
