#!/usr/bin/env bash
# Builds the kit and runs the example client session end to end: it starts
# the test server on 127.0.0.1, opens a session, creates, reads, changes and
# deletes an entry with an attachment, and stops the server again.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QX_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"
"$build/bin/qxentry_demo"
