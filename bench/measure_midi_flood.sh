#!/usr/bin/env bash
# Floods the program with 100,000 note messages through a private JACK server and
# reports how it coped: time to go quiet, repaints, memory before and after.
# Usage: bench/measure_midi_flood.sh [build directory]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
work=$(mktemp -d)
server="veltrano-flood-$$"
. "$(dirname "$0")/../tools/lib.sh"
trap 'kill "${app:-0}" "${jack:-0}" 2>/dev/null || true; stop_desktop; rm -rf "$work"' EXIT
start_desktop 1920x1080 --wm
export JACK_DEFAULT_SERVER="$server"
jackd --no-realtime -S -n "$server" -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
jack=$!
for _ in $(seq 100); do [[ $(jack_wait -c -s "$server") == running ]] && break; sleep 0.05; done
cp "$build/app/veltrano" "$work/veltrano"
VELTRANO_CONFIG_DIR="$work/config" VELTRANO_MIDI=jack "$work/veltrano" >/dev/null 2>&1 &
app=$!
sleep 2
rss() { grep VmRSS "/proc/$app/status" | awk '{print $2}'; }
before=$(rss)
printf 'port Flood\nsleep 700\nflood Flood 50000\nsleep 300\n' > "$work/flood.script"
renders0=$(grep -c "Render entry" "$work/render.log")
start=$(date +%s%N)
"$build/tests/midi_peer" flood "$work/flood.script"
sent=$(date +%s%N)
until tail -c 200 "$work/render.log" | grep -q "notes=0"; do sleep 0.01; done
quiet=$(date +%s%N)
renders1=$(grep -c "Render entry" "$work/render.log")
echo "100000 messages sent in $(( (sent - start) / 1000000 )) ms (peer included); quiet $(( (quiet - sent) / 1000000 )) ms after"
echo "repaints during the flood: $(( renders1 - renders0 ))"
echo "resident memory: ${before} kB before, $(rss) kB after"
xdotool search --onlyvisible --name '^Veltrano$' >/dev/null && echo "window still answers"
