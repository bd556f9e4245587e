#!/usr/bin/env bash
# --chart of recordings against their written chords (bench/audio_charts.py): the folk
# tunes of ../shared/data/nottingham-dev when that folder is there (it is not part of the
# project), and the tunes of bench/key-tunes.txt from their Debian packages, rendered the
# same way and tuned on nowhere. Needs abc2midi, fluidsynth, sox and Debian's General MIDI
# fonts (fluid-soundfont-gm, timgm6mb-soundfont).
# Usage: bench/audio_charts.sh [build directory] [audio_charts.py options...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
shift || true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$here/../../shared/data/nottingham-dev"
if [[ -d "$data" ]]; then
  echo "== Nottingham folk tunes (nottingham-dev)"
  python3 "$here/audio_charts.py" "$data" "$build/app/veltrano" "$@"
else
  echo "== the Nottingham tunes are not beside this checkout (../shared/data/nottingham-dev): skipped"
fi
. "$here/debian_files.sh"
tunes_folder
echo "== tunes from Debian packages (bench/key-tunes.txt)"
python3 "$here/audio_charts.py" "$work/tunes" "$build/app/veltrano" "$@"
