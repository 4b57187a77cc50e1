#!/usr/bin/env bash
# Builds the Debian package: a release build in build-package/, then CPack.
# usage: scripts/package.sh   → build-package/corvane_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# A package never serves a development page folder (CORVANE_PAGE_DIR).
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DCORVANE_DEV_PAGE_DIR=OFF
cmake --build build-package -j"$(nproc)"
(cd build-package && cpack -G DEB)
ls build-package/corvane_*.deb
