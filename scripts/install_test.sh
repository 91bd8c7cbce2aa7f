#!/usr/bin/env bash
# Tests the installed kit the way a user's program meets it. Installs the
# plain build (of scripts/demo.sh) into a temporary prefix, checks what is
# installed and that nothing there points back into the build or source tree,
# starts the loopback test server, and then runs the commands of the README's
# section "Using the kit from your program" word for word (its sh blocks, in
# order, with the prefix, the server's port and a password file set): a C
# program built with pkg-config, a C++ program built with find_package(qxkit)
# and the Java example, each against that prefix only and against the
# server.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QX_BUILD_DIR:-build}
source_dir=$PWD
work=$(mktemp -d "${TMPDIR:-/tmp}/qxkit-install.XXXXXX")
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work" qxentry_demo_c build-app app-classes
}
trap cleanup EXIT
fail() { echo "install test: $*" >&2; exit 1; }

# The README's commands, and the CMake project it shows.
section=$(awk '/^## Using the kit from your program$/ {on = 1; next} /^## / {on = 0} on' README.md)
commands=$(printf '%s\n' "$section" | awk '/^```sh$/ {on = 1; next} /^```$/ {on = 0} on')
project=$(printf '%s\n' "$section" | awk '/^```cmake$/ {on = 1; next} /^```$/ {on = 0} on')
[ -n "$commands" ] || fail "README.md has no commands under \"Using the kit from your program\""
diff <(printf '%s\n' "$project") examples/installed/CMakeLists.txt ||
  fail "the README's CMake project differs from examples/installed/CMakeLists.txt"

prefix=$work/prefix
# The install command is the README's first.
first=$(printf '%s\n' "$commands" | head -n 1)
[ "$first" = 'cmake --install build --prefix "$prefix"' ] || fail "the README's first command is not the install"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"

# What is installed, and what is not.
for f in lib/libqxplatform.so lib/libqxrpc70.so lib/libqxutl70.so lib/libqxapi70.so lib/libqxxmlutil70.so \
  lib/libqxjni70.so lib/libqxcmn70.so lib/qxcatalog_eng.cat lib/ResDLLs/0009/qxcmnres.cat \
  include/qx/api/session.h include/qx/platform/qxwin/qxwin.h share/java/qxapi.jar \
  lib/pkgconfig/qxapi70.pc lib/pkgconfig/qxutl70.pc lib/pkgconfig/qxxmlutil70.pc lib/pkgconfig/qxjni70.pc \
  lib/pkgconfig/qxcmn70.pc lib/cmake/qxkit/qxkitConfig.cmake lib/cmake/qxkit/qxkitConfigVersion.cmake; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
extra=$(find "$prefix" \( -name '*test*' -o -name '*bench*' -o -name '*fuzz*' -o -name 'qxentry_demo*' \) -print)
[ -z "$extra" ] || fail "installed but not for users: $extra"
[ ! -e "$prefix/bin" ] || fail "programs are installed: $(ls "$prefix/bin")"
for lib in "$prefix"/lib/*.so; do
  path=$(readelf -d "$lib" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]$/\2/p')
  [ "$path" = '$ORIGIN' ] || fail "$lib has the run path '$path', not \$ORIGIN"
  readelf -d "$lib" | grep -q "(SONAME).*\[$(basename "$lib")\]" || fail "$lib lacks its SONAME"
done
# Text files (package files, headers) name no directory of the build.
stale=$(grep -rlF -e "$source_dir" -e "$(cd "$build" && pwd)" "$prefix" --exclude='*.so' --exclude='*.jar' || true)
[ -z "$stale" ] || fail "installed files point into the build: $stale"

# The loopback test server, started on its own; the programs reach it on its
# port with a password file (the test server checks no credentials).
exec 3< <(exec "$build/bin/qxtestserver" 2>&1)
server_pid=$!
read -r -t 10 line <&3 || fail "the test server did not start"
[[ $line =~ ^listening\ on\ 127\.0\.0\.1:([0-9]+)$ ]] || fail "the test server said: $line"
port=${BASH_REMATCH[1]}
password_file=$work/password
install -m 600 /dev/null "$password_file"

# The README's commands, in a clean environment: none of the kit's settings
# of the caller, a registry store of the test's own, no library path.
mkdir "$work/registry"
env -u LD_LIBRARY_PATH -u PKG_CONFIG_PATH -u CMAKE_PREFIX_PATH -u QXTCPPORT -u QXRPC -u QXPROTOCOL \
  -u QXAPILOGGING -u QXAPITIMEOUTS -u QXRPC_RESPONSE_SIZE -u QXCATALOGPATH \
  QXREGISTRYDIR="$work/registry" prefix="$prefix" port="$port" password_file="$password_file" \
  bash -euo pipefail -c "$(printf '%s\n' "$commands" | tail -n +2)"

# The programs took the kit from the prefix.
for program in qxentry_demo_c build-app/qxentry_demo; do
  found=$(env -u LD_LIBRARY_PATH ldd "$program" | sed -n 's/.*libqxapi70\.so => \([^ ]*\).*/\1/p')
  [ -n "$found" ] && [ "$(realpath "$found")" = "$(realpath "$prefix/lib/libqxapi70.so")" ] ||
    fail "$program takes libqxapi70.so from '$found', not from the prefix"
done
echo "install test: passed"
