#!/usr/bin/env bash
# Runs end-to-end test files against the built executable, each under a private
# X server of its own, and says how long each took.
# usage: tests/e2e/run.sh [-j N] path/to/corvane [file.test.mjs ...]   (all files when none is named)
#   -j N  runs N files at a time (default 1, or CORVANE_E2E_JOBS); files that
#         share something (locks.sh says what) still wait for each other.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
jobs=${CORVANE_E2E_JOBS:-1}
if [ "${1:-}" = "-j" ]; then
  jobs=${2:?-j needs a number}
  shift 2
fi
export CORVANE_BINARY=$(realpath "${1:?usage: run.sh [-j N] path/to/corvane [file.test.mjs ...]}")
shift
cd "$here"
# Several runs may start at once on a fresh clone: one installs, the others wait.
flock --close /tmp/corvane-e2e-npm.lock sh -c '[ -d node_modules/selenium-webdriver ] || npm ci --no-audit --no-fund'
[ $# -gt 0 ] || set -- *.test.mjs

# One file, holding the lock of each thing it shares (the same lock files the
# native sign-in tests take, so a run of those elsewhere waits too). Every file
# shares the "machine" lock, but the one that needs the machine to itself.
run_one() {
  local file=$1 start=$SECONDS status=0 machine=--shared
  local command=(xvfb-run -a -s "-screen 0 1280x1024x24" node --test "$file")
  for lock in $("$here/locks.sh" "$file"); do
    if [ "$lock" = machine ]; then
      machine=--exclusive
    else
      command=(flock --close "/tmp/corvane-tests-$lock.lock" "${command[@]}")
    fi
  done
  # --close: only flock holds a lock, never what the file leaves running.
  command=(flock --close "$machine" /tmp/corvane-tests-machine.lock "${command[@]}")
  "${command[@]}" || status=$?
  echo "== $file: $([ $status -eq 0 ] && echo passed || echo FAILED) in $((SECONDS - start)) s"
  return $status
}

status=0
if [ "$jobs" -le 1 ] || [ $# -le 1 ]; then
  for file in "$@"; do run_one "$file" || status=1; done
  exit $status
fi

# In parallel: each file's output is kept aside and shown whole when it ends.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
for file in "$@"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  (
    rc=0
    run_one "$file" >"$logs/$file.log" 2>&1 || rc=$?
    flock "$logs" cat "$logs/$file.log"
    echo $rc >"$logs/$file.rc"
  ) &
done
wait
for file in "$@"; do
  [ "$(cat "$logs/$file.rc" 2>/dev/null)" = 0 ] || status=1
done
exit $status
