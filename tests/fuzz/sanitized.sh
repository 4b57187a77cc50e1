#!/usr/bin/env bash
# The sanitizer pass of the test command: builds build-sanitize/ with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, then runs there
#   - every fuzz target for 30 s on its seed corpus (two at a time),
#   - the native unit suite,
#   - one end-to-end file against the instrumented executable.
# With CORVANE_TIMES naming a file, appends a line "name|seconds|passed or FAILED"
# per step to it (scripts/test.sh prints them in its table).
# usage: tests/fuzz/sanitized.sh [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/../.."
export CC=clang-19 CXX=clang++-19
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-19/bin/llvm-symbolizer}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
times=${CORVANE_TIMES:-/dev/null}
source scripts/timed.sh
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
build() {
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TESTS=ON \
    -DCORVANE_SANITIZE=ON -DCORVANE_FUZZ=ON "${launcher[@]}" "$@" >/dev/null
  cmake --build build-sanitize -j"$(nproc)" --target corvane corvane_tests fuzz_targets
}
timed "sanitizer: build" build "$@"
cd build-sanitize
status=0
timed "sanitizer: fuzz targets, 30 s each" ctest --output-on-failure -L fuzz -j"$(nproc)" || status=1
# The native unit suite in one process (the same tests ctest lists one by one),
# then its keyring tests on a private Secret Service and the end-to-end file.
timed "sanitizer: native units" timeout 900 tests/corvane_tests --gtest_brief=1 || status=1
timed "sanitizer: keyring, e2e host" ctest --output-on-failure -R '^(native_keyring|e2e_sanitized)$' || status=1
exit $status
