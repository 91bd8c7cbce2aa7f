#!/usr/bin/env bash
# Builds the kit's libraries, the test server and the example client, and
# runs the example client session end to end: it starts the test server on
# 127.0.0.1, opens a session, creates, reads, changes and deletes an entry
# with an attachment, and stops the server again. (The tests and benchmarks
# are built by scripts/test.sh and on demand.)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QX_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)" --target \
  qxplatform qxrpc70 qxutl70 qxapi70 qxxmlutil70 qxjni70 qxcmn70 qxtestserver_program qxentry_demo
"$build/bin/qxentry_demo"
