#!/usr/bin/env bash
# Runs a program against a private PipeWire daemon whose only sink is a null sink, with its session
# manager and its PulseAudio service (so the monitor of that sink can be recorded over the
# PulseAudio API), then stops them all.
#
#   scripts/pipewire_bench.sh PROGRAM [ARGS...]
#
# The program plays through SDL's PipeWire backend unless SDL_AUDIODRIVER is set by the caller
# (SDL_AUDIODRIVER=pulseaudio plays through the PulseAudio service instead). The null sink is
# driven by a timer, so it takes samples in real time like a sound card.
#
# Like scripts/pulse_bench.sh it runs as the user "pulsebench" when started as root, bounds every
# wait, and exits with the program's status, or 77 when the sound system could not be started.
set -euo pipefail

bench_user=pulsebench
if [ "$(id -u)" -eq 0 ]; then
  id "$bench_user" >/dev/null 2>&1 || useradd -m "$bench_user"
  # The program and its folder must be reachable by that user.
  exec runuser -u "$bench_user" -- env QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" \
    DALVO_AUDIO_FRAMES="${DALVO_AUDIO_FRAMES:-}" PULSE_LATENCY_MSEC="${PULSE_LATENCY_MSEC:-}" \
    SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-}" PIPEWIRE_LATENCY="${PIPEWIRE_LATENCY:-}" \
    bash "$(readlink -f "$0")" "$@" </dev/null
fi

for name in DALVO_AUDIO_FRAMES PULSE_LATENCY_MSEC SDL_AUDIODRIVER PIPEWIRE_LATENCY; do
  [ -z "${!name:-}" ] && unset "$name"
done

for tool in dbus-daemon pipewire wireplumber pipewire-pulse pactl; do
  if ! command -v "$tool" >/dev/null; then
    echo "pipewire_bench: $tool is not installed (scripts/setup.sh)" >&2
    exit 77
  fi
done

runtime=$(mktemp -d /tmp/pipewire-bench-XXXXXX)
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null && wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$runtime"
}
trap cleanup EXIT

fail() {
  echo "pipewire_bench: $1" >&2
  tail -n 20 "$runtime"/*.log >&2 2>/dev/null || true
  exit 77
}

# Tries a command for about five seconds, each try bounded too, until it succeeds.
wait_for() {
  local _
  for _ in $(seq 50); do
    if timeout 5 "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

mkdir -p "$runtime/config/pipewire/pipewire.conf.d" "$runtime/config/wireplumber/main.lua.d" \
  "$runtime/config/wireplumber/bluetooth.lua.d"
# A desktop's limits even where PipeWire thinks it runs in a virtual machine (there it would hold
# every quantum at 1024 samples or more). The graph runs at the rate the benchmarks record the
# monitor at: resampled to it, the recording lost about one sample in two hundred, which moved
# the recorded sound earlier against the key as a run went on.
cat >"$runtime/config/pipewire/pipewire.conf.d/bench.conf" <<'EOF'
context.properties = {
    default.clock.rate          = 44100
    default.clock.allowed-rates = [ 44100 ]
    default.clock.min-quantum   = 32
    vm.overrides = { }
}
context.objects = [
    { factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = bench
            node.description = "Benchmark null sink"
            media.class      = Audio/Sink
            audio.position   = [ FL FR ]
            object.linger    = true
            monitor.channel-volumes = true
        }
    }
]
EOF
# Only the null sink: no sound cards, cameras or Bluetooth looked for.
cat >"$runtime/config/wireplumber/main.lua.d/90-bench.lua" <<'EOF'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
EOF
echo 'bluez_monitor.enabled = false' >"$runtime/config/wireplumber/bluetooth.lua.d/90-bench.lua"

export XDG_RUNTIME_DIR="$runtime" HOME="$runtime" XDG_CONFIG_HOME="$runtime/config"
export PULSE_SERVER="unix:$runtime/pulse/native" PIPEWIRE_REMOTE=pipewire-0
export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"
unset PIPEWIRE_RUNTIME_DIR
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-pipewire}"

# The session manager does not run without a session bus.
dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" </dev/null >"$runtime/dbus.log" 2>&1 &
pids+=($!)
wait_for test -S "$runtime/bus" || fail "the private session bus did not start"
pipewire </dev/null >"$runtime/pipewire.log" 2>&1 &
pids+=($!)
wait_for pw-cli info 0 || fail "the private PipeWire daemon did not start"
wireplumber </dev/null >"$runtime/wireplumber.log" 2>&1 &
pids+=($!)
pipewire-pulse </dev/null >"$runtime/pipewire-pulse.log" 2>&1 &
pids+=($!)
wait_for pactl info || fail "PipeWire's PulseAudio service did not start"
# The session manager makes the null sink the default once it has seen it.
wait_for bash -c 'pactl info | grep -q "^Default Sink: bench$"' || fail "the null sink did not become the default"

set +e
"$@"
status=$?
set -e
exit "$status"
