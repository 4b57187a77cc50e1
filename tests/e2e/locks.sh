#!/usr/bin/env bash
# What an end-to-end file shares with other tests, one name a line; files that
# share a name never run at the same time (CTest's RESOURCE_LOCK, and run.sh).
#   port-8888  the app's sign-in listens on 127.0.0.1:8888, a fixed port (the
#              native sign-in tests take it too, under the same lock file):
#              any file that signs in, names the port or starts a fake
#              accounts service
#   machine    the file fills the cores by itself and runs alone (CTest's
#              RUN_SERIAL; in run.sh it holds the lock the others share):
#              crash.test.mjs, three applications at once killed 200 times.
#              Beside it, a file waiting on real time was seen to miss a
#              desktop notification on two busy cores.
# A file can also name what it shares in a line "// e2e-locks: name ...".
# Everything else the files use is their own: temporary HOME and XDG folders,
# loopback servers on free ports, an X server each, private session buses.
# usage: tests/e2e/locks.sh file.test.mjs
set -euo pipefail
file=${1:?usage: locks.sh file.test.mjs}
{
  grep -qE '8888|login_spotify|startAccounts|startFakeAccounts' "$file" && echo port-8888
  [ "$(basename "$file")" = crash.test.mjs ] && echo machine
  sed -n 's|^// e2e-locks: ||p' "$file" | tr ' ' '\n'
} | sed '/^$/d' | sort -u
