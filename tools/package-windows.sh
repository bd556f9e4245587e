#!/usr/bin/env bash
# Makes the Windows release packages in build-windows/packages/: the zip
# (veltrano-VERSION-windows-x64.zip: the program, README and licence) and the NSIS
# installer (veltrano-VERSION-windows-x64-setup.exe). Cross-builds with mingw-w64.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh windows
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-windows --target windows_packages -j"$(nproc)"
ls build-windows/packages/veltrano-*-windows-x64.zip build-windows/packages/veltrano-*-windows-x64-setup.exe
