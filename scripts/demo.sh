#!/usr/bin/env bash
# Builds the kit and runs the example program end to end.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QX_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"
"$build/bin/qxzip" README.md
