#!/usr/bin/env bash
# Builds a fuzzer with clang and runs it for the given seconds (default 600),
# starting from its corpus: the listing fuzzer from fuzz/corpus, the other
# outputs' (trace, names, sources) from fuzz/outputs_corpus, the .sym
# fuzzer from fuzz/sym_corpus. New inputs it finds go to build/fuzz/, not
# into the repository.
# Usage: scripts/fuzz.sh [SECONDS] [listing|outputs|sym]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
which=${2:-listing}
case "$which" in
  listing) corpus=fuzz/corpus ;;
  outputs) corpus=fuzz/outputs_corpus ;;
  sym) corpus=fuzz/sym_corpus ;;
  *) echo "fuzz.sh: no fuzzer '$which' (listing, outputs, sym)" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh start fuzz
cmake --preset fuzz
cmake --build build/fuzz -j"$(nproc)" --target "${which}_fuzzer"
mkdir -p "build/fuzz/${which}_corpus" build/fuzz/findings
exec "build/fuzz/fuzz/${which}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix=build/fuzz/findings/ "build/fuzz/${which}_corpus" "$corpus"
