#!/usr/bin/env bash
# Runs one fuzz target: first over its seed corpus (fuzz/corpus/TARGET, crash
# reproducers included), then fuzzing for SECONDS.
#
#   scripts/fuzz.sh TARGET SECONDS
#
# The fuzz build lives in $QX_FUZZ_BUILD_DIR (default build-fuzz), configured
# with clang and -DQX_FUZZ=ON; see .ci/run. New inputs go to
# BUILD/fuzz-corpus/TARGET, findings to BUILD/fuzz-findings/TARGET/, so the
# seed corpus changes only when a finding is added to it by hand.
#
# Memory bounds: one allocation may not exceed QX_FUZZ_MALLOC_MB (default
# 256), the process QX_FUZZ_RSS_MB (default 1024); each target also bounds
# what one input may hold by its size (fuzz/fuzz_support.h). An input that
# runs longer than 10 seconds is a hang.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 TARGET SECONDS" >&2
  exit 2
fi
target=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QX_FUZZ_BUILD_DIR:-$root/build-fuzz}
program=$build/bin/fuzz_$target
seeds=$root/fuzz/corpus/$target
if [ ! -x "$program" ]; then
  echo "$0: $program is not built (cmake --build $build --target fuzz_$target)" >&2
  exit 2
fi
work=$build/fuzz-corpus/$target
findings=$build/fuzz-findings/$target
mkdir -p "$work" "$findings" "$seeds"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$program" \
  -max_total_time="$seconds" \
  -timeout=10 \
  -rss_limit_mb="${QX_FUZZ_RSS_MB:-1024}" \
  -malloc_limit_mb="${QX_FUZZ_MALLOC_MB:-256}" \
  -max_len="${QX_FUZZ_MAX_LEN:-8192}" \
  -print_final_stats=1 \
  -artifact_prefix="$findings/" \
  "$work" "$seeds"
