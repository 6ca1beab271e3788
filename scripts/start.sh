#!/usr/bin/env bash
# Installs what is missing, builds, and starts the station from the program folder build/bin.
# Extra arguments go to dalvo (the first one is the reflector server's host name).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# Only what a user runs: the three programs, the default library, the help pages and the two
# stand-in services; the tests and benchmarks are built by scripts/test.sh.
bash scripts/build.sh dalvo kesp orvantaclient default_library help_pages reflector mailservice

# With no sound device the station cannot open its wave output and closes after saying so.
# On such a machine use SDL's dummy driver, so the station runs silently.
if [ -z "${SDL_AUDIODRIVER:-}" ] && [ ! -d /dev/snd ] && [ -z "${PULSE_SERVER:-}" ] \
   && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ] \
   && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pipewire-0" ]; then
  echo "No sound device found: starting with SDL's dummy audio driver (no sidetone is heard)."
  export SDL_AUDIODRIVER=dummy
fi

cd build/bin
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the station under a virtual X server (xvfb-run); it is not visible."
  exec xvfb-run -a ./dalvo "$@"
fi
exec ./dalvo "$@"
