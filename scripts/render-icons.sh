#!/usr/bin/env bash
# Renders packaging/icons/gbtrox.svg into the PNGs beside it, one folder per
# size as the hicolor theme lays them out. Run it after editing the SVG and
# commit the PNGs with it: the window embeds them, so every build needs them
# and none needs an SVG renderer.
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
command -v rsvg-convert >/dev/null || { echo "render-icons: rsvg-convert is missing (Debian package librsvg2-bin)" >&2; exit 1; }
for side in 16 32 48 64 128 256; do
  mkdir -p "${side}x${side}"
  rsvg-convert --width "$side" --height "$side" gbtrox.svg --output "${side}x${side}/gbtrox.png"
done
