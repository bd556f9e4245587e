#!/usr/bin/env bash
# The launcher: it loads no toolkit, sound or JACK library; it runs the modes that need no
# window alone; it hands the others to veltrano-window, found beside it or in lib/veltrano
# of an installation, and says so when that program is missing.
# Usage: launcher_test.sh BUILD/app/veltrano
set -euo pipefail
launcher=$(realpath "$1")
window="$(dirname "$launcher")/veltrano-window"
fail() { echo "launcher_test: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

loaded=$(ldd "$launcher")
if grep -Eq 'lib(gtk|gdk|cairo|pango|fluidsynth|jack|curl)' <<<"$loaded"; then
  echo "$loaded" >&2
  fail "the launcher loads a library of the window"
fi
grep -q 'libgtk-3' <(ldd "$window") || fail "veltrano-window does not load GTK (the check above proves nothing)"

# Alone: the console modes run; a mode that draws says what is missing.
mkdir -p "$work/alone" "$work/usr/bin" "$work/usr/lib/veltrano"
cp "$launcher" "$work/alone/veltrano"
[[ $("$work/alone/veltrano" --analyze 60,64,67) == *'"display":"Cmaj"'* ]] || fail "--analyze alone"
set +e
message=$("$work/alone/veltrano" --glyph sharp "$work/sharp.png" 2>&1)
code=$?
set -e
[[ $code -eq 1 && $message == *"veltrano-window"*"cannot be started"* ]] || fail "missing window program: $code $message"
[[ ! -e $work/sharp.png ]] || fail "a picture without the window program"

# As installed: bin/veltrano finds lib/veltrano/veltrano-window.
cp "$launcher" "$work/usr/bin/veltrano"
cp "$window" "$work/usr/lib/veltrano/veltrano-window"
VELTRANO_MIDI=none "$work/usr/bin/veltrano" --glyph sharp "$work/sharp.png" || fail "--glyph through lib/veltrano"
[[ $(head -c 4 "$work/sharp.png" | od -An -c | tr -d ' ') == '211PNG' ]] || fail "no PNG from the installed layout"
echo "launcher: $(grep -c '=>' <<<"$loaded") libraries, the window program found beside it and in lib/veltrano"
