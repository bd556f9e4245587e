#!/usr/bin/env python3
"""A WAV file of block chords for the tests of charts from recordings, on both systems:
each chord a second long at 120 BPM (two beats), struck with a piano-like tone (harmonics
falling off, a quick decay), its bass an octave below, in 16-bit stereo at 44.1 kHz.

  chord_wav.py OUT.wav [--silence SECONDS] NOTES...   NOTES: MIDI numbers joined by commas
"""
import math
import struct
import sys
import wave

RATE = 44100


def main():
    args = sys.argv[1:]
    out = args.pop(0)
    lead = 0.0
    if args and args[0] == "--silence":
        args.pop(0)
        lead = float(args.pop(0))
    chords = [[int(n) for n in a.split(",")] for a in args]
    frames = bytearray()
    for _ in range(int(lead * RATE)):
        frames += struct.pack("<hh", 0, 0)
    for notes in chords:
        for i in range(RATE):
            t = i / RATE
            envelope = math.exp(-2.5 * t) * min(1.0, t / 0.005)
            v = 0.0
            for n in notes:
                f = 440.0 * 2 ** ((n - 69) / 12)
                for h in range(1, 7):
                    if f * h < RATE / 2:
                        v += 0.6 ** (h - 1) * math.sin(2 * math.pi * f * h * t)
            s = int(max(-32767, min(32767, 5000 * envelope * v / max(1, len(notes)) * 2)))
            frames += struct.pack("<hh", s, s)
    with wave.open(out, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


if __name__ == "__main__":
    main()
