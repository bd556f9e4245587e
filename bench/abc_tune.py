"""The written chords of an ABC tune as a player plays it: repeats and endings taken in
order, each chord symbol at its bar and its place in the bar, the pickup, the meter, and
the melody's note onsets (to check the reading against the MIDI file abc2midi makes).

Times are in whole notes (Fractions) from the tune's start."""
from fractions import Fraction as F
import re

NOTE = re.compile(r"(\^\^|\^|__|_|=)?([A-Ga-gzxZ])([',]*)(\d*)(/*)(\d*)")
BAR = re.compile(r"(:*\|\]|:*\|\||\|\]|\[\|:*|:+\|+:*|\|+:+|::|:\|[12]?|\|[12]|\[[12]|\||\])")


def length(num, slashes, den):
    n = int(num) if num else 1
    if slashes:
        d = int(den) if den else 2 ** len(slashes)
        return F(n, d)
    return F(n)


class Tune:
    def __init__(self, text):
        self.title = ""
        self.key = ""
        self.meter = F(4, 4)
        self.meter_text = "4/4"
        self.unit = None
        self.body = []
        header = True
        for line in text.splitlines():
            line = line.split("%", 1)[0].rstrip()
            if not line:
                continue
            m = re.match(r"^([A-Za-z]):\s*(.*)$", line)
            if m and (header or m.group(1) in "KMLPQT"):
                field, value = m.group(1), m.group(2).strip()
                if field == "T" and not self.title:
                    self.title = value
                if header and field == "M":
                    self.meter_text = value
                    self.meter = meter_value(value)
                if header and field == "L":
                    self.unit = F(value)
                if field == "K":
                    if header:
                        self.key = value
                    header = False
                if not header and field in "ML":
                    self.body.append("[%s:%s]" % (field, value))
                continue
            if not header:
                self.body.append(line)
        if self.unit is None:
            self.unit = F(1, 16) if self.meter < F(3, 4) else F(1, 8)
        self.first_meter = self.meter
        self.play()

    def tokens(self):
        text = ""
        for line in self.body:
            text += line[:-1] if line.endswith("\\") else line + " "
        i = 0
        while i < len(text):
            c = text[i]
            if c == '"':
                j = text.find('"', i + 1)
                j = len(text) if j < 0 else j
                yield ("chord", text[i + 1:j])
                i = j + 1
                continue
            if c == "!" or c == "+":
                j = text.find(c, i + 1)
                if j > 0 and j - i < 20:
                    i = j + 1
                    continue
                i += 1
                continue
            if c == "{":
                j = text.find("}", i)
                i = len(text) if j < 0 else j + 1
                continue
            if c == "[" and i + 2 < len(text) and text[i + 1].isalpha() and text[i + 2] == ":":
                j = text.find("]", i)
                j = len(text) if j < 0 else j
                yield ("field", text[i + 1:j])
                i = j + 1
                continue
            m = BAR.match(text, i)
            if m and not (c == "[" and i + 1 < len(text) and text[i + 1] in "^=_ABCDEFGabcdefg"):
                yield ("bar", m.group(0))
                i = m.end()
                continue
            if c == "[":  # a chord of notes: its first note's length (or the one after ])
                j = text.find("]", i)
                j = len(text) if j < 0 else j
                inner = NOTE.search(text, i + 1, j)
                m2 = re.match(r"(\d*)(/*)(\d*)", text[j + 1:])
                if m2.group(0):
                    dur = length(*m2.groups())
                elif inner:
                    dur = length(inner.group(4), inner.group(5), inner.group(6))
                else:
                    dur = F(1)
                yield ("note", dur, True)
                i = j + 1 + len(m2.group(0))
                continue
            if c == "(" and i + 1 < len(text) and text[i + 1].isdigit():
                yield ("tuplet", int(text[i + 1]))
                i += 2
                continue
            if c in "<>":
                j = i
                while j < len(text) and text[j] == c:
                    j += 1
                yield ("broken", c, j - i)
                i = j
                continue
            if c == "-":
                yield ("tie",)
                i += 1
                continue
            m = NOTE.match(text, i)
            if m:
                rest = m.group(2) in "zxZ"
                dur = length(m.group(4), m.group(5), m.group(6))
                if m.group(2) == "Z":
                    dur = dur * self.meter / self.unit
                yield ("note", dur, not rest)
                i = m.end()
                continue
            i += 1

    def play(self):
        """Takes the repeats as abc2midi does, giving the chords, bars and onsets."""
        toks = list(self.tokens())
        # [(start, bar index, place in bar, symbol)], written bars' starts, melody onsets
        self.chords, self.bar_starts, self.onsets = [], [], []
        t = F(0)
        bar_start = F(0)
        bar = 0
        meter, unit = self.meter, self.unit
        section = 0
        repeated = False
        skipping = False
        pending_chord = None
        tuplet_left, tuplet_ratio = 0, F(1)
        broken_next = F(1)
        last_note = None  # index in self.notes of the last note, for broken rhythm
        notes = []  # [start, length, sounds, tied-in]
        tie = False
        self.meters = [(F(0), meter)]
        pos = 0
        passes = 0
        while pos < len(toks):
            passes += 1
            if passes > 100000:
                break
            tok = toks[pos]
            kind = tok[0]
            if kind == "bar":
                b = tok[1]
                ending = re.search(r"[12]$", b)
                if skipping:
                    if ending and ending.group(0) == "2" or (not ending and (":" in b or "||" in b or "]" in b)):
                        skipping = False
                    if not (ending and ending.group(0) == "2"):
                        pos += 1
                        continue
                # a bar line: the bar ends here (a zero-length bar is no bar)
                if t > bar_start:
                    self.bar_starts.append(bar_start)
                    bar += 1
                    bar_start = t
                if b.startswith(":") or b == "::" or re.match(r":+\|", b):
                    if not repeated:
                        repeated = True
                        pos = section
                        continue
                    repeated = False
                    section = pos + 1
                if b.endswith(":") or "|:" in b or b == "::":
                    section = pos + 1
                    repeated = False
                if ending and ending.group(0) == "1" and repeated:
                    skipping = True
                pos += 1
                continue
            if skipping:
                pos += 1
                continue
            if kind == "field":
                f, v = tok[1].split(":", 1)
                if f == "M":
                    meter = meter_value(v.strip())
                    self.meters.append((t, meter))
                    if t == 0:
                        self.first_meter = meter
                elif f == "L":
                    unit = F(v.strip())
            elif kind == "chord":
                name = tok[1].strip()
                if re.match(r"^\(?[A-G]", name):
                    pending_chord = name.strip("()")
            elif kind == "tuplet":
                p = tok[1]
                q = {2: 3, 3: 2, 4: 3, 6: 2, 8: 3}.get(p, 2)
                tuplet_left, tuplet_ratio = p, F(q, p)
            elif kind == "broken":
                c, n = tok[1], tok[2]
                frac = F(1, 2 ** n)
                if last_note is not None:
                    st, ln, s, tied = notes[last_note]
                    new = ln * (2 - frac) if c == ">" else ln * frac
                    notes[last_note][1] = new
                    t = st + new
                broken_next = frac if c == ">" else 2 - frac
            elif kind == "tie":
                tie = True
            elif kind == "note":
                dur = tok[1] * unit * broken_next
                broken_next = F(1)
                if tuplet_left:
                    dur *= tuplet_ratio
                    tuplet_left -= 1
                if pending_chord is not None:
                    self.chords.append((t, pending_chord))
                    pending_chord = None
                notes.append([t, dur, tok[2], tie])
                last_note = len(notes) - 1
                tie = False
                t += dur
            pos += 1
        if t > bar_start:
            self.bar_starts.append(bar_start)
        self.end = t
        # A bar cut by a repeat sign (the end of a first time and the pickup played again)
        # is one bar as it sounds.
        merged, k = [], 0
        starts = self.bar_starts + [t]
        while k < len(self.bar_starts):
            start, m = starts[k], self.meter_at(starts[k])
            while k > 0 and starts[k + 1] - start < m and k + 1 < len(self.bar_starts) and starts[k + 2] - start <= m:
                k += 1
            merged.append(start)
            k += 1
        self.bar_starts = merged
        self.onsets = [n[0] for n in notes if n[2] and not n[3]]
        # The pickup: a first bar shorter than the meter's.
        first = self.bar_starts[1] if len(self.bar_starts) > 1 else t
        self.pickup = first if 0 < first < self.first_meter else F(0)

    def regular(self):
        """True when every written bar line after the pickup falls on one grid of the first
        meter's bars (a tune with no meter change whose parts add up to whole bars)."""
        if any(m != self.first_meter for _, m in self.meters):
            return False
        return all((b - self.pickup) % self.first_meter == 0 for b in self.bar_starts[1:])

    def meter_at(self, t):
        m = self.meters[0][1]
        for at, meter in self.meters:
            if at <= t:
                m = meter
        return m

    def place(self, t):
        """The written bar (0 the pickup) and the place in it (whole notes) at time t."""
        import bisect
        i = bisect.bisect_right(self.bar_starts, t) - 1
        bar = i + (0 if self.pickup else 1)
        return bar, t - self.bar_starts[max(i, 0)]


def meter_value(text):
    text = text.strip()
    if text == "C":
        return F(4, 4)
    if text == "C|":
        return F(2, 2)
    try:
        n, d = text.split("/")
        return F(int(n), int(d))
    except ValueError:
        return F(4, 4)


def split_tunes(text):
    tunes, current = [], None
    for line in text.splitlines():
        if line.startswith("X:"):
            current = [line]
            tunes.append(current)
        elif current is not None:
            current.append(line)
    return ["\n".join(t) + "\n" for t in tunes]


PCS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def chord_parts(symbol):
    """Root pitch class, third ('3', 'b3' or None) and seventh ('7', 'b7', 'bb7' or None)."""
    m = re.match(r"^([A-G])([#b]?)(.*)$", symbol)
    if not m:
        return None
    root = (PCS[m.group(1)] + {"#": 1, "b": -1, "": 0}[m.group(2)]) % 12
    q = m.group(3).split("/")[0]
    third = "3"
    if q.startswith("m") and not q.startswith("maj"):
        third = "b3"
    if q.startswith("dim") or q.startswith("o"):
        third = "b3"
    if "sus" in q:
        third = None
    seventh = None
    if re.search(r"maj7|M7|maj9", q):
        seventh = "7"
    elif re.search(r"dim7|o7", q):
        seventh = "bb7"
    elif re.search(r"7|9|11|13", q):
        seventh = "b7"
    return root, third, seventh
