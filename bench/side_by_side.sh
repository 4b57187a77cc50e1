#!/usr/bin/env bash
# Corvane beside a bare GTK 3 + WebKitGTK window showing the same built page: start-up
# read from the screen's pixels, memory of the whole process tree, bridge round trips,
# sizes. Builds what it needs, runs under its own X server, prints one table.
# usage: bench/side_by_side.sh [build folder] [runs]     (after scripts/test.sh has set things up)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
runs=${2:-5}

cmake --build "$build" --target corvane -j2 >/dev/null
mkdir -p "$build/bench"
cc -O2 -Wall "$root/bench/side_by_side_bare.c" $(pkg-config --cflags --libs webkit2gtk-4.1) -o "$build/bench/side_by_side_bare"
cc -O2 -Wall "$root/bench/pixel_watch.c" -lX11 -lXext -o "$build/bench/pixel_watch"

xvfb-run -a -s "-screen 0 1280x1024x24" \
  node "$root/bench/side_by_side.mjs" "$build/corvane" "$build/bench/side_by_side_bare" \
  "$build/bench/pixel_watch" "$build/dist" "$runs"

# Memory over a compressed working day (bench/long_run.mjs); BENCH_LONG_MINUTES=0 skips it.
long=${BENCH_LONG_MINUTES:-20}
if [ "$long" -gt 0 ]; then
  echo
  echo "memory over a compressed day ($long minutes):"
  xvfb-run -a -s "-screen 0 1280x1024x24" node "$root/bench/long_run.mjs" "$build/corvane" "$long"
fi
