#!/usr/bin/env bash
# Cross-builds the Windows program and its tests with mingw-w64 in build-windows/ and runs
# them under Wine: the unit tests, the command-line modes and the window of the real
# veltrano.exe, then the zip and the installer (installed, run and uninstalled).
# Wine draws through OpenGL, so a private Xvfb gives it a display; the Wine prefix is the
# build's own (build-windows/wineprefix) and its server is stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib.sh
tools/setup.sh windows

export WINEPREFIX="$PWD/build-windows/wineprefix" WINEDEBUG=-all
# No Mono or Gecko prompts; no ALSA or PulseAudio drivers (there are no devices here, and
# they write errors on every start); no desktop menu entries for Start-menu shortcuts (Wine's
# menu builder outlives the installer that made one, holding its output).
export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv,winepulse.drv=d;winemenubuilder.exe=d"
mkdir -p build-windows

# A display of our own with a window manager for the interactive tests.
start_desktop 1280x800 --wm
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  stop_desktop
}
trap cleanup EXIT

if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wineboot --init >/dev/null 2>&1
  wineserver -w
fi
# A persistent server, its services started with their output detached: build-time test
# discovery would otherwise wait on an inherited output pipe.
wineserver -p
wine cmd /c exit >/dev/null 2>&1 </dev/null
# A crash must end the process, not wait on Wine's crash dialog.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null
# Menus and message boxes draw with the system's UI fonts, which have no Chinese: link a
# CJK font of this machine to them, as a Chinese Windows links its own.
for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI"; do
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" \
    /t REG_MULTI_SZ /d "NotoSansCJK-Regular.ttc,Noto Sans CJK SC" /f >/dev/null 2>&1 </dev/null
done

# Direct3D without its command-stream thread: with software OpenGL on two cores that thread
# only competes with the rasterizer, and it can hold a process's exit.
wine reg add 'HKCU\Software\Wine\Direct3D' /v csmt /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null

configure_windows_build
cmake --build build-windows -j"$(nproc)"
ctest --test-dir build-windows --output-on-failure -j"$(nproc)"

# The release packages: made, then installed, run and removed under Wine.
tools/package-windows.sh >/dev/null
version=$(sed -n 's/^project(Veltrano VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for package in build-windows/packages/veltrano-*-windows-x64*; do
  echo "package: $(basename "$package"), $(stat -c %s "$package") bytes"
done
python3 tests/windows/package_test.py build-windows/packages "$version"
# Signed with a certificate the test makes, and unsigned without one.
bash tests/windows/sign_test.sh
