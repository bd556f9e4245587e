#!/usr/bin/env bash
# Peak memory and time of `veltrano --chart` on the worst files it accepts or refuses:
# a 64 MiB file whose every event (one tick apart, running status) changes the sounding
# notes, with the default minimum and with --min-ms 0 (refused: more chords than a chart
# lists), with key detection and both files written, beside the same events all at one
# tick; and a file of just under the chart's most chords, as text and as JSON.
# The goal: at most 1 GiB for any file.
# Usage: bench/measure_chart_memory.sh [build directory]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
def vl(v):
    out = [v & 0x7F]; v >>= 7
    while v: out.insert(0, 0x80 | (v & 0x7F)); v >>= 7
    return bytes(out)
def write(name, body, division):
    body += b'\x00\xff\x2f\x00'
    open(f"{work}/{name}", 'wb').write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, division) + b'MTrk' + struct.pack('>I', len(body)) + body)
# Dense: 3-byte events one tick apart, notes turning on and off in turn.
n = (64 * 1024 * 1024 - 40) // 3
cycle = bytearray()
for i in range(48):
    cycle += bytes([1, 60 + i % 24, 64 if (i // 24) % 2 == 0 else 0])
body = bytearray(b'\x00\x90\x3c\x40') + cycle * ((n - 1) // 48)
write('dense.mid', body, 96)
write('onetick.mid', bytearray(b'\x00\x90\x3c\x40') + bytes(0 if i % 3 == 0 else b for i, b in enumerate(cycle)) * ((n - 1) // 48), 96)
# Many chords: C and G major in turn, 100 ms each, 499,000 of them.
chords = [(60, 64, 67), (55, 59, 62)]
body = bytearray()
for i in range(499000):
    notes = chords[i % 2]
    body += vl(0) + bytes([0x90, notes[0], 90]) + bytes([0, notes[1], 90, 0, notes[2], 90])
    body += vl(96) + bytes([notes[0], 0, 0, notes[1], 0, 0, notes[2], 0])
write('chords.mid', body, 480)
PY
run() {
  local what=$1; shift
  /usr/bin/time -f "%M %e %x" -o "$work/time.txt" "$build/app/veltrano" --chart "$@" >"$work/out.txt" 2>"$work/err.txt" || true
  read -r kb seconds code < <(tail -1 "$work/time.txt")
  printf '%-44s %6d MB  %6.2f s  exit %s  %s\n' "$what" $((kb / 1024)) "$seconds" "$code" "$(tail -c 120 "$work/err.txt" | tr -d '\n')"
}
run "64 MiB, every event a change" "$work/dense.mid"
run "64 MiB, every event a change, --min-ms 0" "$work/dense.mid" --min-ms 0
run "64 MiB dense, key detect, MusicXML, MIDI" "$work/dense.mid" --key detect --musicxml "$work/o.xml" --midi-out "$work/o.mid"
run "64 MiB at one tick, the same" "$work/onetick.mid" --key detect --musicxml "$work/o.xml" --midi-out "$work/o.mid"
run "499,000 chords" "$work/chords.mid"
run "499,000 chords, --json" "$work/chords.mid" --json
