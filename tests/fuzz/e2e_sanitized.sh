#!/usr/bin/env bash
# One end-to-end file against the AddressSanitizer/UBSan build of corvane.
# The sanitizers write their reports to files, because the app's standard
# error goes to WebKitWebDriver, not to this script; any report fails the run,
# also one written while the app exits after its test passed.
# usage: tests/fuzz/e2e_sanitized.sh path/to/instrumented/corvane [file.test.mjs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:?usage: e2e_sanitized.sh path/to/corvane [file.test.mjs]}")
file=${2:-host.test.mjs}
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
# The leak check stays on; lsan_gui.supp names the toolkit libraries whose
# exit-time leftovers it would otherwise report on every run (see there why).
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$here/lsan_gui.supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-19/bin/llvm-symbolizer}
status=0
"$here/../e2e/run.sh" "$binary" "$file" || status=1
if compgen -G "$reports/*" >/dev/null; then
  echo "Sanitizer reports from corvane:" >&2
  cat "$reports"/* >&2
  status=1
fi
exit $status
