#!/usr/bin/env bash
# Runs a program against a private PulseAudio server whose only sink is a null sink (its monitor
# is the default source, for recording what was played), then stops the server.
#
#   scripts/pulse_bench.sh PROGRAM [ARGS...]
#
# The server refuses to run as root: as root, the script runs itself as the user "pulsebench"
# (made on first use). Every wait is bounded, so it never hangs without a sound system.
# Exit status: the program's, or 77 when it cannot be run there (no PulseAudio, no server, or a
# program the user "pulsebench" cannot reach).
set -euo pipefail

bench_user=pulsebench
if [ "$(id -u)" -eq 0 ]; then
  if [ $# -eq 0 ]; then
    echo "usage: pulse_bench.sh PROGRAM [ARGS...]" >&2
    exit 2
  fi
  if ! id "$bench_user" >/dev/null 2>&1 && ! useradd -m "$bench_user"; then
    echo "pulse_bench: cannot make the user $bench_user to run the server as" >&2
    exit 77
  fi
  script=$(readlink -f "$0")
  program=$1
  shift
  # A path is made absolute, so that it does not depend on a working folder the user may not enter.
  case "$program" in */*) program=$(readlink -f "$program") ;; esac
  # The script and the program must be reachable by that user: a clone in a folder closed to other
  # users (as root's home often is) is not.
  if ! runuser -u "$bench_user" -- test -r "$script" </dev/null ||
     ! runuser -u "$bench_user" -- bash -c 'command -v "$1" >/dev/null && test -x "$(command -v "$1")"' _ "$program" </dev/null; then
    echo "pulse_bench: the user $bench_user cannot run $program (or $script): a folder on the way is" \
      "closed to other users; skipped" >&2
    exit 77
  fi
  exec runuser -u "$bench_user" -- env QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" \
    DALVO_AUDIO_FRAMES="${DALVO_AUDIO_FRAMES:-}" PULSE_LATENCY_MSEC="${PULSE_LATENCY_MSEC:-}" \
    bash "$script" "$program" "$@" </dev/null
fi

[ -z "${DALVO_AUDIO_FRAMES:-}" ] && unset DALVO_AUDIO_FRAMES
[ -z "${PULSE_LATENCY_MSEC:-}" ] && unset PULSE_LATENCY_MSEC

if ! command -v pulseaudio >/dev/null; then
  echo "pulse_bench: pulseaudio is not installed (scripts/setup.sh)" >&2
  exit 77
fi

runtime=$(mktemp -d /tmp/pulse-bench-XXXXXX)
server_pid=
keep_alive_pid=
cleanup() {
  [ -n "$keep_alive_pid" ] && kill "$keep_alive_pid" 2>/dev/null && wait "$keep_alive_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

cat >"$runtime/server.pa" <<'EOF'
load-module module-null-sink sink_name=bench rate=44100 channels=2
set-default-sink bench
set-default-source bench.monitor
load-module module-native-protocol-unix
EOF

export XDG_RUNTIME_DIR="$runtime" HOME="$runtime" PULSE_SERVER="unix:$runtime/pulse/native"
export SDL_AUDIODRIVER=pulseaudio
# The server notes each underrun of a playback stream in its debug log; the benchmarks count them.
export PULSE_BENCH_SERVER_LOG="$runtime/server.log"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
  -F "$runtime/server.pa" --log-level=debug --log-time=1 --log-target=file:"$runtime/server.log" </dev/null >/dev/null 2>&1 &
server_pid=$!

# Ten seconds at most in all, so that a test run through the script keeps within its time limit.
started=no
give_up=$((SECONDS + 10))
while [ "$SECONDS" -lt "$give_up" ]; do
  if timeout 2 pactl info >/dev/null 2>&1; then started=yes; break; fi
  sleep 0.1
done
if [ "$started" != yes ]; then
  echo "pulse_bench: the private PulseAudio server did not start" >&2
  cat "$runtime/server.log" >&2 2>/dev/null || true
  exit 77
fi

# The null sink renders in blocks as long as the lowest latency its streams ask for, two seconds
# while it has none, and a stream that joins waits for the end of the block in progress: the first
# two seconds of a program's sound would be late. A silent stream asking for a long latency (so the
# program's own request still decides the block) is joined first, and its first block let pass.
pacat --playback --raw --format=s16le --rate=11025 --channels=1 --latency-msec=100 \
  --client-name="pulse_bench keep-alive" </dev/zero >/dev/null 2>&1 &
keep_alive_pid=$!
sleep 2.2

set +e
"$@"
status=$?
set -e
exit "$status"
