#!/usr/bin/env bash
# Sets up and builds Veltrano, then starts it. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh build
exec build/app/veltrano "$@"
