#!/usr/bin/env bash
# Builds GB Trox for speed and runs the benchmarks: the listing against cp
# and objdump, the trace, and every mode and the batch against the listing.
# Usage: bench/run.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh start bench
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DGBTROX_TESTS=OFF -DGBTROX_WINDOW=OFF
cmake --build build/bench -j"$(nproc)" --target gbtrox-cli make_rom measure make_traceable_rom trace_time
# rgbasm and rgblink for the timing of the RGBDS source: from PATH, or
# built from the archive as the tests build them.
if rgbds_dir=$(bash tests/rgbds_tools.sh); then
  PATH=$rgbds_dir:$PATH
else
  echo "bench: rgbasm and rgblink left out: ${rgbds_dir:-building RGBDS failed}" >&2
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/gbtrox-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 bench/listing_bench.py build/bench/app/gbtrox-cli build/bench/bench/make_rom \
  build/bench/bench/measure "$work" "${1:-11}"
python3 bench/trace_bench.py build/bench/app/gbtrox-cli build/bench/bench/make_rom \
  build/bench/bench/make_traceable_rom build/bench/bench/trace_time build/bench/bench/measure \
  "$work" "${1:-11}"
# Each of the modes' figures is a median of ratios of two runs, each as noisy
# as one run on a shared machine: more rounds than a single time needs.
python3 bench/modes_bench.py build/bench/app/gbtrox-cli build/bench/bench/make_rom \
  build/bench/bench/make_traceable_rom build/bench/bench/measure "$work" "${1:-15}"
