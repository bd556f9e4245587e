#!/usr/bin/env bash
# Live naming from sound beside MIDI (bench/audio_live.cpp): tunes of
# ../shared/data/nottingham-dev (every Nth, default 10) made into MIDI by abc2midi and
# rendered at 48 kHz by FluidSynth as bench/audio_charts.py renders them (the accompaniment
# on a piano and on a guitar, and the band with its melody).
# Usage: bench/audio_live.sh [build directory] [every]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
every=${2:-10}
data="$here/../../shared/data/nottingham-dev"
[[ -d "$data" ]] || { echo "the Nottingham tunes are not beside this checkout (../shared/data/nottingham-dev): skipped"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for rendering in piano guitar band; do
  python3 -c "
import glob, os, subprocess, sys
sys.path.insert(0, '$here')
import audio_charts
from abc_tune import split_tunes
data, work, rendering, every = '$data', '$work', '$rendering', $every
tunes = []
for path in sorted(glob.glob(os.path.join(data, '*.abc'))):
    tunes += split_tunes(open(path, encoding='utf-8', errors='replace').read())
audio_charts.RATE = 48000
with open(os.path.join(work, rendering + '.txt'), 'w') as out:
    for n, abc in enumerate(tunes):
        if n % every:
            continue
        src, mid, wav = (os.path.join(work, '%s%d.%s' % (rendering, n, e)) for e in ('abc', 'mid', 'wav'))
        open(src, 'w').write(abc)
        subprocess.run(['abc2midi', src, '-o', mid, '-quiet', '-silent'], capture_output=True)
        if not os.path.exists(mid):
            continue
        audio_charts.render(mid, wav, rendering, work)
        out.write(wav + ' ' + mid + '\n')
"
  echo "== $rendering"
  "$build/bench/audio_live" "$work/$rendering.txt"
done
