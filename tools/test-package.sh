#!/usr/bin/env bash
# Makes the Debian package and checks it as a user would meet it: AppStream data, desktop
# entry and lintian (no errors); installed with apt-get, `veltrano --version` and
# `--self-test` from /usr/bin as an unprivileged user, the plug-ins where hosts look (the
# LV2 bundle found by lv2info on the default path), the desktop entry started by
# gtk-launch under a private Xvfb opening the window; removed, nothing is left.
# Installs and removes the package on this machine (as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib.sh
tools/package.sh >/dev/null
deb=$(realpath build-package/packages/veltrano_*_amd64.deb)
version=$(dpkg-deb -f "$deb" Version)
fail() { echo "test-package: $*" >&2; exit 1; }
work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
  stop_desktop
  rm -rf "$work"
}
trap cleanup EXIT

echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes, $(dpkg-deb -c "$deb" | grep -vc '/$') files"
appstreamcli validate --no-net build-package/packaging/app.veltrano.Veltrano.metainfo.xml >"$work/appstream.txt" 2>&1 \
  || { cat "$work/appstream.txt"; fail "appstreamcli validate failed"; }
desktop-file-validate resources/veltrano.desktop || fail "desktop-file-validate failed"
lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
grep -v 'running with root privileges' "$work/lintian.txt" || true
if grep -q '^E: ' "$work/lintian.txt"; then fail "lintian reported errors"; fi

# Every folder and file readable by all: folders and programs 755, other files 644; and
# so when `cmake --install` copies plug-in bundles that a strict umask left private.
odd=$(dpkg-deb -c "$deb" | awk '$1 !~ /^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x|lrwxrwxrwx)$/ {print $1, $6}')
[[ -z "$odd" ]] || fail "files with unusual modes: $odd"
bundles=(build-package/plugins/veltrano.lv2 build-package/plugins/veltrano.vst3)
chmod 700 "${bundles[@]}"
(umask 077 && cmake --install build-package --prefix "$work/installed" >/dev/null)
chmod 755 "${bundles[@]}"
odd=$(find "$work"/installed/lib/{lv2/veltrano.lv2,vst3/veltrano.vst3,clap/veltrano.clap} \
  \( -type d ! -perm 755 \) -o \( -type f ! -perm 644 ! -perm 755 \))
[[ -z "$odd" ]] || fail "cmake --install left these private: $odd"

# The copyright file names the project's licence and every component the package carries.
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/veltrano/copyright)
for part in 'Files: \*' 'License: Expat' 'Files: dpf/\*' 'License: ISC' 'Files: dpf/distrho/src/clap/\*' 'Files: nlohmann/\*'; do
  grep -q "^$part" <<<"$copyright" || fail "the copyright file lacks $part"
done

# Install as a user would; the files the package owns.
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$')
export DEBIAN_FRONTEND=noninteractive
as_root apt-get install -y -qq "$deb" >/dev/null
[[ $(/usr/bin/veltrano --version) == "veltrano $version" ]] || fail "veltrano --version"
user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
[[ $(id -u) -ne 0 ]] && user=()
verdict=$(cd "$work" && "${user[@]}" /usr/bin/veltrano --self-test) || fail "the self-test failed: $verdict"
[[ -n $verdict ]] || fail "the self-test printed no verdict"
echo "self-test from /usr/bin: $verdict"

# The plug-ins where hosts look for them.
for plugin in /usr/lib/lv2/veltrano.lv2/veltrano.so /usr/lib/lv2/veltrano.lv2/manifest.ttl \
              /usr/lib/vst3/veltrano.vst3/Contents/x86_64-linux/veltrano.so /usr/lib/clap/veltrano.clap \
              /usr/lib/lv2/veltrano.lv2/veltrano-audio.so /usr/lib/clap/veltrano-audio.clap \
              /usr/lib/vst3/veltrano-audio.vst3/Contents/x86_64-linux/veltrano-audio.so; do
  [[ -f $plugin ]] || fail "$plugin is not installed"
done
info=$(env -u LV2_PATH lv2info urn:veltrano:chord-view 2>&1) || true
[[ $info == *"Binary:"*"/usr/lib/lv2/veltrano.lv2/veltrano.so"* ]] || fail "lv2info does not find the installed LV2 bundle"
info=$(env -u LV2_PATH lv2info urn:veltrano:chord-view-audio 2>&1) || true
[[ $info == *"Binary:"*"/usr/lib/lv2/veltrano.lv2/veltrano-audio.so"* ]] || fail "lv2info does not find the audio plug-in"
echo "plug-ins: LV2, VST3 and CLAP installed (MIDI and audio); lv2info finds both in the bundle"

# The desktop entry opens the window.
home="$work/home"
mkdir -p "$home" && chown 65534:65534 "$home" 2>/dev/null || true
start_desktop 1280x1024 || fail "Xvfb did not start"
(cd "$home" && env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" NO_AT_BRIDGE=1 VELTRANO_MIDI=none \
   "${user[@]}" gtk-launch veltrano) || fail "gtk-launch did not find the desktop entry"
found=""
deadline=$((SECONDS + 60))
while ((SECONDS < deadline)); do
  found=$(xdotool search --onlyvisible --name '^Veltrano$' 2>/dev/null | head -n 1 || true)
  [[ -n $found ]] && break
  sleep 0.1
done
[[ -n $found ]] || fail "the window did not open"
echo "gtk-launch veltrano: the window opened"
# The installed program keeps its logs in the user's state folder.
until [[ -s $home/.local/state/veltrano/trace.log ]]; do
  ((SECONDS < deadline)) || fail "no trace.log in the user's state folder"
  sleep 0.1
done
[[ -e /usr/bin/trace.log || -e /usr/bin/render.log ]] && fail "logs were written beside the installed program"
echo "logs: in ~/.local/state/veltrano"
pid=$(xdotool getwindowpid "$found" 2>/dev/null || true)
[[ -n $pid ]] && kill "$pid" 2>/dev/null || true
stop_desktop

# Removed, nothing is left of it.
as_root apt-get remove -y -qq veltrano >/dev/null
left=0
for f in $files; do
  if [[ -e $f ]]; then echo "left behind: $f"; left=1; fi
done
for extra in /usr/bin/trace.log /usr/bin/render.log /usr/bin/self_test_result.txt /usr/lib/veltrano /usr/share/doc/veltrano; do
  if [[ -e $extra ]]; then echo "left behind: $extra"; left=1; fi
done
dpkg-query -W -f='${Status}\n' veltrano 2>/dev/null | grep -q 'install ok installed' && fail "still installed"
[[ $left -eq 0 ]] || fail "files were left behind"
echo "apt-get remove: nothing left"
