#!/usr/bin/env bash
# Installs what is missing, builds GB Trox and starts its window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DGBTROX_TESTS=OFF -DGBTROX_BENCH=OFF
cmake --build build/release -j"$(nproc)"
if [ -x build/release/app/gbtrox ]; then
  exec build/release/app/gbtrox "$@"
fi
exec build/release/app/gbtrox-cli --help
