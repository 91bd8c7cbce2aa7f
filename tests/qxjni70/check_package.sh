#!/bin/sh
# Checks the built Java package against the member catalogue (javap -s -p of
# every class) and the natives' headers against the bridge's export list.
#   check_package.sh <javap> <jar> <catalogue_gen> <catalogue> <header dir> <export list> <work dir>
set -u
javap=$1 jar=$2 gen=$3 catalogue=$4 headers=$5 exports=$6 work=$7
rm -rf "$work" && mkdir -p "$work" || exit 1
classes=$("${javap%/*}/jar" tf "$jar")
classes=$(echo "$classes" | sed -n 's|\.class$||p' | tr / .)
# shellcheck disable=SC2086
"$javap" -s -p -cp "$jar" $classes > "$work/javap.txt" || exit 1
"$gen" check "$catalogue" "$work/javap.txt" || exit 1

sed -n 's/^JNIEXPORT .* JNICALL \(Java_[A-Za-z0-9_]*\)$/\1/p' "$headers"/*.h | sort > "$work/headers.txt"
sed -n 's/^\(Java_[A-Za-z0-9_]*\) @.*/\1/p' "$exports" | sort > "$work/exports.txt"
if ! diff "$work/headers.txt" "$work/exports.txt"; then
  echo "the natives of the headers (<) and the export list (>) differ"
  exit 1
fi
echo "$(wc -l < "$work/headers.txt") natives are exported"
