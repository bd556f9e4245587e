#!/usr/bin/env bash
# Key: Detect on real tunes with known keys (bench/key-tunes.txt): each tune is taken out of
# the Debian package that ships it, made into MIDI by abc2midi (melody and the chords
# abc2midi plays for the chord symbols), and scored by key_eval beside a plain whole-piece
# Krumhansl-Schmuckler correlation.
# Usage: bench/key_eval.sh [--ci] [build directory] [key_eval options]
#   --ci: only the tunes marked "ci" (the test suite's run)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
only=
if [[ "${1:-}" == "--ci" ]]; then only=ci; shift; fi
build=$(realpath "${1:-$here/../build}")
shift || true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/debian_files.sh"
make_tunes "$only"
"$build/bench/key_eval" "$work/list.txt" "$@"
