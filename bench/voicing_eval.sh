#!/usr/bin/env bash
# How many of the everyday voicings of bench/voicings.txt the program names as musicians
# accept, in the Standard and the Lead sheet styles with no key, by kind of voicing.
# Usage: bench/voicing_eval.sh [path to veltrano] [--misses]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/app/veltrano}")
python3 - "$binary" "$here/voicings.txt" "${2:-}" <<'PY'
import json, re, subprocess, sys
binary, table, show = sys.argv[1], sys.argv[2], sys.argv[3] == "--misses"

def canonical(symbol):
    s = symbol.replace("\u266d", "b").replace("\u266f", "#").replace("\u2212", "m").replace("\u0394", "maj")
    s = s.replace("\u00f8", "m7b5").replace("\u00b0", "dim").replace("\u2013", "-")
    s = re.sub(r"m7b57", "m7b5", s)
    m = re.match(r"^([A-G][#b]*)(.*?)(/([A-G][#b]*))?$", s)
    if not m:
        return s
    root, suffix, bass = m.group(1), m.group(2), m.group(4)
    if suffix.startswith("+"):
        suffix = "aug" + suffix[1:]
    if suffix.startswith("o"):
        suffix = "dim" + suffix[1:]
    suffix = suffix.replace("(", "").replace(")", "").replace(",", "")
    if suffix == "maj":
        suffix = ""
    return root + suffix + ("/" + bass if bass else "")

rows = []
for line in open(table, encoding="utf-8"):
    if line.startswith("#") or not line.strip():
        continue
    notes, names, kind = [part.strip() for part in line.split("|")]
    rows.append((notes.split(), [canonical(n) for n in names.split(" ; ")], kind))
for style in ("standard", "leadsheet"):
    counts, misses = {}, []
    for notes, accepted, kind in rows:
        out = subprocess.run([binary, "--analyze", ",".join(notes), "--style", style], capture_output=True, text=True).stdout
        shown = json.loads(out)["chord"]["display"]
        good = canonical(shown) in accepted
        named, total = counts.get(kind, (0, 0))
        counts[kind] = (named + good, total + 1)
        if not good:
            misses.append("  %-22s %-18s accepted: %s" % (" ".join(notes), shown, ", ".join(accepted)))
    named = sum(c[0] for c in counts.values())
    print("%s: %d of %d named as accepted (%.1f%%)" % ("Standard" if style == "standard" else "Lead sheet", named, len(rows), 100.0 * named / len(rows)))
    for kind, (n, t) in counts.items():
        print("  %-26s %3d of %3d" % (kind, n, t))
    if show:
        print("\n".join(misses))
PY
