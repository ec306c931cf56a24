#!/usr/bin/env bash
# Builds the listing fuzzer with clang and runs it for the given seconds
# (default 600), starting from the corpus in fuzz/corpus. New inputs it finds
# go to build/fuzz/corpus, not into the repository.
# Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh start fuzz
seconds=${1:-600}
cmake --preset fuzz
cmake --build build/fuzz -j"$(nproc)" --target listing_fuzzer
mkdir -p build/fuzz/corpus build/fuzz/findings
exec build/fuzz/fuzz/listing_fuzzer -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix=build/fuzz/findings/ build/fuzz/corpus fuzz/corpus
