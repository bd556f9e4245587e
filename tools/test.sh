#!/usr/bin/env bash
# Sets up and builds Veltrano with its tests, then runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh test
cd build
ctest --output-on-failure -j"$(nproc)"
