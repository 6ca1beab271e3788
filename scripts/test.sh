#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, then the
# sanitizer build. Tests run headless (Qt offscreen, SDL's dummy and disk audio drivers).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)")
bash scripts/build.sh --sanitize
(cd build-asan && ctest --output-on-failure -j"$(nproc)")
