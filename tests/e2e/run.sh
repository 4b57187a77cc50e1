#!/usr/bin/env bash
# Runs every end-to-end test file against the built executable, under a private X server.
# usage: tests/e2e/run.sh path/to/corvane [file.test.mjs ...]   (all files when none is named)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export CORVANE_BINARY=$(realpath "${1:?usage: run.sh path/to/corvane [file.test.mjs ...]}")
shift
cd "$here"
[ -d node_modules/selenium-webdriver ] || npm ci --no-audit --no-fund
status=0
[ $# -gt 0 ] || set -- *.test.mjs
for file in "$@"; do
  # One X server per file, so no file sees another's windows.
  xvfb-run -a -s "-screen 0 1280x1024x24" node --test "$file" || status=1
done
exit $status
