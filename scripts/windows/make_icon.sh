#!/usr/bin/env bash
# Writes cmake/windows/talmora.ico (the program's and the installer's icon) from the one icon
# drawing data/de.talmora.app.svg: 16 to 48 pixels as bitmaps, which every Windows shows, and
# 256 pixels as PNG for large icon views. Run after changing the drawing; the .ico is kept in the
# checkout so that the Windows build needs neither tool.
# Needs rsvg-convert (librsvg2-bin) and icotool (icoutils).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
small=()
for size in 16 24 32 48 64; do
  rsvg-convert -w "$size" -h "$size" "$repo/data/de.talmora.app.svg" -o "$tmp/$size.png"
  small+=("$tmp/$size.png")
done
rsvg-convert -w 256 -h 256 "$repo/data/de.talmora.app.svg" -o "$tmp/256.png"
icotool -c -o "$repo/cmake/windows/talmora.ico" "${small[@]}" -r "$tmp/256.png"
icotool -l "$repo/cmake/windows/talmora.ico"
