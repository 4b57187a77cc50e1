#!/usr/bin/env bash
# Runs a command with a private session bus and an unlocked keyring daemon on
# it, so the Secret Service tests meet a real one without touching the user's.
# usage: with_keyring.sh command [args...]
set -euo pipefail
if [ -z "${CORVANE_KEYRING_INNER:-}" ]; then
  exec env CORVANE_KEYRING_INNER=1 dbus-run-session -- "$0" "$@"
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_DATA_HOME=$scratch/data XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The login keyring is made and unlocked with a throwaway password.
printf 'corvane-test' | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
CORVANE_TEST_KEYRING=1 "$@"
