#!/usr/bin/env bash
# Times `veltrano --chart` as a whole process on a file of 100,000 events (50,000 notes in
# chords of four on two channels with pedal, tempo and meter changes), median of 11 runs.
# Usage: bench/measure_chart.sh [build directory]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/song.mid" <<'PY'
import struct, sys
def vl(v):
    out = [v & 0x7F]; v >>= 7
    while v: out.insert(0, 0x80 | (v & 0x7F)); v >>= 7
    return bytes(out)
events = bytearray()
chords = [(60, 64, 67, 71), (57, 60, 64, 67), (53, 57, 60, 64), (55, 59, 62, 65)]
count = 0
i = 0
while count < 100000:
    notes = chords[i % 4]
    if i % 16 == 0:
        events += vl(0) + b'\xff\x51\x03' + struct.pack('>I', 400000 + (i % 7) * 20000)[1:]; count += 1
        events += vl(0) + b'\xff\x58\x04' + bytes([3 + i % 2, 2, 24, 8]); count += 1
    events += vl(0) + bytes([0xB0, 64, 127]); count += 1
    for n in notes: events += vl(0) + bytes([0x90 | (i % 2), n, 90]); count += 1
    events += vl(240) + bytes([0x80 | (i % 2), notes[0], 0]); count += 1
    for n in notes[1:]: events += vl(0) + bytes([n, 0]); count += 1  # running status
    events += vl(0) + bytes([0xB0, 64, 0]); count += 1
    i += 1
events += vl(0) + b'\xff\x2f\x00'
track = b'MTrk' + struct.pack('>I', len(events)) + bytes(events)
open(sys.argv[1], 'wb').write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, 480) + track)
print(f"{count} events, {len(track) + 14} bytes", file=sys.stderr)
PY
times=()
for _ in $(seq 11); do
  start=$(date +%s%N)
  "$build/app/veltrano" --chart "$work/song.mid" >"$work/out.txt"
  times+=($(( ($(date +%s%N) - start) / 1000 )))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "--chart of 100,000 events: median $(( sorted[5] / 1000 )).$(( sorted[5] % 1000 / 100 )) ms" \
     "(fastest $(( sorted[0] / 1000 )) ms, slowest $(( sorted[10] / 1000 )) ms); $(wc -l <"$work/out.txt") lines"
"$build/app/veltrano" --chart "$work/song.mid" --json >"$work/out.json"
echo "--chart --json: $(wc -l <"$work/out.json") chords"
