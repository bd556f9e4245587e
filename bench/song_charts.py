#!/usr/bin/env python3
"""--chart on whole songs against their written chords: ABC tunes with chord symbols,
rendered by abc2midi (melody on channel 1, bass on 2, chords on 3) and charted as a user
charts them (no options), as the accompaniment alone (--channels 2,3) and as the chord
channel alone (--channels 3). For each binary given, side by side:
  named     written chords whose chart chord (the one sounding most of the written span)
            has the written root, third and seventh;
  misplaced of the written chord changes named so, the share whose chart chord does not
            start at the written bar and beat;
  pickups   tunes whose chart has the written pickup (or none when none is written).

  song_charts.py TUNES-FOLDER BINARY [BINARY...]   (each *.abc in the folder, split at X:)
"""
import glob
import json
import os
import struct
import subprocess
import sys
import tempfile
from fractions import Fraction as F

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from abc_tune import Tune, chord_parts, split_tunes  # noqa: E402


def midi_file(path):
    """(division, tempo changes [(tick, micros)], melody onsets on channel 1)."""
    b = open(path, "rb").read()
    div = struct.unpack(">H", b[12:14])[0]
    tempos, onsets = [], []
    i = 14
    while i + 8 <= len(b):
        n = struct.unpack(">I", b[i + 4:i + 8])[0]
        j, end, tick, status = i + 8, i + 8 + n, 0, 0
        while j < end:
            v = 0
            while True:
                c = b[j]; j += 1; v = (v << 7) | (c & 0x7F)
                if c < 0x80:
                    break
            tick += v
            s = b[j]
            if s == 0xFF or s in (0xF0, 0xF7):
                ty = b[j + 1] if s == 0xFF else None
                j += 2 if s == 0xFF else 1
                ln = 0
                while True:
                    c = b[j]; j += 1; ln = (ln << 7) | (c & 0x7F)
                    if c < 0x80:
                        break
                if ty == 0x51:
                    tempos.append((tick, int.from_bytes(b[j:j + 3], "big")))
                j += ln
                continue
            if s & 0x80:
                status = s
                j += 1
            size = 1 if status >> 4 in (0xC, 0xD) else 2
            if status >> 4 == 9 and status & 15 == 0 and b[j + 1] > 0:
                onsets.append(tick)
            j += size
        i = end
    return div, sorted(tempos), sorted(onsets)


def seconds_at(tick, div, tempos):
    s, last, micros = 0.0, 0, 500000
    for t, m in tempos:
        if t >= tick:
            break
        s += (t - last) * micros / 1e6 / div
        last, micros = t, m
    return s + (tick - last) * micros / 1e6 / div


def chart(binary, mid, args):
    text = subprocess.run([binary, "--chart", mid] + args, capture_output=True, text=True).stdout
    lines = subprocess.run([binary, "--chart", mid, "--json"] + args, capture_output=True, text=True).stdout
    entries = [json.loads(l) for l in lines.splitlines() if l.strip()]
    meter = (4, 4)  # as written: 6/8 is not 3/4
    for line in text.splitlines():
        if line.startswith("Time: "):
            n, d = line[6:].split()[0].split("/")
            meter = (int(n), int(d))
    return text, entries, meter


def parts(entry):
    c = entry.get("chord")
    if not c or c.get("name") in (None, "Single note", "Unclassified", "Interval") or entry.get("change") is False:
        return None
    labels = [t["label"] for t in c["tones"]]
    third = next((l for l in labels if l in ("3", "b3")), None)
    seventh = next((l for l in labels if l in ("7", "b7", "bb7")), None)
    return c["rootPc"], third, seventh


def score(tune, ticks_per_whole, offset, div, tempos, entries, meter):
    """(written, named, changes, placed, pickup right) of one chart."""
    changes = [e for e in entries if e.get("change", True)]
    written = named = moves = placed = 0
    prev = None
    denominator = meter[1]
    for k, (t, symbol) in enumerate(tune.chords):
        want = chord_parts(symbol)
        if want is None:
            continue
        end = tune.chords[k + 1][0] if k + 1 < len(tune.chords) else tune.end
        if end <= t:
            continue
        s0 = seconds_at(int(t * ticks_per_whole) + offset, div, tempos)
        s1 = seconds_at(int(end * ticks_per_whole) + offset, div, tempos)
        best, cover = None, 0.0
        for e in changes:
            c = min(e["end"], s1) - max(e["start"], s0)
            if c > cover:
                best, cover = e, c
        written += 1
        got = parts(best) if best else None
        ok = got == want
        named += ok
        if want != prev and ok:
            moves += 1
            bar, into = tune.place(t)
            beat = 1 + float(into * denominator)
            if best["bar"] == bar and abs(best["beat"] - beat) < 0.05:
                placed += 1
        prev = want
    return written, named, moves, placed


def pickup_of(entries, meter):
    if not entries:
        return F(0)
    first = entries[0]
    if first["bar"] != 0:
        return F(0)
    return F(meter[0], meter[1]) - F(first["beat"] - 1).limit_denominator(64) / meter[1]


def main():
    folder, binaries = sys.argv[1], sys.argv[2:]
    tunes, collection = [], []
    for path in sorted(glob.glob(os.path.join(folder, "*.abc"))):
        found = split_tunes(open(path, encoding="utf-8", errors="replace").read())
        tunes += found
        collection += [os.path.basename(path)] * len(found)
    by_file = {}
    work = tempfile.mkdtemp()
    modes = [("whole", []), ("accompaniment", ["--channels", "2,3"]), ("chord channel", ["--channels", "3"])]
    totals = {(b, m): [0, 0, 0, 0, 0] for b in binaries for m, _ in modes}
    regular = {(b, m): [0, 0] for b in binaries for m, _ in modes}  # changes named, misplaced
    regular_tunes = 0
    unsure = failed = counted = 0
    worst = []
    for n, abc in enumerate(tunes):
        tune = Tune(abc)
        src, mid = os.path.join(work, "t.abc"), os.path.join(work, "t.mid")
        open(src, "w").write(abc)
        subprocess.run(["abc2midi", src, "-o", mid, "-quiet", "-silent"], capture_output=True)
        if not os.path.exists(mid) or not tune.chords:
            failed += 1
            continue
        div, tempos, onsets = midi_file(mid)
        os.remove(mid) if False else None
        ticks_per_whole = 4 * div
        offset = onsets[0] - int(tune.onsets[0] * ticks_per_whole) if onsets and tune.onsets else 0
        mine = [int(o * ticks_per_whole) + offset for o in tune.onsets]
        if abs(len(mine) - len(onsets)) > 2 or any(abs(a - b) > 2 for a, b in zip(mine[:len(onsets)], onsets)):
            unsure += 1  # the reading of the ABC text and abc2midi's differ: not counted
            os.remove(mid)
            continue
        counted += 1
        is_regular = tune.regular()
        regular_tunes += is_regular
        for b in binaries:
            for m, args in modes:
                text, entries, meter = chart(b, mid, args)
                w, nm, mv, pl = score(tune, ticks_per_whole, offset, div, tempos, entries, meter)
                pk = pickup_of(entries, meter) == tune.pickup
                tot = totals[(b, m)]
                for i, v in enumerate((w, nm, mv, pl, pk)):
                    tot[i] += v
                if is_regular:
                    regular[(b, m)][0] += mv
                    regular[(b, m)][1] += mv - pl
                if m == "whole" and b == binaries[-1] and w:
                    worst.append((nm / w, tune.title, n))
                    per = by_file.setdefault(collection[n], [0, 0, 0, 0, 0, 0])
                    for i, v in enumerate((w, nm, mv, pl, pk, 1)):
                        per[i] += v
        os.remove(mid)
    print("%d tunes; %d counted, %d not (the ABC reading and abc2midi's differ), %d without chords or MIDI"
          % (len(tunes), counted, unsure, failed))
    print("%-32s %-14s %8s %10s %8s" % ("binary", "input", "named", "misplaced", "pickups"))
    for b in binaries:
        for m, _ in modes:
            w, nm, mv, pl, pk = totals[(b, m)]
            print("%-32s %-14s %7.1f%% %9.1f%% %7.1f%%" % (os.path.relpath(b)[-32:], m, 100 * nm / max(w, 1),
                                                    100 * (mv - pl) / max(mv, 1), 100 * pk / max(counted, 1)))
    print("misplaced in the %d tunes whose written bars are regular (one meter, parts of whole bars):" % regular_tunes)
    for b in binaries:
        print("  %-30s %s" % (os.path.relpath(b)[-30:], "  ".join(
            "%s %.1f%%" % (m, 100 * regular[(b, m)][1] / max(regular[(b, m)][0], 1)) for m, _ in modes)))
    if len(by_file) > 1:
        print("whole files, last binary, by collection:")
        for name, (w, nm, mv, pl, pk, count) in sorted(by_file.items()):
            print("  %-20s %4d tunes %7.1f%% named %6.1f%% misplaced %6.1f%% pickups"
                  % (name, count, 100 * nm / max(w, 1), 100 * (mv - pl) / max(mv, 1), 100 * pk / max(count, 1)))
    worst.sort()
    print("least named (whole, last binary):", ", ".join("%s %.0f%% (#%d)" % (t, 100 * r, n) for r, t, n in worst[:8]))


if __name__ == "__main__":
    main()
