#!/usr/bin/env bash
# The project's habits, checked: Prettier formatting and ESLint on the page,
# the tests and the benchmarks; no two folders of src/ including each other
# (scripts/check_floors.sh); clang-format and clang-tidy on the native code
# (scripts/check_native.sh, which reads build/compile_commands.json).
# usage: scripts/check.sh            check everything (non-zero on any finding)
#        scripts/check.sh --fix      format everything and apply ESLint's fixes first
set -uo pipefail
cd "$(dirname "$0")/.."
bin=node_modules/.bin
status=0

if [ "${1:-}" = "--fix" ]; then
  "$bin/prettier" --write --log-level=warn . || status=1
  "$bin/eslint" --fix . || status=1
  [ -x scripts/check_native.sh ] && { scripts/check_native.sh --fix || status=1; }
  exit $status
fi

echo "== Prettier"
"$bin/prettier" --check --log-level=warn . || status=1
echo "== ESLint"
"$bin/eslint" --max-warnings=0 . || status=1
echo "== the native side's floors"
scripts/check_floors.sh || status=1
if [ -x scripts/check_native.sh ]; then
  echo "== clang-format, clang-tidy"
  scripts/check_native.sh || status=1
fi
[ $status -eq 0 ] && echo "All checks clean."
exit $status
