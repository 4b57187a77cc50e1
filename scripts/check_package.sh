#!/usr/bin/env bash
# Checks what an installation delivers: the desktop entry and the AppStream metadata
# validate, and the Debian package built from the given build folder has the files
# where they belong and passes lintian (apart from the notes README explains).
# usage: scripts/check_package.sh [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")

# The files the build made from packaging/*.in with the translations of po/.
desktop="$build/packaging/com.corvane.app.desktop"
metainfo="$build/packaging/com.corvane.app.metainfo.xml"
desktop-file-validate "$desktop"
appstreamcli validate --no-net --pedantic "$metainfo"
# Each is Spanish by default and English where English is asked for.
for key in 'GenericName=Temporizador de intervalos' 'GenericName[en]=Interval timer' 'Comment[en]='; do
  grep -qF "$key" "$desktop" || { echo "the desktop entry lacks $key" >&2; exit 1; }
done
grep -qF '<summary xml:lang="en">Interval timer for training and pomodoro study</summary>' "$metainfo" ||
  { echo "the metadata has no English summary" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/corvane_*.deb)

listing=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for path in ./usr/bin/corvane ./usr/share/applications/com.corvane.app.desktop \
    ./usr/share/metainfo/com.corvane.app.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/com.corvane.app.svg \
    ./usr/share/mime/packages/com.corvane.app.xml \
    ./usr/share/icons/hicolor/scalable/mimetypes/application-x-corvane-routine.svg \
    ./usr/share/icons/hicolor/48x48/apps/com.corvane.app.png \
    ./usr/share/icons/hicolor/256x256/apps/com.corvane.app.png \
    ./usr/share/man/man1/corvane.1.gz ./usr/share/doc/corvane/copyright ./usr/share/doc/corvane/changelog.gz; do
  grep -qxF "$path" <<<"$listing" || { echo "the package lacks $path" >&2; exit 1; }
done
for library in libwebkit2gtk-4.1-0 libgtk-3-0 libcurl4 libssl3 libbrotli1; do
  dpkg-deb --field "$deb" Depends | grep -q "$library" || { echo "the package does not depend on $library" >&2; exit 1; }
done

# The packaged executable serves only its embedded page, whatever build folder the
# package came from: CORVANE_PAGE_DIR is ignored with a notice (it then stops for want
# of a display, which is why it is started without one).
unpacked="$out/unpacked"
dpkg-deb --extract "$deb" "$unpacked"
said=$(env -u DISPLAY -u WAYLAND_DISPLAY CORVANE_PAGE_DIR="$out/no-such-folder" \
  timeout 20 "$unpacked/usr/bin/corvane" 2>&1 || true)
grep -q "CORVANE_PAGE_DIR is ignored" <<<"$said" && ! grep -q "cannot be served" <<<"$said" ||
  { echo "the packaged corvane does not ignore CORVANE_PAGE_DIR; it said: $said" >&2; exit 1; }

# A routine file is recognised as the package's type once the package's files are
# in the MIME database, by its name and by its content alone, and opens with
# Corvane: what a desktop asks (xdg-mime) on the package's prefix only.
share="$unpacked/usr/share"
XDG_DATA_DIRS="$share" update-mime-database "$share/mime"
update-desktop-database "$share/applications"
printf '{\n  "format": "corvane-routine",\n  "version": 1\n}\n' >"$out/Piernas.corvane"
cp "$out/Piernas.corvane" "$out/no-extension"
in_prefix() {
  env -u XDG_CURRENT_DESKTOP XDG_DATA_DIRS="$share" XDG_DATA_HOME="$out/home" \
    XDG_CONFIG_HOME="$out/config" XDG_CONFIG_DIRS="$out/config-dirs" "$@"
}
for file in Piernas.corvane no-extension; do
  type=$(in_prefix xdg-mime query filetype "$out/$file")
  [ "$type" = application/x-corvane-routine ] || { echo "$file is taken for $type" >&2; exit 1; }
done
opener=$(in_prefix xdg-mime query default application/x-corvane-routine)
[ "$opener" = com.corvane.app.desktop ] || { echo "a routine file opens with '$opener'" >&2; exit 1; }

# Info-level notes are allowed (README, "Install and packages"); warnings and errors are not.
lintian --allow-root --fail-on error,warning "$deb"
echo "package $(basename "$deb"): files, dependencies, routine file type and lintian all right"
