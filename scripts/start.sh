#!/usr/bin/env bash
# Installs what building and starting need, builds GB Trox and starts its
# window (which needs a graphical session; gbtrox-cli works without one).
# The build runs in the repository; the window starts in the folder this
# script was run from, so that the ROM and listing names given are the
# user's.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
(
  cd "$repo"
  bash scripts/install-deps.sh start
  cmake --preset release
  cmake --build build/release -j"$(nproc)"
)
if [ -x "$repo/build/release/app/gbtrox" ]; then
  exec "$repo/build/release/app/gbtrox" "$@"
fi
exec "$repo/build/release/app/gbtrox-cli" --help
