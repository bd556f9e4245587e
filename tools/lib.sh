# Pieces the scripts share; sourced (". tools/lib.sh"), not run.

# Runs a command as root: itself when root already, else through sudo.
as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# start_desktop WIDTHxHEIGHT [--wm]: a private Xvfb on a display number it picks, exported
# as DISPLAY (its pid in desktop_xvfb), and with --wm openbox on it, running before this
# returns (its pid in desktop_wm). stop_desktop ends both.
start_desktop() {
  local file deadline
  file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp >/dev/null 2>&1 3>"$file" &
  desktop_xvfb=$!
  desktop_wm=""
  deadline=$((SECONDS + 20))
  until [[ -s "$file" ]]; do
    if ((SECONDS > deadline)); then rm -f "$file"; echo "Xvfb did not start" >&2; return 1; fi
    sleep 0.05
  done
  export DISPLAY=":$(head -n 1 "$file")"
  rm -f "$file"
  [[ ${2-} == --wm ]] || return 0
  openbox --sm-disable >/dev/null 2>&1 &
  desktop_wm=$!
  deadline=$((SECONDS + 20))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    if ((SECONDS > deadline)); then echo "openbox did not start" >&2; return 1; fi
    sleep 0.05
  done
}

stop_desktop() {
  kill ${desktop_wm:-} ${desktop_xvfb:-} 2>/dev/null || true
  desktop_wm="" desktop_xvfb=""
}

# The Windows cross build's configuration, in build-windows/.
configure_windows_build() {
  cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
}
