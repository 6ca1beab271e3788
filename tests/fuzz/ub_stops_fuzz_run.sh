#!/usr/bin/env bash
# Builds tests/fuzz/signed_overflow_target.cpp with clang and the project's fuzz compile flags,
# runs it through scripts/fuzz_run.sh from a one-byte seed, and checks that the run fails, that
# it reports the overflow, and that the input it kept overflows again when replayed.
# Usage: ub_stops_fuzz_run.sh CLANGXX SOURCE WORKDIR COMPILE_FLAGS...   (exit 77: no clang)
set -uo pipefail

cxx=$1 source=$2 work=$3
shift 3
if ! command -v "$cxx" >/dev/null; then
  echo "clang++ is not installed: skipped"
  exit 77
fi
fail() {
  echo "FAILED: $1"
  [ -f "$work/run.log" ] && tail -n 20 "$work/run.log"
  exit 1
}

rm -rf "$work"
mkdir -p "$work/seeds"
printf A >"$work/seeds/one_byte"
"$cxx" -std=c++20 "$@" -fsanitize=fuzzer,address,undefined "$source" -o "$work/target" ||
  fail "the target does not build"

runner="$(dirname "$0")/../../scripts/fuzz_run.sh"
if bash "$runner" "$work/target" 60 "$work/corpus" "$work/artifacts" "$work/seeds" >"$work/run.log" 2>&1; then
  fail "the run ended with status 0 after a signed overflow"
fi
grep -q "signed integer overflow" "$work/run.log" || fail "the run did not report the overflow"

kept=("$work"/artifacts/crash-*)
[ -f "${kept[0]}" ] || fail "no input was kept in $work/artifacts"
size=$(stat -c %s "${kept[0]}")
((size >= 3)) || fail "the kept input has $size bytes, too few to overflow"
if "$work/target" "${kept[0]}" >"$work/replay.log" 2>&1; then
  fail "the kept input does not fail again when replayed"
fi
echo "the run failed and kept ${kept[0]} ($size bytes)"
