#!/usr/bin/env bash
# Builds into build/ (programs in build/bin). With --sanitize, a debug build with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/. Target names after that build
# only those targets and what they need; with none, everything is built, tests included.
# Compiles DALVO_JOBS files at a time (default: one per core); on a busy machine set it lower,
# e.g. DALVO_JOBS=2.
# Usage: scripts/build.sh [--sanitize] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DDALVO_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  args=(-DCMAKE_BUILD_TYPE=Debug -DDALVO_SANITIZE=ON -DDALVO_WERROR=ON)
  shift
fi
targets=()
if (($#)); then
  targets=(--target "$@")
fi
# A compiler cache, when the machine has one, makes rebuilds in several work trees cheap.
if command -v ccache >/dev/null; then
  args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" "${args[@]}" >/dev/null
cmake --build "$dir" -j"${DALVO_JOBS:-$(nproc)}" "${targets[@]}"
