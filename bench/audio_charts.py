#!/usr/bin/env python3
"""--chart of recordings against their written chords: ABC tunes rendered by abc2midi, then
to sound by FluidSynth with Debian's General MIDI fonts, some with room reverberation and
noise added by sox, charted from the WAV file as a user charts a recording (no options),
and scored as bench/song_charts.py scores a MIDI chart (named: the chart chord sounding
most of the written span has the written root, third and seventh). Renderings:
  piano, guitar, organ, strings   the accompaniment alone (abc2midi's bass and chords), one
                                  instrument, dry, at -6 dBFS peak
  piano -30dB                     the piano accompaniment 24 dB quieter
  band                            melody (violin), chords (guitar), bass (acoustic bass)
  band+room                       the band with reverberation and pink noise 40 dB down
  band, other font                the band with the other font (TimGM6mb)
Also the time each chart takes and the seconds of sound charted.

  audio_charts.py TUNES-FOLDER BINARY [--every N [--offset K]] [--jobs N] [--only RENDERING,...]
"""
import argparse
import glob
import json
import multiprocessing
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from abc_tune import Tune, split_tunes  # noqa: E402
from abc_tune import chord_parts  # noqa: E402
from song_charts import midi_file, parts, score, seconds_at  # noqa: E402


def misses(tune, ticks_per_whole, offset, div, tempos, entries):
    """Why written chords were not named: counts of late or early (the written chord is in
    the chart over part of its span), root, third, seventh (the chart chord of most of the
    span differs there first), none (no chord there)."""
    why = {}
    changes = [e for e in entries if e.get("change", True)]
    for k, (t, symbol) in enumerate(tune.chords):
        want = chord_parts(symbol)
        end = tune.chords[k + 1][0] if k + 1 < len(tune.chords) else tune.end
        if want is None or end <= t:
            continue
        s0 = seconds_at(int(t * ticks_per_whole) + offset, div, tempos)
        s1 = seconds_at(int(end * ticks_per_whole) + offset, div, tempos)
        over = [(min(e["end"], s1) - max(e["start"], s0), e) for e in changes if min(e["end"], s1) > max(e["start"], s0)]
        best = max(over, key=lambda x: x[0])[1] if over else None
        got = parts(best) if best else None
        if got == want:
            continue
        if any(parts(e) == want for _, e in over):
            kind = "timing"
        elif got is None:
            kind = "none"
        elif got[0] != want[0]:
            kind = "root"
        elif got[1] != want[1]:
            kind = "third"
        else:
            kind = "seventh missing" if got[2] is None else "seventh added" if want[2] is None else "seventh"
        why[kind] = why.get(kind, 0) + 1
    return why

RATE = 44100  # the rendering's sample rate
FONTS = ["/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"]
# name: (keep the melody, programs for channels 1, 2, 3, font, gain in dB after, room)
RENDERINGS = {
    "piano": (False, (0, 0, 0), 0, 0, False),
    "guitar": (False, (0, 32, 25), 0, 0, False),
    "organ": (False, (0, 19, 19), 0, 0, False),
    "strings": (False, (0, 48, 48), 0, 0, False),
    "piano -30dB": (False, (0, 0, 0), 0, -24, False),
    "band": (True, (40, 32, 25), 0, 0, False),
    "band+room": (True, (40, 32, 25), 0, 0, True),
    "band, other font": (True, (40, 32, 25), 1, 0, False),
}


def varlen(b, j):
    v = 0
    while True:
        c = b[j]
        j += 1
        v = (v << 7) | (c & 0x7F)
        if c < 0x80:
            return v, j


def write_varlen(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.append(0x80 | (v & 0x7F))
        v >>= 7
    return bytes(reversed(out))


def rewrite(src, dst, keep_melody, programs):
    """The file with the melody's notes dropped (unless kept) and each channel's program set."""
    b = open(src, "rb").read()
    out = bytearray(b[:14])
    i = 14
    first = True
    while i + 8 <= len(b):
        n = int.from_bytes(b[i + 4:i + 8], "big")
        j, end, status = i + 8, i + 8 + n, 0
        track = bytearray()
        if first:  # the programs, at the start of the first track
            for ch, prog in enumerate(programs):
                track += bytes([0, 0xC0 | ch, prog])
            first = False
        pending = 0
        while j < end:
            delta, j = varlen(b, j)
            pending += delta
            s = b[j]
            if s == 0xFF or s in (0xF0, 0xF7):
                start = j
                j += 2 if s == 0xFF else 1
                ln, j = varlen(b, j)
                j += ln
                track += write_varlen(pending) + b[start:j]
                pending = 0
                continue
            if s & 0x80:
                status = s
                j += 1
            size = 1 if status >> 4 in (0xC, 0xD) else 2
            data = b[j:j + size]
            j += size
            kind, ch = status >> 4, status & 15
            if kind == 0xC or (kind in (8, 9, 0xA) and ch == 0 and not keep_melody):
                continue
            track += write_varlen(pending) + bytes([status]) + data
            pending = 0
        out += b"MTrk" + len(track).to_bytes(4, "big") + track
        i = end
    open(dst, "wb").write(out)


def render(mid, wav, rendering, work):
    keep, programs, font, gain, room = RENDERINGS[rendering]
    fixed = wav + ".mid"
    rewrite(mid, fixed, keep, programs)
    dry = wav + ".dry.wav"
    subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-r", str(RATE), "-F", dry, FONTS[font], fixed],
                   capture_output=True, check=True)
    effects = ["norm", str(-6 + gain)]
    if room:
        wet = wav + ".wet.wav"
        subprocess.run(["sox", dry, wet, "reverb", "60", "50", "80", "norm", "-6"], check=True, capture_output=True)
        seconds = float(subprocess.run(["soxi", "-D", wet], capture_output=True, text=True).stdout)
        noise = wav + ".noise.wav"
        subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "2", "-b", "16", noise, "synth", str(seconds), "pinknoise", "vol", "-46dB"],
                       check=True, capture_output=True)
        subprocess.run(["sox", "-m", wet, noise, wav], check=True, capture_output=True)
        for f in (wet, noise):
            os.remove(f)
    else:
        subprocess.run(["sox", dry, wav] + effects, check=True, capture_output=True)
    for f in (dry, fixed):
        os.remove(f)


def one(job):
    n, abc, binary, renderings = job
    tune = Tune(abc)
    work = tempfile.mkdtemp()
    src, mid = os.path.join(work, "t.abc"), os.path.join(work, "t.mid")
    open(src, "w").write(abc)
    subprocess.run(["abc2midi", src, "-o", mid, "-quiet", "-silent"], capture_output=True)
    result = {}
    if not os.path.exists(mid) or not tune.chords:
        return n, None
    div, tempos, onsets = midi_file(mid)
    ticks_per_whole = 4 * div
    offset = onsets[0] - int(tune.onsets[0] * ticks_per_whole) if onsets and tune.onsets else 0
    mine = [int(o * ticks_per_whole) + offset for o in tune.onsets]
    if abs(len(mine) - len(onsets)) > 2 or any(abs(a - b) > 2 for a, b in zip(mine[:len(onsets)], onsets)):
        return n, "unsure"
    for r in renderings:
        wav = os.path.join(work, "t.wav")
        render(mid, wav, r, work)
        seconds = float(subprocess.run(["soxi", "-D", wav], capture_output=True, text=True).stdout)
        began = time.monotonic()
        lines = subprocess.run([binary, "--chart", wav, "--json"], capture_output=True, text=True).stdout
        took = time.monotonic() - began
        entries = [json.loads(l) for l in lines.splitlines() if l.strip()]
        w, nm, mv, pl = score(tune, ticks_per_whole, offset, div, tempos, entries, (4, 4))
        result[r] = (w, nm, seconds, took, misses(tune, ticks_per_whole, offset, div, tempos, entries))
        os.remove(wav)
    os.remove(mid)
    os.remove(src)
    os.rmdir(work)
    return n, (tune.title, result)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("binary")
    parser.add_argument("--every", type=int, default=1)
    parser.add_argument("--offset", type=int, default=0, help="with --every: start at this tune")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--only", default="")
    args = parser.parse_args()
    renderings = [r for r in RENDERINGS if not args.only or r in args.only.split(",")]
    tunes = []
    for path in sorted(glob.glob(os.path.join(args.folder, "*.abc"))):
        tunes += split_tunes(open(path, encoding="utf-8", errors="replace").read())
    jobs = [(n, abc, os.path.realpath(args.binary), renderings) for n, abc in enumerate(tunes) if n % args.every == args.offset % args.every]
    totals = {r: [0, 0, 0.0, 0.0, 0.0] for r in renderings}  # written, named, seconds, time, longest
    worst = {r: [] for r in renderings}
    why = {r: {} for r in renderings}
    counted = unsure = failed = 0
    with multiprocessing.Pool(args.jobs) as pool:
        for n, got in pool.imap_unordered(one, jobs):
            if got is None:
                failed += 1
                continue
            if got == "unsure":
                unsure += 1
                continue
            counted += 1
            title, result = got
            for r, (w, nm, seconds, took, missed) in result.items():
                for kind, count in missed.items():
                    why[r][kind] = why[r].get(kind, 0) + count
                t = totals[r]
                t[0] += w
                t[1] += nm
                t[2] += seconds
                t[3] += took
                t[4] = max(t[4], took / max(seconds, 1) * 180)
                if w:
                    worst[r].append((nm / w, title, n))
    print("%d tunes; %d counted, %d not (the ABC reading and abc2midi's differ), %d without chords or MIDI"
          % (len(jobs), counted, unsure, failed))
    print("%-18s %8s %9s %10s %14s" % ("rendering", "named", "chords", "sound", "chart of 3 min"))
    for r in renderings:
        w, nm, seconds, took, longest = totals[r]
        print("%-18s %7.1f%% %9d %9.0fs %7.2fs (%.2fs)" % (r, 100 * nm / max(w, 1), w, seconds, took / max(seconds, 1) * 180,
                                                          longest))
    for r in renderings:
        print("missed, %s: %s" % (r, ", ".join("%s %d" % kv for kv in sorted(why[r].items(), key=lambda kv: -kv[1]))))
    for r in renderings:
        worst[r].sort()
        print("least named, %s: %s" % (r, ", ".join("%s %.0f%% (#%d)" % (t, 100 * x, n) for x, t, n in worst[r][:5])))


if __name__ == "__main__":
    main()
