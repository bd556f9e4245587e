#!/usr/bin/env bash
# --chart on real tunes with written chord symbols (the tunes of bench/key-tunes.txt that
# have them, taken from their Debian packages and made into MIDI by abc2midi): chord,
# numeral and bar-placement agreement with the written chords (bench/chart_eval.cpp).
# Usage: bench/chart_eval.sh [build directory]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/debian_files.sh"
make_tunes
"$build/bench/chart_eval" "$work/list.txt"
