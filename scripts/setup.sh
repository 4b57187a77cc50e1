#!/usr/bin/env bash
# Installs what building (and, with --tests, testing) Corvane needs on Debian 12:
# Debian packages first, then the page's and the end-to-end tests' npm packages.
# Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

want_tests=no
[ "${1:-}" = "--tests" ] && want_tests=yes

packages=(build-essential cmake pkg-config ca-certificates
  libwebkit2gtk-4.1-dev libgtk-3-dev libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libbrotli-dev libsecret-1-dev
  gettext  # msgfmt compiles the translation catalogues (po/) into the page build
  libespeak-ng-dev espeak-ng-data)  # the spoken coach: eSpeak NG and its voices (es, es-419)
test_packages=(libgtest-dev libgmock-dev webkit2gtk-driver xvfb xauth openssl xdotool imagemagick fonts-dejavu-core dbus-daemon gnome-keyring curl
  clang-19 libclang-rt-19-dev llvm-19)  # clang, libFuzzer and the sanitizers' runtimes and symbolizer
# Desktop session stand-ins (private bus, window manager, settings portal), package checks, benchmark tools.
test_packages+=(openbox x11-utils x11-apps python3-gi gir1.2-glib-2.0 desktop-file-utils appstream lintian dpkg-dev)
# The accessibility test reads the window's tree as a screen reader does, on a private accessibility bus.
test_packages+=(at-spi2-core python3-pyatspi)
# The desktop matrix: Debian's portal service with no back end (what a plain window
# manager's session bus starts on demand) and a headless Wayland compositor.
test_packages+=(xdg-desktop-portal weston)
# A desktop's portal back end (GNOME's and Xfce's have it): installed so that the
# suite proves what a machine has installed changes no result (every test's bus
# is private and starts on demand only what the test offers).
test_packages+=(xdg-desktop-portal-gtk)
# The timer benchmarks record the sound output of a private sound server.
test_packages+=(pulseaudio pulseaudio-utils gstreamer1.0-pulseaudio)
# The package check asks the shared MIME database what a routine file is, as a desktop does.
test_packages+=(shared-mime-info xdg-utils)
test_packages+=(playerctl)  # a real media client: the media player's end-to-end test drives the routine with it
test_packages+=(mpv mpv-mpris sox)  # a real MPRIS player, and a tone for it, for the music players test
# Native format and static analysis, pinned to one LLVM release so results don't drift.
test_packages+=(clang-format-19 clang-tidy-19)
[ "$want_tests" = yes ] && packages+=("${test_packages[@]}")
# Node and npm: Debian's, unless the machine already has both.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

npm_install() {
  # Reinstall only when the lock file changed since the last install.
  local dir=$1
  if [ ! -f "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}
npm_install page
if [ "$want_tests" = yes ]; then
  npm_install tests/e2e
  npm_install .  # format and lint tools (Prettier, ESLint)
fi
exit 0
