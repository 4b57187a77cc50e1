#!/usr/bin/env bash
# The page's development loop: esbuild rebuilds the page into build/dev-page on
# every save, and the app serves that folder (CORVANE_PAGE_DIR) instead of its
# embedded copy, reloading the window whenever a rebuild lands.
# usage: scripts/dev.sh        (close the window or press Ctrl+C to stop)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
dev_page="$PWD/build/dev-page"

(cd page && exec node build.mjs --out "$dev_page" --watch) &
watcher=$!
trap 'kill $watcher 2>/dev/null || true' EXIT INT TERM
for _ in $(seq 100); do
  [ -f "$dev_page/index.html" ] && break
  sleep 0.1
done
[ -f "$dev_page/index.html" ] || { echo "The page did not build; see esbuild's messages above." >&2; exit 1; }

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: set DISPLAY (or run under xvfb-run) to see the window." >&2
fi
CORVANE_PAGE_DIR="$dev_page" build/corvane "$@"
