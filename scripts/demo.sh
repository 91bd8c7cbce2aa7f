#!/usr/bin/env bash
# Builds the kit's libraries, the test server and the example clients (C++,
# C and Java), and runs the example client session end to end: it starts the
# test server on 127.0.0.1, opens a session, creates, reads, changes and
# deletes an entry with an attachment, and stops the server again. (The tests
# and benchmarks are built by scripts/test.sh and on demand.)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QX_BUILD_DIR:-build}
targets=(qxplatform qxrpc70 qxutl70 qxapi70 qxxmlutil70 qxjni70 qxcmn70 qxapi_jar
  qxtestserver_program qxentry_demo qxentry_demo_c qxentry_demo_java qxzip)
# QX_WARNINGS_AS_ERRORS=ON (as in CI) makes a warning in the kit's code fail
# the build.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DQX_SCRIPT_TARGETS=$(IFS=';'; echo "${targets[*]}")" \
  "-DQX_WARNINGS_AS_ERRORS=${QX_WARNINGS_AS_ERRORS:-OFF}"
cmake --build "$build" -j"$(nproc)" --target qx_script_targets
"$build/bin/qxentry_demo"
