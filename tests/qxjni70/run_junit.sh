#!/bin/sh
# Runs the JUnit suite of the Java bridge under -Xcheck:jni against a
# loopback test server that it starts and stops. The server answers as its
# version the text a test writes into "$QX_TEST_WORK/server-version".
#   run_junit.sh <java> <classpath> <library dir> <test server> <work dir> <asan runtime or "-">
#                [-Dname=value...] <test classes...>
set -u
java=$1 classpath=$2 libdir=$3 server=$4 work=$5 asan=$6
shift 6
props=""
while [ $# -gt 0 ] && [ "${1#-D}" != "$1" ]; do props="$props $1"; shift; done
rm -rf "$work" && mkdir -p "$work/registry" || exit 1

"$server" --version-file "$work/server-version" > "$work/server.out" 2>&1 &
server_pid=$!
stop_server() { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; }
trap stop_server EXIT
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/server.out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the test server did not start"; cat "$work/server.out"; exit 1; }

for v in QXAPILOGGING QXRPC QXAPITIMEOUTS QXPROTOCOL QXRPC_RESPONSE_SIZE; do unset "$v"; done
export QXTCPPORT="$port" QXREGISTRYDIR="$work/registry" LANG=C.UTF-8 TZ=UTC
export QX_TEST_WORK="$work" QX_TEST_JAVA="$java" QX_TEST_LIBDIR="$libdir"
if [ "$asan" != "-" ]; then
  # The VM uses SEGV itself, and LSan aborts inside it.
  export LD_PRELOAD="$asan" ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0
fi
# shellcheck disable=SC2086
"$java" -Xcheck:jni -Xmx256m -XX:ErrorFile="$work/hs_err_%p.log" -Djava.library.path="$libdir" $props -cp "$classpath" org.junit.runner.JUnitCore "$@" \
  > "$work/junit.out" 2>&1
status=$?
cat "$work/junit.out"
if grep -q -e "WARNING in native method" -e "FATAL ERROR in native method" "$work/junit.out" "$work"/child-*.out 2>/dev/null; then
  echo "the JNI checks reported a fault"
  exit 1
fi
exit $status
