#!/usr/bin/env bash
# Installs the Debian packages Veltrano needs when they are missing, then configures and
# builds it in build/. Usage: tools/setup.sh [build|test|package]  (test also installs the
# test packages; package installs the build and package groups and builds nothing)
set -euo pipefail
cd "$(dirname "$0")/.."
want="${1:-build}"

missing=()
while read -r kind package; do
  [[ -z "$kind" || "$kind" == \#* ]] && continue
  [[ "$kind" == test && "$want" != test ]] && continue
  [[ "$kind" == package && "$want" != package ]] && continue
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done < tools/packages.txt

if ((${#missing[@]})); then
  echo "Installing missing Debian packages: ${missing[*]}"
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[[ "$want" == package ]] && exit 0

tests=OFF
if [[ "$want" == test ]]; then tests=ON; fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRANO_BUILD_TESTS="$tests" -DVELTRANO_BUILD_BENCH="$tests" >/dev/null
cmake --build build -j"$(nproc)"
