#!/usr/bin/env bash
# Builds Veltrano with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and
# runs every test on that build. Every process writes its reports to one folder (the
# program runs as a child of the tests), and any report fails the run. (Leak reports are
# off: the toolkit keeps memory until exit on purpose.)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh test >/dev/null
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANO_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -Wno-maybe-uninitialized" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-asan -j"$(nproc)"
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
status=0
(cd build-asan && ctest --output-on-failure -j"$(nproc)") || status=1
if compgen -G "$reports/*san*" >/dev/null; then
  echo "Sanitizer reports:"
  cat "$reports"/*san*
  status=1
fi
exit $status
