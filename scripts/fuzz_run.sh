#!/usr/bin/env bash
# Runs one libFuzzer program for SECONDS from the inputs in SEEDS (left as they are), keeping
# what it finds in CORPUS. A sanitizer finding, undefined behaviour as much as a memory error,
# ends the run with a non-zero status and keeps the input that caused it in ARTIFACTS/.
# Usage: scripts/fuzz_run.sh PROGRAM SECONDS CORPUS ARTIFACTS SEEDS
set -euo pipefail

program=$1 seconds=$2 corpus=$3 artifacts=$4 seeds=$5
mkdir -p "$corpus" "$artifacts"
# Undefined behaviour is built not to recover (-fno-sanitize-recover=undefined); halting here
# also covers a program built without that flag. Options set by the caller come last and win.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
"$program" -max_total_time="$seconds" -artifact_prefix="$artifacts/" "$corpus" "$seeds"
