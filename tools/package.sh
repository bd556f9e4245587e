#!/usr/bin/env bash
# Makes the Debian package veltrano_<version>_amd64.deb in build-package/packages/ with
# CPack: a release build installed under /usr, its dependencies computed by dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh package
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DVELTRANO_BUILD_TESTS=OFF -DVELTRANO_BUILD_BENCH=OFF \
  -DVELTRANO_PACKAGING=ON -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build-package -j"$(nproc)"
rm -rf build-package/packages
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/packages/veltrano_*_amd64.deb
