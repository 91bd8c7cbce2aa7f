#!/usr/bin/env bash
# Builds the tests of sessions on several threads (concurrent sessions,
# threads racing the end of a session, and threads making the first call of
# the XML library at once), of threads writing documents of the older
# versions of the definition format at once, of threads switching the
# time zone, and of threads reading the registry store while one writes it,
# with ThreadSanitizer, and runs them alone (the rest of the suite runs
# under ASan and UBSan).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QX_TSAN_BUILD_DIR:-build-tsan}
targets=(session_concurrent_sessions_test session_session_race_test
  session_xml_binding_test qxcmn70_ostimezone_threads_test qxxmlutil70_version_threads_test
  platform_registry_test)
# One umbrella target for the tests: one parallel make builds them all.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=thread -DQX_BUILD_BENCH=OFF \
  "-DQX_SCRIPT_TARGETS=$(IFS=';'; echo "${targets[*]}")"
cmake --build "$build" -j"$(nproc)" --target qx_script_targets
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp" \
  ctest --test-dir "$build" -R '^(session_(concurrent_sessions|session_race|xml_binding)|qxcmn70_ostimezone_threads|qxxmlutil70_version_threads|platform_registry)_test$' --output-on-failure
