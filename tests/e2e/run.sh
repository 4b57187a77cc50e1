#!/usr/bin/env bash
# Runs every end-to-end test file against the built executable, under a private X server.
# usage: tests/e2e/run.sh path/to/corvane
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export CORVANE_BINARY=$(realpath "${1:?usage: run.sh path/to/corvane}")
cd "$here"
[ -d node_modules/selenium-webdriver ] || npm ci --no-audit --no-fund
status=0
for file in *.test.mjs; do
  # One X server per file, so no file sees another's windows.
  xvfb-run -a -s "-screen 0 1280x1024x24" node --test "$file" || status=1
done
exit $status
