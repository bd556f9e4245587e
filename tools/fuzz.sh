#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each on a copy of its
# committed seed corpus. Usage: tools/fuzz.sh [seconds per target, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
tools/setup.sh test >/dev/null
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANO_FUZZ=ON \
  -DVELTRANO_BUILD_TESTS=OFF -DVELTRANO_BUILD_BENCH=OFF -DVELTRANO_BUILD_PLUGINS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -Wno-error" >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in path readers midi chords update convert midifile webrequest wav; do
  mkdir -p "$work/$target"
  cp tests/fuzz/corpus/"$target"/* "$work/$target/"
  maxlen=512
  [[ $target == midifile || $target == wav ]] && maxlen=4096  # whole small files
  if build-fuzz/tests/fuzz/fuzz_"$target" -max_total_time="$seconds" -max_len="$maxlen" -print_final_stats=1 \
       "$work/$target" >"$work/$target.log" 2>&1; then
    echo "fuzz_$target: $(grep -E '^stat::number_of_executed_units' "$work/$target.log" | awk '{print $2}') runs, no finding"
  else
    echo "fuzz_$target: FINDING"
    tail -40 "$work/$target.log"
    status=1
  fi
done
exit $status
