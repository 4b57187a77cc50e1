#!/usr/bin/env bash
# Sets up, builds and runs every test suite: native units, page modules, end to end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
# CI sets CORVANE_WERROR=ON: there every compiler warning fails the build.
werror="-DCORVANE_WERROR=${CORVANE_WERROR:-OFF}"
scripts/build.sh -DCORVANE_TESTS=ON "$werror"
status=0
# Format and lint: the page's tools, then the native ones on build/'s compile commands.
scripts/check.sh || status=1
cd build
ctest --output-on-failure --timeout 1800 || status=1
cd ..
# Again under AddressSanitizer + UBSan (clang, build-sanitize/): the native
# units, each fuzz target for 30 s on its seed corpus, one end-to-end file.
tests/fuzz/sanitized.sh "$werror" || status=1
exit $status
