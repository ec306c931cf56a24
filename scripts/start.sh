#!/usr/bin/env bash
# Installs what is missing, builds GB Trox and starts its window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build build/release -j"$(nproc)"
if [ -x build/release/app/gbtrox ]; then
  exec build/release/app/gbtrox "$@"
fi
exec build/release/app/gbtrox-cli --help
