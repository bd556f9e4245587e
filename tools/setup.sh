#!/usr/bin/env bash
# Installs the Debian packages Veltrano needs when they are missing, then configures and
# builds it in build/. Usage: tools/setup.sh [build|test|package|windows]  (test also
# installs the test packages; package installs the build and package groups, windows the
# build, test and windows groups, and both build nothing here)
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib.sh
want="${1:-build}"

missing=()
while read -r kind package; do
  [[ -z "$kind" || "$kind" == \#* ]] && continue
  [[ "$kind" == test && "$want" != test && "$want" != windows ]] && continue
  [[ "$kind" == package && "$want" != package ]] && continue
  [[ "$kind" == windows && "$want" != windows ]] && continue
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done < tools/packages.txt

if ((${#missing[@]})); then
  echo "Installing missing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[[ "$want" == package || "$want" == windows ]] && exit 0

tests=OFF
if [[ "$want" == test ]]; then tests=ON; fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANO_BUILD_TESTS="$tests" -DVELTRANO_BUILD_BENCH="$tests" >/dev/null
cmake --build build -j"$(nproc)"
