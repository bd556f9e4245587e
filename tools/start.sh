#!/usr/bin/env bash
# Sets up and builds Veltrano, then starts it. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh build
if (($#)); then exec build/app/veltrano "$@"; fi
build/app/veltrano --self-test
echo "Example: veltrano --analyze 60,64,67,71 --key C"
exec build/app/veltrano --analyze 60,64,67,71 --key C
