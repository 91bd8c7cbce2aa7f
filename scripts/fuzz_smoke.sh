#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs the fuzz-smoke tests: every
# target over its corpus, then QX_FUZZ_SMOKE_SECONDS (default 10) of fuzzing
# each. Skipped, with a message, where clang is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "fuzz-smoke skipped: clang is not installed"
  exit 0
fi
build=${QX_FUZZ_BUILD_DIR:-build-fuzz}
jobs=$(nproc)
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_FUZZ=ON \
  -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF -DQX_FUZZ_SMOKE_SECONDS="${QX_FUZZ_SMOKE_SECONDS:-10}"
cmake --build "$build" -j"$jobs" --target qx_fuzz_targets
ctest --test-dir "$build" -L fuzz-smoke -j"$jobs" --output-on-failure
