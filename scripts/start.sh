#!/usr/bin/env bash
# Installs what building and starting need, builds GB Trox and starts its
# window (which needs a graphical session; gbtrox-cli works without one).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh start
cmake --preset release
cmake --build build/release -j"$(nproc)"
if [ -x build/release/app/gbtrox ]; then
  exec build/release/app/gbtrox "$@"
fi
exec build/release/app/gbtrox-cli --help
