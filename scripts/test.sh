#!/usr/bin/env bash
# Sets up, builds and runs every test suite: native units, page modules, end to
# end, packaging, and the sanitizer pass (ASan + UBSan: fuzz targets, native
# units, one end-to-end file). Ends with a table of each suite's time.
# Format and lint are no tests: scripts/check.sh (CI runs both).
#
# CTest runs its tests side by side (CORVANE_TEST_JOBS at a time, default the
# number of cores and at least 2): the end-to-end files mostly wait on real
# time, and files that share something take turns (tests/e2e/locks.sh). The
# sanitizer pass runs beside CTest at a lower priority (nice), taking the cores
# the end-to-end files leave idle; its output follows CTest's.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CORVANE_TEST_JOBS:-$(nproc)}
[ "$jobs" -ge 2 ] || jobs=2
began=$SECONDS
times=$(mktemp)
sanitizer_times=$(mktemp)
trap 'rm -f "$times" "$sanitizer_times"' EXIT

source scripts/timed.sh

# The table: one row per suite, the native unit tests as one row.
table() {
  echo
  echo "Time per suite (s), wall clock; the sanitizer pass ran beside CTest"
  printf '%-44s %7s  %s\n' suite seconds result
  awk -F'|' '{ printf "%-44s %7d  %s\n", $1, $2, $3 }' "$times"
  printf '%-44s %7d\n' "whole test command" $((SECONDS - began))
  echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
}

timed "set-up" scripts/setup.sh --tests
# CI sets CORVANE_WERROR=ON: there every compiler warning fails the build.
werror="-DCORVANE_WERROR=${CORVANE_WERROR:-OFF}"
timed "build" scripts/build.sh -DCORVANE_TESTS=ON "$werror"

# The sanitizer pass in a process group of its own, ended with this script.
sanitizer_log=build/sanitized.log
set -m
(
  export CORVANE_TIMES=$sanitizer_times
  times=$sanitizer_times timed "sanitizer pass (all of it)" nice -n 10 tests/fuzz/sanitized.sh "$werror" \
    >"$sanitizer_log" 2>&1
) &
sanitizer=$!
set +m
trap 'kill -TERM -- -$sanitizer 2>/dev/null; exit 130' INT TERM

status=0
ctest_start=$SECONDS
(cd build && ctest -j"$jobs" --output-on-failure --timeout 3000) 2>&1 | tee build/ctest.log || status=1
ctest_seconds=$((SECONDS - ctest_start))
# Each CTest test's own time; the native unit tests summed into one row.
sed -nE 's/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: ([^ ]+) \.+ *(\*+)?([A-Za-z]+)[^0-9]* ([0-9.]+) sec.*/\1 \3 \4/p' build/ctest.log |
  awk -v wall="$ctest_seconds" -v jobs="$jobs" '
    $1 ~ /\./ { units++; unit_time += $3; if ($2 != "Passed" && $2 != "Skipped") unit_bad++; next }
    { printf "ctest: %s|%d|%s\n", $1, $3 + 0.5, ($2 == "Passed" ? "passed" : $2) }
    END {
      printf "ctest: native units (%d tests)|%d|%s\n", units, unit_time + 0.5, (unit_bad ? "FAILED" : "passed")
      printf "ctest (all of it, %s at a time)|%d|\n", jobs, wall
    }' >>"$times"

echo
echo "Waiting for the sanitizer pass (build-sanitize/), then its output:"
wait $sanitizer || status=1
cat "$sanitizer_log"
cat "$sanitizer_times" >>"$times"
table
exit $status
