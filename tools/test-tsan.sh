#!/usr/bin/env bash
# Builds Veltrano with ThreadSanitizer in build-tsan/ and runs the tests that cross
# threads: message posting and the DAW port worker, the interactive program with its
# MIDI backends, and the update check. Every process writes its reports to one folder
# (the program runs as a child of the tests), and any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh test >/dev/null
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANO_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build-tsan -j"$(nproc)"
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
export TSAN_OPTIONS="suppressions=$PWD/tools/tsan.supp log_path=$reports/tsan second_deadlock_stack=1"
status=0
(cd build-tsan && ctest --output-on-failure -L 'threads|gui') || status=1
if compgen -G "$reports/tsan*" >/dev/null; then
  echo "ThreadSanitizer reports:"
  cat "$reports"/tsan*
  status=1
fi
exit $status
