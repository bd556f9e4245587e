#!/usr/bin/env bash
# --chart on whole songs against their written chords (bench/song_charts.py): the folk
# tunes of ../shared/data/nottingham-dev when that folder is there (it is not part of the
# project), and the tunes of bench/key-tunes.txt from their Debian packages, tunes of the
# same kind charted nowhere else. BASELINE, another build's binary, is measured beside.
# Usage: bench/song_charts.sh [build directory] [BASELINE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
binaries=("$build/app/veltrano")
[[ -n "${2:-}" ]] && binaries=("$(realpath "$2")" "${binaries[@]}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$here/../../shared/data/nottingham-dev"
if [[ -d "$data" ]]; then
  echo "== Nottingham folk tunes (nottingham-dev)"
  python3 "$here/song_charts.py" "$data" "${binaries[@]}"
else
  echo "== the Nottingham tunes are not beside this checkout (../shared/data/nottingham-dev): skipped"
fi
. "$here/debian_files.sh"
tunes_folder
echo "== tunes from Debian packages (bench/key-tunes.txt)"
python3 "$here/song_charts.py" "$work/tunes" "${binaries[@]}"
