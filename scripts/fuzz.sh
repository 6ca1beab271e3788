#!/usr/bin/env bash
# Builds the libFuzzer programs with clang (in build-fuzz/) and runs each for a while, starting
# from its seed corpus (fuzz/corpus/NAME, left as it is); what the fuzzer finds is kept in
# build-fuzz/corpus/NAME. A crash, memory error or undefined behaviour stops the script with a
# non-zero status and keeps the input in build-fuzz/artifacts/NAME/. Without clang it says so
# and stops.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default 60 s, every target)
# DALVO_JOBS limits the parallel compiles, as in scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null; then
  echo "clang++ is not installed: the libFuzzer programs are skipped"
  exit 0
fi
seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(station_receive station_records station_playback reflector mailclient_datagram mailclient_morse_text
    mailclient_tags mailclient_message mailservice_head mailservice_request config_lines morse_library)
fi

args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DDALVO_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
if command -v ccache >/dev/null; then
  args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-fuzz "${args[@]}" >/dev/null
cmake --build build-fuzz -j"${DALVO_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"
for t in "${targets[@]}"; do
  echo "== $t"
  bash scripts/fuzz_run.sh build-fuzz/fuzz-bin/fuzz_"$t" "$seconds" build-fuzz/corpus/"$t" \
    build-fuzz/artifacts/"$t" fuzz/corpus/"$t"
done
