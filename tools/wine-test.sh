#!/usr/bin/env bash
# The test programs' emulator for the Windows build: wine, with one more start for a
# program that never started. Under load Wine now and then ends a starting process before
# its first line (exit code nonzero, nothing written at all); a test program always writes
# (GoogleTest's first line), so that is Wine's, not the test's, and it is run once again.
set -u
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2; do
  wine "$@" >"$out" 2>"$err"
  code=$?
  if [[ $code -eq 0 || -s $out || -s $err ]]; then break; fi
  echo "wine-test: the program did not start (exit code $code), starting it again" >"$err.note"
done
[[ -f "$err.note" ]] && cat "$err.note" >&2 && rm -f "$err.note"
cat "$out"
cat "$err" >&2
exit "$code"
