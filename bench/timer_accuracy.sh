#!/usr/bin/env bash
# Runs a timer benchmark against a built executable under a private X server.
# usage: bench/timer_accuracy.sh [path/to/corvane] [finish|play|sound] [args...]
#   finish  how late entries finish, window shown and hidden (default)
#   play    Play's response time on a fresh start; CPU idle, running and paused
#   sound   the tones' lateness, recorded from a private sound server's output
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/corvane}")
what=${2:-finish}
shift $(( $# > 2 ? 2 : $# ))
[ -d "$here/../tests/e2e/node_modules/selenium-webdriver" ] || (cd "$here/../tests/e2e" && npm ci --no-audit --no-fund)
case "$what" in
  finish) script=timer_accuracy.mjs ;;
  play) script=timer_accuracy_play.mjs ;;
  sound) exec "$here/timer_accuracy_sound.sh" "$binary" "$@" ;;
  *) echo "unknown benchmark: $what" >&2; exit 2 ;;
esac
exec xvfb-run -a -s "-screen 0 1280x1024x24" node "$here/$script" "$binary" "$@"
