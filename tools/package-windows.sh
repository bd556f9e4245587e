#!/usr/bin/env bash
# Makes the Windows release packages in build-windows/packages/: the zip
# (veltrano-VERSION-windows-x64.zip: the program, README and licence) and the NSIS
# installer (veltrano-VERSION-windows-x64-setup.exe). Cross-builds with mingw-w64.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib.sh
tools/setup.sh windows
configure_windows_build
cmake --build build-windows --target windows_packages -j"$(nproc)"
ls build-windows/packages/veltrano-*-windows-x64.zip build-windows/packages/veltrano-*-windows-x64-setup.exe
