#!/usr/bin/env bash
# Runs bench/sound_latency.cpp: a private JACK server with the dummy driver (256 frames at
# 48 kHz), a private X server, and the program with its sound and virtual keyboard on.
# Usage: bench/measure_sound_latency.sh [build directory]
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib.sh
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
work=$(mktemp -d)
server="veltrano-sound-$$"
jackd --no-realtime -S -n "$server" -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
jack=$!
trap 'kill "$app" "$jack" 2>/dev/null || true; stop_desktop; rm -rf "$work"' EXIT
app=
for _ in $(seq 100); do [[ $(jack_wait -c -s "$server" 2>/dev/null) == running ]] && break; sleep 0.05; done
start_desktop 1280x800 --wm
cp "$build/app/veltrano" "$work/veltrano"
mkdir "$work/config"
echo '{"sound": true, "typingShown": true}' > "$work/config/settings.json"
JACK_DEFAULT_SERVER="$server" VELTRANO_MIDI=jack VELTRANO_CONFIG_DIR="$work/config" NO_AT_BRIDGE=1 \
  "$work/veltrano" >/dev/null 2>&1 &
app=$!
for _ in $(seq 200); do
  [[ -f "$work/trace.log" ]] && iconv -f UTF-16LE -t UTF-8 "$work/trace.log" | grep -q "^Sound: " && break
  sleep 0.05
done
xdotool search --sync --onlyvisible --name '^Veltrano$' windowactivate --sync >/dev/null 2>&1 || true
JACK_DEFAULT_SERVER="$server" "$build/bench/sound_latency"
