#!/usr/bin/env bash
# Runs a command with a private session bus and a Secret Service on it, so the
# keyring tests meet a real one without touching the user's: an unlocked
# keyring daemon, or with CORVANE_KEYRING_STAND_IN=refuse|silent a stand-in
# that refuses every call or never answers (tests/e2e/lib/stand_in_secrets.py).
# usage: [CORVANE_KEYRING_STAND_IN=refuse|silent] with_keyring.sh command [args...]
# The bus is the end-to-end tests' private one: nothing installed on the machine
# can be started on demand on it, so the keyring met is only the one started here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${CORVANE_KEYRING_INNER:-}" ]; then
  exec env CORVANE_KEYRING_INNER=1 dbus-run-session --config-file="$here/../e2e/lib/private_bus.conf" -- "$0" "$@"
fi
scratch=$(mktemp -d)
stand_in_pid=
cleanup() {
  [ -n "$stand_in_pid" ] && kill "$stand_in_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
export HOME=$scratch/home XDG_DATA_HOME=$scratch/data XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
mode=${CORVANE_KEYRING_STAND_IN:-}
if [ -z "$mode" ]; then
  # The login keyring is made and unlocked with a throwaway password.
  printf 'corvane-test' | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
  CORVANE_TEST_KEYRING=1 "$@"
  exit
fi
mkfifo "$scratch/ready"
/usr/bin/python3 "$here/../e2e/lib/stand_in_secrets.py" --mode "$mode" >"$scratch/ready" &
stand_in_pid=$!
read -r -t 20 line <"$scratch/ready"
[ "$line" = ready ] || { echo "the stand-in keyring did not start" >&2; exit 1; }
CORVANE_TEST_STAND_IN=$mode "$@"
