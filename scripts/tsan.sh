#!/usr/bin/env bash
# Builds the test of sessions on several threads with ThreadSanitizer and
# runs it alone (the rest of the suite runs under ASan and UBSan).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QX_TSAN_BUILD_DIR:-build-tsan}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=thread -DQX_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc)" --target session_concurrent_sessions_test
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp" \
  ctest --test-dir "$build" -R '^session_concurrent_sessions_test$' --output-on-failure
