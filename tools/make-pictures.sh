#!/usr/bin/env bash
# Makes the README pictures in docs/ with the program's own --screenshot mode.
# Usage: tools/make-pictures.sh [BINARY]   (default: build/app/veltrano)
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/app/veltrano}
"$binary" --screenshot docs/cmaj7.png
"$binary" --screenshot docs/gb-major.png --notes 51,58,61,66,70 --key Gb
"$binary" --screenshot docs/cluster.png --notes 60,62,64,65,67
"$binary" --screenshot docs/strip.png --strip --notes 50,60,64,67,71 --key G
"$binary" --screenshot docs/jazz.png --notes 48,55,63,70,74 --key Bb --style jazz
"$binary" --screenshot docs/german-names.png --notes 47,59,62,66,69 --key E --note-names german
"$binary" --screenshot docs/bb-instrument.png --notes 51,58,62,67 --key Eb --transpose Bb --style leadsheet
"$binary" --screenshot docs/dark.png --notes 53,60,63,68 --key Eb --theme dark
