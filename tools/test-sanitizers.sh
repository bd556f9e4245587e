#!/usr/bin/env bash
# Builds Veltrano with sanitizers in a build folder of its own and runs tests on it.
# Every process writes its reports to one folder (the program runs as a child of the
# tests), and any report fails the run.
#   tools/test-sanitizers.sh [address]  AddressSanitizer and UndefinedBehaviorSanitizer in
#                                       build-asan/, every test (leak reports are off: the
#                                       toolkit keeps memory until exit on purpose), but
#                                       the ALSA tests in their VM
#   tools/test-sanitizers.sh thread     ThreadSanitizer in build-tsan/, the tests that cross
#                                       threads (labels threads and gui) but the screen-reader
#                                       ones (Accessibility.*: the threads they add are GLib's
#                                       D-Bus threads, which it cannot see into)
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-address}
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
case "$mode" in
  address)
    dir=build-asan
    flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -Wno-maybe-uninitialized"
    link="-fsanitize=address,undefined"
    # The ALSA tests run in a VM of their own, which the sanitizers' settings never reach.
    tests=(-j"$(nproc)" -LE alsa)
    export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:log_path=$reports/asan"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
    ;;
  thread)
    dir=build-tsan
    flags="-fsanitize=thread"
    link="-fsanitize=thread"
    tests=(-L 'threads|gui' -E '^Accessibility[.]')
    export TSAN_OPTIONS="suppressions=$PWD/tools/tsan.supp log_path=$reports/tsan second_deadlock_stack=1"
    ;;
  *) echo "usage: tools/test-sanitizers.sh [address|thread]" >&2; exit 2 ;;
esac
tools/setup.sh test >/dev/null
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANO_BUILD_BENCH=OFF -DVELTRANO_BUILD_PLUGINS=OFF \
  -DCMAKE_CXX_FLAGS="$flags -fno-omit-frame-pointer" -DCMAKE_EXE_LINKER_FLAGS="$link" >/dev/null
cmake --build "$dir" -j"$(nproc)"
status=0
(cd "$dir" && ctest --output-on-failure "${tests[@]}") || status=1
if compgen -G "$reports/*san*" >/dev/null; then
  echo "Sanitizer reports:"
  cat "$reports"/*san*
  status=1
fi
exit $status
