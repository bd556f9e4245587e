# Files from Debian packages for the benchmarks, sourced by them: the installed file when
# the package is installed, else the package is downloaded with apt-get and unpacked under
# $work (the caller's scratch folder).
package_file() {
  local package=$1 path=$2
  if [[ -f "/$path" ]]; then echo "/$path"; return; fi
  if [[ ! -d "$work/pkg/$package" ]]; then
    mkdir -p "$work/pkg/$package"
    (cd "$work/pkg" && apt-get download "$package" >/dev/null 2>&1) || { echo "cannot download the package $package" >&2; return 2; }
    dpkg-deb -x "$work/pkg/${package}"_*.deb "$work/pkg/$package"
  fi
  [[ -e "$work/pkg/$package/$path" ]] || { echo "the package $package has no $path" >&2; return 2; }
  echo "$work/pkg/$package/$path"
}

# The tunes of bench/key-tunes.txt as MIDI files made by abc2midi: writes $work/N.mid and
# the list "FILE KEY FLAGS TITLE" to $work/list.txt. With "ci", only the tunes marked so.
make_tunes() {
  local only=${1:-} n=0 package path number key flags title file
  command -v abc2midi >/dev/null || { echo "abc2midi is missing (Debian package abcmidi)" >&2; return 2; }
  : >"$work/list.txt"
  while read -r package path number key flags title; do
    [[ -z "$package" || "$package" == \#* ]] && continue
    [[ "$only" == ci && ",$flags," != *,ci,* ]] && continue
    file=$(package_file "$package" "$path") || return 2
    n=$((n + 1))
    # The file's header (what comes before the first tune) and the one tune.
    awk -v x="$number" '
      /^X:/ { seen = 1; split($0, f, /[: \t]+/); on = (f[2] == x) }
      !seen || on { print }' "$file" >"$work/$n.abc"
    grep -q "^X:" "$work/$n.abc" || { echo "no tune X:$number in $path" >&2; return 2; }
    abc2midi "$work/$n.abc" -o "$work/$n.mid" >"$work/$n.log" 2>&1 || true
    [[ -s "$work/$n.mid" ]] || { echo "abc2midi made nothing of $path X:$number" >&2; cat "$work/$n.log" >&2; return 2; }
    echo "$work/$n.mid $key $flags $title" >>"$work/list.txt"
  done <"$(dirname "${BASH_SOURCE[0]}")/key-tunes.txt"
}

# The same tunes as ABC files alone, in $work/tunes (for the scripts that render them).
tunes_folder() {
  make_tunes
  mkdir -p "$work/tunes"
  mv "$work"/*.abc "$work/tunes/"
}
