#!/usr/bin/env bash
# Records the app's sound output on a private sound server with a null sink and
# measures how late each tone is heard (see timer_accuracy_sound.mjs).
# usage: bench/timer_accuracy_sound.sh path/to/corvane [runs] [quiet|loaded|both] [tones|voice]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:?usage: timer_accuracy_sound.sh path/to/corvane [runs]}")
runs=${2:-5}
runtime=$(mktemp -d)
cleanup() {
  [ -n "${pulse_pid:-}" ] && kill "$pulse_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$runtime
pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --disable-shm=yes \
  --load="module-null-sink sink_name=rec" \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$runtime/pulse-native" >"$runtime/pulse.log" 2>&1 &
pulse_pid=$!
export PULSE_SERVER=unix:$runtime/pulse-native
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink rec
xvfb-run -a -s "-screen 0 1280x1024x24" node "$here/timer_accuracy_sound.mjs" "$binary" "$runs" "$runtime" "${3:-both}" "${4:-tones}"
