#!/usr/bin/env bash
# Sets up, builds and runs every test suite: native units, page modules, end to end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
scripts/build.sh -DCORVANE_TESTS=ON
cd build
ctest --output-on-failure --timeout 1800
