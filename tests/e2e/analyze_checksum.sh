#!/usr/bin/env bash
# Names every pitch-class set (all 4,095 non-empty subsets of the twelve notes from
# middle C), once with no key and once with every key id, and prints the SHA-256 of
# the whole output. Any change in a chord name, spelling, numeral or JSON byte changes it.
# Usage: analyze_checksum.sh EXPECTED [RUNNER...] BINARY
#   EXPECTED: a file holding the checksum to compare with, or - to print it
#   RUNNER:   what runs the binary, for example wine
set -euo pipefail
expected=$1
shift
binary=("$@")
sets=$(for ((mask = 1; mask < 4096; mask++)); do
  line=""
  for ((pc = 0; pc < 12; pc++)); do
    if ((mask >> pc & 1)); then line+="${line:+,}$((60 + pc))"; fi
  done
  echo "$line"
done)
keys=$("${binary[@]}" --analyze 60 --key '?' 2>&1 >/dev/null | sed -n 's/.*valid keys: //p' | tr -d '\r' || true)
[[ -n "$keys" ]] || { echo "no key list from ${binary[*]}" >&2; exit 1; }
sum=$({
  "${binary[@]}" --analyze - <<<"$sets"
  for key in $keys; do "${binary[@]}" --analyze - --key "$key" <<<"$sets"; done
} | sha256sum | cut -d' ' -f1)
if [[ "$expected" == - ]]; then echo "$sum"; exit 0; fi
want=$(tr -d ' \r\n' <"$expected")
if [[ "$sum" != "$want" ]]; then
  echo "the output of --analyze over every pitch-class set changed: $sum, expected $want" >&2
  exit 1
fi
echo "every pitch-class set, no key and $(wc -w <<<"$keys") keys: $sum"
