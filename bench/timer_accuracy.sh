#!/usr/bin/env bash
# Runs the timer accuracy benchmark against a built executable under a private X server.
# usage: bench/timer_accuracy.sh [path/to/corvane]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/corvane}")
[ -d "$here/../tests/e2e/node_modules/selenium-webdriver" ] || (cd "$here/../tests/e2e" && npm ci --no-audit --no-fund)
exec xvfb-run -a -s "-screen 0 1280x1024x24" node "$here/timer_accuracy.mjs" "$binary"
