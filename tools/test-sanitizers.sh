#!/usr/bin/env bash
# Builds Veltrano with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and
# runs every test on that build; any report fails the run. (Leak reports are off: the
# toolkit keeps memory until exit on purpose.)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh test >/dev/null
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANO_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -Wno-maybe-uninitialized" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-asan -j"$(nproc)"
cd build-asan
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j"$(nproc)"
