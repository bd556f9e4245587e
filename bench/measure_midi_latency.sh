#!/usr/bin/env bash
# Runs bench/midi_latency.cpp against a private JACK server with the dummy driver.
# Usage: bench/measure_midi_latency.sh [build directory]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
server="veltrano-latency-$$"
jackd --no-realtime -S -n "$server" -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
jack=$!
trap 'kill "$jack" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [[ $(jack_wait -c -s "$server") == running ]] && break; sleep 0.05; done
JACK_DEFAULT_SERVER="$server" "$build/bench/midi_latency"
