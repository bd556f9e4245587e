#!/usr/bin/env bash
# Measures the interactive program in a private Xvfb with openbox: time from process
# start to the first frame, from a key press to its repaint, idle CPU over 10 s and
# resident memory. Usage: bench/measure_interactive.sh [path to veltrano]
set -euo pipefail
binary=$(realpath "${1:-$(dirname "$0")/../build/app/veltrano}")
work=$(mktemp -d)
. "$(dirname "$0")/../tools/lib.sh"
trap 'kill "${app:-0}" 2>/dev/null || true; stop_desktop; rm -rf "$work"' EXIT
start_desktop 1920x1080 --wm
cp "$binary" "$work/veltrano"
now() { date +%s%N; }
start=$(now)
VELTRANO_CONFIG_DIR="$work/config" VELTRANO_MIDI=none "$work/veltrano" >/dev/null 2>&1 &
app=$!
until grep -q "AnalyzeChord done" "$work/render.log" 2>/dev/null; do sleep 0.001; done
first=$(now)
echo "start to first frame: $(( (first - start) / 1000000 )) ms"
sleep 1
main=$(xdotool search --onlyvisible --name '^Veltrano$' | head -1)
xdotool windowactivate --sync "$main"
xdotool key ctrl+k
sleep 0.5
tool_start=$(now); xdotool getactivewindow >/dev/null; tool=$(( $(now) - tool_start ))
before=$(grep -c "Render entry" "$work/render.log")
press=$(now)
xdotool keydown a
until [[ $(grep -c "notes=1 60" "$work/render.log") -gt 0 ]]; do sleep 0.0005; done
painted=$(now)
xdotool keyup a
echo "key press to repaint: $(( (painted - press - tool) / 1000 )) us (xdotool's own start, $(( tool / 1000 )) us, taken off)"
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
t0=$(ticks); renders0=$(grep -c "Render entry" "$work/render.log")
sleep 10
t1=$(ticks); renders1=$(grep -c "Render entry" "$work/render.log")
echo "idle for 10 s: $(( t1 - t0 )) clock ticks of CPU, $(( renders1 - renders0 )) repaints"
echo "resident memory: $(grep VmRSS /proc/$app/status | awk '{print $2, $3}')"
