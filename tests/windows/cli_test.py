#!/usr/bin/env python3
"""The command-line modes of the real veltrano.exe under Wine: exit codes, console text,
the files beside the program (UTF-16, CR LF), PNG sizes and colours at known points, Chinese
captions, wide paths, and bad input that leaves no partial file.
Usage: cli_test.py VELTRANO_EXE [TEST...]   (Wine from PATH; WINEPREFIX and DISPLAY as the caller
set them; TEST: a class or Class.method, as unittest takes them)"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

EXE = None
# The command-line cases both programs are checked on.
CASES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "cli_cases.json")


def read_png(path):
    """Width, height and a pixel function (r, g, b, a) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, width, height, kind = 8, b"", 0, 0, 0
    while at < len(data):
        length, name = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if name == b"IHDR":
            width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and kind in (2, 6) and interlace == 0, "unexpected PNG format"
        elif name == b"IDAT":
            idat += body
        at += 12 + length
    channels = 4 if kind == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind_of, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind_of == 1:
                row[i] = (row[i] + a) & 0xFF
            elif kind_of == 2:
                row[i] = (row[i] + b) & 0xFF
            elif kind_of == 3:
                row[i] = (row[i] + (a + b) // 2) & 0xFF
            elif kind_of == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(row)
        previous = row

    def pixel(x, y):
        r = rows[y][x * channels:(x + 1) * channels]
        return tuple(r) + ((255,) if channels == 3 else ())

    return width, height, pixel


def close(color, want, slack=12):
    return all(abs(a - b) <= slack for a, b in zip(color, want))


class Program:
    """veltrano.exe copied into a fresh folder (so its files beside it are its own)."""

    def __init__(self, folder_name="program"):
        self.root = tempfile.mkdtemp(prefix="veltrano-win-")
        self.folder = os.path.join(self.root, folder_name)
        os.makedirs(self.folder)
        self.exe = os.path.join(self.folder, "veltrano.exe")
        shutil.copy(EXE, self.exe)
        console = os.path.splitext(EXE)[0] + ".com"  # the console twin, built beside it
        if os.path.exists(console):
            shutil.copy(console, os.path.join(self.folder, "veltrano.com"))

    def run(self, *args, stdin=b""):
        command = ["wine", self.exe, *args]
        try:
            done = subprocess.run(command, input=stdin, capture_output=True, cwd=self.root, timeout=120)
        except subprocess.TimeoutExpired:
            # On a loaded machine Wine can leave a starting process hanging before the
            # program runs (seen with two cores and the window tests beside): once more.
            print("cli_test: no answer in 120 s, run again:", " ".join(args), file=sys.stderr)
            done = subprocess.run(command, input=stdin, capture_output=True, cwd=self.root, timeout=240)
        if done.returncode != 0 and not done.stdout and not done.stderr:
            # Under load Wine now and then ends a starting process before its first line; the
            # program says why whenever it fails, so a silent failure is Wine's: once more.
            print("cli_test: the program did not start, run again:", " ".join(args), file=sys.stderr)
            done = subprocess.run(command, input=stdin, capture_output=True, cwd=self.root, timeout=240)
        return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")

    def file(self, name):
        return os.path.join(self.folder, name)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Modes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.app = Program()

    @classmethod
    def tearDownClass(cls):
        cls.app.remove()

    def test_the_shared_cases(self):
        """The cases the Linux program is checked on too (tests/e2e/cli_cases.json): one table."""
        with open(CASES, encoding="utf-8") as f:
            cases = json.load(f)
        self.assertGreater(len(cases), 30)
        for case in cases:
            with self.subTest(case["what"]):
                code, out, err = self.app.run(*case["args"], stdin=case.get("stdin", "").encode())
                self.assertEqual(code, case["exit"], err)
                if "out" in case:
                    self.assertEqual(out, case["out"])
                if "outStarts" in case:
                    self.assertTrue(out.startswith(case["outStarts"]), out[:80])
                if "outEnds" in case:
                    self.assertTrue(out.endswith(case["outEnds"]), out[-80:])
                for part in case.get("outHas", []):
                    self.assertIn(part, out)
                for part in case.get("errHas", []):
                    self.assertIn(part, err)
                if "errLines" in case:
                    self.assertEqual(err.count("\n"), case["errLines"], err)
                lines = out.split("\n")
                for i, parts in enumerate(case.get("outLines", [])):
                    for part in parts:
                        self.assertIn(part, lines[i])

    def test_self_test_prints_once_and_writes_its_file(self):
        code, out, err = self.app.run("--self-test")
        self.assertEqual((code, out, err), (0, "Chord engine self-test passed\n", ""))
        with open(self.app.file("self_test_result.txt"), "rb") as f:
            self.assertEqual(f.read(), b"Chord engine self-test passed\r\n")

    def test_list_midi_writes_its_file(self):
        self.app.run("--list-midi")
        with open(self.app.file("midi_devices.txt"), "rb") as f:
            self.assertEqual(f.read(), "daw_port=0\r\n".encode("utf-16-le"))


class Console(unittest.TestCase):
    """Typed in a console, `veltrano` is the console twin: the prompt waits for it, its
    output comes before the next prompt, and its exit code is the prompt's ERRORLEVEL."""

    @classmethod
    def setUpClass(cls):
        cls.app = Program()

    @classmethod
    def tearDownClass(cls):
        cls.app.remove()

    def prompt(self, line):
        # Delayed expansion: !ERRORLEVEL! is read after the command ran, not when the line is parsed.
        done = subprocess.run(["wine", "cmd", "/v:on", "/c", line + " & echo code=!ERRORLEVEL!"],
                              capture_output=True, cwd=self.app.folder, timeout=240)
        return done.stdout.decode("utf-8", "replace").replace("\r\n", "\n")

    def test_the_prompt_runs_the_console_twin_and_gets_its_exit_code(self):
        self.assertTrue(os.path.exists(self.app.file("veltrano.com")))
        # The prompt tries .COM before .EXE, so `veltrano` is the twin; the twin alone runs.
        pathext = self.prompt("echo %PATHEXT%").upper()
        self.assertLess(pathext.index(".COM"), pathext.index(".EXE"), pathext)
        self.assertTrue(self.prompt("veltrano.com --version").endswith("veltrano 1.1.1\ncode=0\n"))
        self.assertTrue(self.prompt("veltrano --version").endswith("veltrano 1.1.1\ncode=0\n"))
        out = self.prompt("veltrano --analyze 60,x")
        self.assertTrue(out.endswith("code=2\n"), out)
        out = self.prompt("veltrano --analyze 60,64,67 --key C")
        self.assertIn('"symbol":"Cmaj"', out)
        self.assertTrue(out.endswith("}\ncode=0\n"), out)

    def test_both_programs_carry_the_manifest(self):
        for name in ("veltrano.exe", "veltrano.com"):
            with open(self.app.file(name), "rb") as f:
                data = f.read()
            for text in (b"PerMonitorV2", b"<longPathAware", b"Microsoft.Windows.Common-Controls",
                         b"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", b'level="asInvoker"'):
                self.assertIn(text, data, name)


class Pictures(unittest.TestCase):
    def setUp(self):
        self.app = Program()

    def tearDown(self):
        self.app.remove()

    def picture(self, *args):
        out = os.path.join(self.app.root, "out.png")
        code, _, err = self.app.run(*args[:1], *([out] if args[0] != "--glyph" else []), *args[1:],
                                    *([out] if args[0] == "--glyph" else []))
        self.assertEqual(code, 0, err)
        return read_png(out)

    def test_glyphs_ink_inside_their_box(self):
        for name in ("notehead", "sharp", "flat", "natural"):
            w, h, px = self.picture("--glyph", name)
            self.assertEqual((w, h), (200, 200))
            self.assertTrue(close(px(2, 2), (255, 255, 255, 255)), name)
            ink = sum(1 for y in range(0, 200, 4) for x in range(0, 200, 4) if px(x, y)[0] < 128)
            self.assertGreater(ink, 40, name)
        w, h, px = self.picture("--glyph", "unknown")
        self.assertTrue(all(close(px(x, y), (255, 255, 255, 255)) for x in range(0, 200, 20) for y in range(0, 200, 20)))

    def test_main_view_and_strip(self):
        w, h, px = self.picture("--screenshot", "--notes", "60,64,67", "--key", "C")
        self.assertEqual((w, h), (920, 520))
        self.assertTrue(close(px(5, 5), (27, 27, 27, 255)), px(5, 5))  # the header bar
        self.assertTrue(close(px(900, 300), (249, 249, 249, 255)), px(900, 300))  # the window
        self.assertTrue(close(px(100, 148), (204, 51, 36, 255), 20), px(100, 148))  # the root's chip
        # The keyboard: middle C (the root) in the accent colour, D white, E and G grey.
        key = lambda white: int(white * 920 / 52 + 920 / 104)
        self.assertTrue(close(px(key(23), 510), (204, 51, 36, 255), 20), px(key(23), 510))
        self.assertTrue(close(px(key(24), 510), (255, 255, 255, 255)), px(key(24), 510))
        self.assertTrue(close(px(key(25), 510), (140, 140, 140, 255), 20), px(key(25), 510))
        w, h, px = self.picture("--screenshot", "--strip")
        self.assertEqual((w, h), (1920, 100))
        self.assertTrue(close(px(5, 5), (14, 17, 22, 255)), px(5, 5))
        w, h, _ = self.picture("--screenshot", "--width", "1280")
        self.assertEqual((w, h), (1280, 520))
        # The dark palette: the window dark, the staff on its paper, the header as before.
        w, h, px = self.picture("--screenshot", "--notes", "60,64,67", "--theme", "dark")
        self.assertTrue(close(px(5, 5), (27, 27, 27, 255)), px(5, 5))
        self.assertTrue(close(px(900, 300), (22, 23, 26, 255)), px(900, 300))
        self.assertTrue(close(px(110, 300), (219, 219, 214, 255)), px(110, 300))

    def test_typing_window_and_chinese_captions(self):
        w, h, px = self.picture("--typing", "--notes", "60,64")
        self.assertEqual((w, h), (608, 198))
        self.assertTrue(close(px(146 + 17, 140), (204, 51, 36, 255), 20))  # A plays 60
        self.assertTrue(close(px(146 + 38 + 17, 140), (255, 255, 255, 255)))  # S does not
        self.assertTrue(close(px(146 + 76 + 17, 140), (204, 51, 36, 255), 20))  # D plays 64

        def caption_ink(px, x0, y0, x1, y1):
            return sum(1 for y in range(y0, y1) for x in range(x0, x1) if px(x, y)[0] > 100)

        _, _, english = self.picture("--typing")
        _, _, chinese = self.picture("--typing", "--zh")
        # "INPUT" and "HOME ROW PLAYS NOTES" in English, 输入 and 主键区演奏音符 in Chinese.
        for x0, y0, x1, y1 in ((24, 28, 124, 42), (146, 28, 366, 42)):
            self.assertGreater(caption_ink(chinese, x0, y0, x1, y1), 10)
            self.assertNotEqual(caption_ink(chinese, x0, y0, x1, y1), caption_ink(english, x0, y0, x1, y1))


class WidePaths(unittest.TestCase):
    def test_program_folder_and_output_with_other_scripts(self):
        app = Program("Veltrano \u2013 \u548c\u5f26")
        try:
            code, out, _ = app.run("--self-test")
            self.assertEqual((code, out), (0, "Chord engine self-test passed\n"))
            self.assertTrue(os.path.exists(app.file("self_test_result.txt")))
            out = os.path.join(app.root, "\u5347\u53f7 \u266f.png")
            code, _, err = app.run("--glyph", "sharp", out)
            self.assertEqual(code, 0, err)
            self.assertEqual(read_png(out)[:2], (200, 200))
        finally:
            app.remove()


    def test_a_folder_past_260_characters(self):
        # Two folder names of 150 characters: the program's own path is over 300 long, and
        # what it writes beside itself (its self-test result) is there.
        app = Program(os.path.join("d" * 150, "e" * 150))
        try:
            self.assertGreater(len(app.exe), 300)
            code, out, _ = app.run("--self-test")
            self.assertEqual((code, out), (0, "Chord engine self-test passed\n"))
            self.assertTrue(os.path.exists(app.file("self_test_result.txt")))
        finally:
            app.remove()


class BadInput(unittest.TestCase):
    def setUp(self):
        self.app = Program()

    def tearDown(self):
        self.app.remove()

    def test_failures_leave_no_partial_file(self):
        root = self.app.root
        folder = os.path.join(root, "a-folder")
        os.makedirs(folder)
        rows = [
            (["--screenshot", os.path.join(root, "missing", "x.png")], 1),
            (["--screenshot", folder], 1),
            (["--glyph", "sharp", os.path.join(root, "missing", "x.png")], 1),
            (["--typing", folder], 1),
            (["--screenshot", "OUT", "--width", "-5"], 1),
            (["--screenshot", "OUT", "--width", "1000000000"], 1),
            (["--screenshot", "OUT", "--width", "abc"], 1),
            (["--typing", "OUT", "--base", "1000000000000"], 0),
            (["--typing", "OUT", "--base", "-1000000000000"], 0),
            (["--analyze", "60,-1"], 2),
            (["--analyze", "60,128"], 2),
        ]
        for args, expected in rows:
            out = os.path.join(root, "out.png")
            if os.path.exists(out):
                os.remove(out)
            args = [out if a == "OUT" else a for a in args]
            before = set(os.listdir(root)) | set(os.listdir(folder))
            code, _, err = self.app.run(*args)
            self.assertEqual(code, expected, (args, err))
            self.assertLessEqual(err.count("\n"), 1, err)
            left = (set(os.listdir(root)) | set(os.listdir(folder))) - before - {"out.png"}
            self.assertEqual(left, set(), args)  # no partial or temporary file
            if expected != 0 and "OUT" in [a if a != out else "OUT" for a in args]:
                self.assertFalse(os.path.exists(out), args)

    def test_outputs_that_are_devices_are_refused(self):
        # NUL is a device on Windows, not a file to replace: one line, and a nonzero exit.
        song = os.path.join(self.app.root, "song.mid")
        track = bytes([0, 0x90, 60, 90, 0, 64, 90, 0, 67, 90, 0x83, 0x60, 0x80, 60, 0, 0, 64, 0, 0, 67, 0, 0, 0xFF, 0x2F, 0])
        with open(song, "wb") as f:
            f.write(b"MThd" + (6).to_bytes(4, "big") + bytes([0, 0, 0, 1, 1, 0xE0]) + b"MTrk" + len(track).to_bytes(4, "big") + track)
        for args, expected in ((["--chart", song, "--musicxml", "NUL"], 2), (["--chart", song, "--midi-out", "NUL"], 2),
                               (["--screenshot", "NUL"], 1)):
            code, out, err = self.app.run(*args)
            self.assertEqual(code, expected, (args, err))
            self.assertIn("it is not a regular file", err, args)
            self.assertEqual(err.count("\n"), 1, err)
        code, out, _ = self.app.run("--chart", song)
        self.assertEqual(code, 0)
        self.assertIn("C", out)


class Recordings(unittest.TestCase):
    """Charts of recordings: a WAV file by the program's own reader, FLAC through Media
    Foundation, the same block chords the Linux tests chart (tests/e2e/chord_wav.py)."""

    def setUp(self):
        self.app = Program()

    def tearDown(self):
        self.app.remove()

    def test_a_wav_file_is_charted_with_its_seconds(self):
        wav = self.app.file("song.wav")
        chords = ["48,60,64,67", "45,57,60,64", "41,57,60,65", "43,59,62,65,67"] * 2
        subprocess.run([sys.executable, os.path.join(os.path.dirname(CASES), "chord_wav.py"), wav] + chords, check=True)
        code, out, err = self.app.run("--chart", wav, "--json")
        self.assertEqual(code, 0, err)
        named = [json.loads(line) for line in out.splitlines() if line.strip()]
        named = [(n["start"], n["chord"]["display"]) for n in named if n["chord"] and n["change"]]
        self.assertEqual([d for _, d in named], ["Cmaj", "Am", "Fmaj", "G7"] * 2, out[:400])
        for i, (start, _) in enumerate(named[1:], 1):
            self.assertAlmostEqual(start, i, delta=0.12)
        code, out, err = self.app.run("--chart", wav, "--tempo", "120", "--first-beat", "0")
        self.assertEqual(code, 0, err)
        self.assertIn("| Cmaj  Am | Fmaj  G7 |", out)

    def test_what_cannot_be_read_is_said_in_one_line(self):
        bad = self.app.file("bad.wav")
        with open(bad, "wb") as f:
            f.write(b"RIFF\x04\x00\x00\x00WAVE")
        code, out, err = self.app.run("--chart", bad)
        self.assertEqual((code, out), (2, ""))
        self.assertIn("bad.wav: ", err)
        self.assertEqual(err.count("\n"), 1, err)


if __name__ == "__main__":
    EXE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
