#!/usr/bin/env bash
# Chord-name changes per second with and without Steady names on real MIDI files: the piano
# songs and lessons of pianobooster, the game music of openttd-openmsx (pedalled, rolled
# and arpeggiated piano parts among them), and the tunes of bench/key-tunes.txt.
# Usage: bench/measure_name_changes.sh [build directory]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/debian_files.sh"
files=()
for song in BeginnerCourse/01-StartWithMiddleC BeginnerCourse/02-ChordOfCMajor BeginnerCourse/03-UpAndDown \
            BeginnerCourse/04-ClairDeLaLune BeginnerCourse/05-ChordOfFMajor BeginnerCourse/06-DownAndUp \
            BoosterMusic/01-ClairDeLaLune BoosterMusic/02-LavendersBlue BoosterMusic/03-SkipToMyLoo.mid.gz \
            BoosterMusic/04-FrereJacques BoosterMusic/05-ScarboroughFair.mid.gz BoosterMusic/06-Greensleeves.mid.gz \
            BoosterMusic/07-AmazingGrace.mid.gz; do
  [[ "$song" == *.gz ]] || song="$song.mid"
  file=$(package_file pianobooster "usr/share/doc/pianobooster/courses/$song")
  name=$work/$(basename "$song" .gz)
  if [[ "$song" == *.gz ]]; then gzip -dc "$file" >"$name"; else cp "$file" "$name"; fi
  files+=("$name")
done
music=$(package_file openttd-openmsx usr/share/games/openttd/baseset/openmsx)
files+=("$music"/*.mid)
echo "pianobooster and openttd-openmsx:"
"$build/bench/name_changes" "${files[@]}" | tail -1
echo "every file:"
"$build/bench/name_changes" "${files[@]}"
make_tunes
echo "the tunes of key-tunes.txt:"
"$build/bench/name_changes" "$work"/[0-9]*.mid | tail -1
