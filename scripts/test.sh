#!/usr/bin/env bash
# Installs what is missing, checks every shell file with shellcheck, then
# builds GB Trox with warnings as errors and runs every test: once as built for use, once under AddressSanitizer and
# UndefinedBehaviorSanitizer; the tests of threads and signals (the
# output's writer, batches, stops, a source's label pass in parts) under
# ThreadSanitizer; and last the window on a real X display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh start test
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== shellcheck"
bash scripts/lint-shell.sh

echo "== tests"
cmake --preset test
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan
cmake --build build/asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j"$jobs"

echo "== the writer, parts made on helpers, batches, signals, the label pass and split sources under ThreadSanitizer"
cmake --preset tsan
cmake --build build/tsan -j"$jobs" --target gbtrox-cli engine_tests make_source_roms
TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir build/tsan --output-on-failure -j"$jobs" \
  -R '^(OutputWriter|PartsInOrderTest|FailureRunTest|RunFilesTest|LinearStarts)[.]|^cli$|^source_roundtrip$|^split$'

echo "== the window on an X display"
unset QT_QPA_PLATFORM
# Status 77: it could not run here, and said why.
bash tests/window_xvfb.sh build/test/app/gbtrox build/test/app/gbtrox-cli || [ $? -eq 77 ]
