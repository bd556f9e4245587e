#!/usr/bin/env bash
# The command-line modes' start-up: the wall time of a whole process, median of 41 runs,
# side by side with `true` (a process that does nothing). "launcher" is `veltrano` as a
# user starts it (no toolkit, sound or JACK library loaded); "whole program" is the same
# mode run by veltrano-window, which loads every library the window needs (what every mode
# cost before the launcher). Also the shared libraries each loads.
# Usage: bench/measure_start.sh [build directory]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/app/veltrano" "$build/app/veltrano-window" "$work/"
# A small chart: four bars of C, Am, F, G7 as a format 0 file.
python3 - "$work/four.mid" <<'PY'
import struct, sys
track = bytearray()
for chord in [(60, 64, 67), (57, 60, 64), (53, 57, 60), (55, 59, 62, 65)]:
    for n in chord: track += bytes([0, 0x90, n, 90])
    track += bytes([0x83, 0x60, 0x80, chord[0], 0])
    for n in chord[1:]: track += bytes([0, n, 0])
track += b'\x00\xff\x2f\x00'
open(sys.argv[1], 'wb').write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, 480) + b'MTrk' + struct.pack('>I', len(track)) + track)
PY
cd "$work"
export VELTRANO_MIDI=none
python3 - "$work" <<'PY'
import os, statistics, subprocess, sys, time
work = sys.argv[1]
def median_ms(argv, runs=41):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)
def libraries(program):
    out = subprocess.run(['ldd', program], capture_output=True, text=True).stdout
    return len([l for l in out.splitlines() if l.strip()])
modes = [('--version',), ('--analyze', '60,64,67'), ('--chart', 'four.mid'), ('--self-test',), ('--list-midi',)]
print(f"true: {median_ms(['true']):.1f} ms")
print(f"libraries loaded: launcher {libraries(work + '/veltrano')}, whole program {libraries(work + '/veltrano-window')}")
print(f"{'mode':24} {'launcher':>10} {'whole program':>14}")
for mode in modes:
    a = median_ms([work + '/veltrano', *mode])
    b = median_ms([work + '/veltrano-window', *mode])
    print(f"{' '.join(mode):24} {a:8.1f} ms {b:11.1f} ms")
PY
