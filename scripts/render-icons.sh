#!/usr/bin/env bash
# Renders the icon's PNGs, one folder per size as the hicolor theme lays
# them out: each size from gbtrox-SIZE.svg where the icon is drawn for that
# size on its pixel grid (16 and 32: a drawing scaled down that far blurs),
# the others from gbtrox.svg. Run it after editing an SVG and commit the
# PNGs with it: the window embeds them, so every build needs them and none
# needs an SVG renderer.
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
command -v rsvg-convert >/dev/null || { echo "render-icons: rsvg-convert is missing (Debian package librsvg2-bin)" >&2; exit 1; }
for side in 16 32 48 64 128 256; do
  source=gbtrox.svg
  [ -e "gbtrox-$side.svg" ] && source=gbtrox-$side.svg
  mkdir -p "${side}x${side}"
  rsvg-convert --width "$side" --height "$side" "$source" --output "${side}x${side}/gbtrox.png"
done
