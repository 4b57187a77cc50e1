#!/usr/bin/env bash
# Draws every icon file from the one drawing, icons/icon.svg, as optimised PNGs:
#   icons/32x32.png 128x128.png 128x128@2x.png   the executable's and package's icons
#   icons/icon.ico icon.icns                       the same icon for other desktops
#   icons/hicolor/NxN.png                          the installed theme sizes
#   page/public/Corvane-icono.png                  the page's 1024 × 1024 icon (also the window icon)
# Needs librsvg2-bin, optipng, icoutils and icnsutils (Debian). Run it after changing icon.svg
# and commit the results: the build itself needs none of these tools.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in rsvg-convert optipng icotool png2icns; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt install librsvg2-bin optipng icoutils icnsutils)" >&2; exit 1; }
done

svg=icons/icon.svg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One PNG per size, drawn from the vector (not scaled from a bitmap), then made
# as small as it can be losslessly (metadata dropped, best filter and deflate found).
draw() {
  local size=$1 out=$2
  rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio --format png "$svg" -o "$work/raw.png"
  optipng -quiet -o7 -strip all -out "$out" -clobber "$work/raw.png"
}

for size in 16 24 32 48 64 128 256 512 1024; do
  draw "$size" "$work/$size.png"
done

install -m 0644 "$work/32.png" icons/32x32.png
install -m 0644 "$work/128.png" icons/128x128.png
install -m 0644 "$work/256.png" icons/128x128@2x.png
install -m 0644 "$work/1024.png" page/public/Corvane-icono.png

mkdir -p icons/hicolor
for size in 16 24 32 48 64 128 256 512; do
  install -m 0644 "$work/$size.png" "icons/hicolor/${size}x${size}.png"
done

icotool --create --output=icons/icon.ico \
  "$work/16.png" "$work/24.png" "$work/32.png" "$work/48.png" "$work/64.png" --raw="$work/256.png"
png2icns icons/icon.icns "$work/16.png" "$work/32.png" "$work/48.png" "$work/128.png" "$work/256.png" >/dev/null

ls -l icons/*.png icons/icon.ico icons/icon.icns icons/hicolor/*.png page/public/Corvane-icono.png
