#!/usr/bin/env bash
# Runs one fuzz target on a scratch copy of its seed corpus.
# usage: run_target.sh BINARY WORK_DIR SEED_DIR [libFuzzer options...]
# New inputs go to WORK_DIR/corpus, crashing inputs to WORK_DIR/findings; the
# seed folder is only read.
set -euo pipefail
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-19/bin/llvm-symbolizer}
binary=$1 work=$2 seeds=$3
shift 3
rm -rf "$work"
mkdir -p "$work/corpus" "$work/findings"
exec "$binary" -artifact_prefix="$work/findings/" "$@" "$work/corpus" "$seeds"
