#!/usr/bin/env python3
"""The interactive veltrano.exe under Wine in a private Xvfb with openbox, driven by xdotool:
start-up and first frame, the typing window and its notes, the pedal, silencing, the strip
and its exact restore, the pin, the language, the menus, the DAW status box, the update
check against a local TLS server, and Alt+F4.
Usage: gui_test.py VELTRANO_EXE [TEST...]   (WINEPREFIX and DISPLAY set by the caller: an X
server with a window manager, on which the Wine server was started)"""
import json
import os
import socket
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from cli_test import read_png, close  # noqa: E402

EXE = None
CRASH_EXE = None
HOLD_EXE = None  # tests/windows/hold_file.cpp


def x(*args):
    return subprocess.run(list(args), env=os.environ, capture_output=True, text=True, timeout=60).stdout


def wait_for(condition, seconds=10.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def settle(seconds, reason):
    """Lets time pass where there is nothing to wait for; `reason` names the assumption."""
    del reason
    time.sleep(seconds)


def origin(window):
    """The root coordinates of a window's top-left corner."""
    info = x("xwininfo", "-id", window)
    return (int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1)),
            int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1)))


class RunningApp:
    def __init__(self, extra_env=None, exe=None, settings=None):
        self.root = tempfile.mkdtemp(prefix="veltrano-wingui-")
        self.exe = os.path.join(self.root, "veltrano.exe")
        if settings is not None:
            os.makedirs(os.path.join(self.root, "config"))
            with open(os.path.join(self.root, "config", "settings.json"), "w") as f:
                json.dump(settings, f)
        shutil.copy(exe or EXE, self.exe)
        env = dict(os.environ, VELTRANO_CONFIG_DIR="Z:" + os.path.join(self.root, "config").replace("/", "\\"))
        env.update(extra_env or {})
        self.output = open(os.path.join(self.root, "output.txt"), "wb")  # closed in close()
        self.process = subprocess.Popen(["wine", self.exe], env=env, cwd=self.root, stdout=self.output,
                                        stderr=subprocess.STDOUT)
        self.started = wait_for(lambda: self.window("^Veltrano$") and "Render entry" in self.render_log(), 30)
        # Started means framed too: state changes Wine makes while the window manager is
        # still taking the window on (topmost among them) can be lost under Wine.
        self.started = self.started and wait_for(self.framed, 10)

    def settings_have(self, text):
        """Whether the program's settings file, as it is now, holds `text`."""
        try:
            with open(os.path.join(self.root, "config", "settings.json")) as f:
                return text in f.read()
        except OSError:
            return False

    def framed(self):
        main = self.window("^Veltrano$")
        return bool(main) and re.search(r"_NET_FRAME_EXTENTS\(CARDINAL\) = [1-9]",
                                         x("xprop", "-id", main, "_NET_FRAME_EXTENTS")) is not None

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        self.output.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def file(self, name):
        try:
            with open(os.path.join(self.root, name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def trace(self):
        return self.file("trace.log").decode("utf-16-le", "replace")

    def render_log(self):
        return self.file("render.log").decode("utf-8", "replace")

    def window(self, title):
        ids = x("xdotool", "search", "--onlyvisible", "--name", title).split()
        return ids[0] if ids else ""

    def visible_window(self, title, seconds=10.0):
        """The id of a window once it is viewable ("" if it never is): under load Wine can
        take a moment to show a window again, and can hide it for a moment between two
        searches, so the id found is the one used."""
        found = []
        wait_for(lambda: found.append(self.window(title)) or found[-1], seconds)
        return found[-1] if found else ""

    def activate(self):
        x("xdotool", "windowactivate", "--sync", self.window("^Veltrano$"))

    def key(self, *keys):
        self.activate()
        x("xdotool", "key", "--delay", "40", *keys)

    def key_until(self, keys, text, tries=3):
        """Sends keys until `text` shows in the trace: under Wine a key sent while the window
        takes the focus can be lost."""
        for _ in range(tries):
            before = self.trace().count(text)
            self.key(*keys)
            if wait_for(lambda: self.trace().count(text) > before, 4):
                return True
        return False

    def wait_trace(self, text, seconds=10.0):
        return wait_for(lambda: text in self.trace(), seconds)

    def wait_render(self, text, seconds=10.0):
        return wait_for(lambda: text in self.render_log(), seconds)

    def click(self, cx, cy):
        """A click at client coordinates of the main window (Wine's X window is the client area)."""
        self.activate()
        x("xdotool", "mousemove", "--window", self.window("^Veltrano$"), str(cx), str(cy), "click", "1")

    def click_until_seen(self, cx, cy, tries=3):
        """Clicks until the program traces the click: under Wine a click can be lost while
        the window takes the focus."""
        line = "LBtnDown: raw=(%d,%d)" % (cx, cy)
        for _ in range(tries):
            before = self.trace().count(line)
            self.click(cx, cy)
            if wait_for(lambda: self.trace().count(line) > before, 4):
                return True
        return False

    def open_menu(self, cx, cy, tries=3):
        """Clicks until a popup menu shows: under Wine a click right after a menu closed can
        be lost."""
        for _ in range(tries):
            self.click(cx, cy)
            if wait_for(lambda: self.popup_menu(), 4):
                return True
        return False

    def popup_menu(self):
        for wid in x("xdotool", "search", "--onlyvisible", "--class", "veltrano.exe").split():
            info = x("xwininfo", "-id", wid)
            if "Override Redirect State: yes" in info and "IsViewable" in info:
                return wid
        return ""

    def exit_code(self, seconds=15):
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            return None


class Interactive(unittest.TestCase):
    def setUp(self):
        self.app = RunningApp()
        self.assertTrue(self.app.started, self.app.file("output.txt"))

    def tearDown(self):
        self.app.close()

    def test_start_first_frame_and_alt_f4(self):
        self.assertIn("startup: primary=1 windowDpi=96 client=920x520\n", self.app.trace())
        self.assertTrue(self.app.wait_trace("DAW MIDI In: status=2 hr=0x80040154\n"), self.app.trace())
        main = self.app.visible_window("^Veltrano$")
        self.assertTrue(main, "the main window is not visible")
        ox, oy = origin(main)
        shot = os.path.join(self.app.root, "shot.png")

        def header_dark():
            x("import", "-window", "root", shot)
            w, h, px = read_png(shot)
            # The header bar (dark) under the title and the window (light) below it.
            return any(close(px(ox + 500, y), (27, 27, 27, 255)) for y in range(oy, min(h, oy + 120), 4))
        self.assertTrue(wait_for(header_dark, 10))
        self.app.key("alt+F4")
        self.assertEqual(self.app.exit_code(), 0)

    def test_typing_window_pedal_and_silence(self):
        self.assertTrue(self.app.key_until(["ctrl+k"], "ToggleTyping: show at "), self.app.trace())
        self.assertTrue(wait_for(lambda: self.app.window("^Virtual Keyboard - Veltrano$")))
        self.app.activate()
        x("xdotool", "keydown", "a", "keydown", "d", "keydown", "g")
        self.assertTrue(self.app.wait_render("  strip=0 notes=3 60 64 67\r\n"), self.app.render_log()[-300:])
        # Ctrl+C copies the chord: the clipboard, opened for the program's window, reaches
        # the X selection through Wine.
        x("xdotool", "key", "ctrl+c")
        self.assertTrue(wait_for(lambda: x("xclip", "-o", "-selection", "clipboard") == "Cmaj", 10),
                        x("xclip", "-o", "-selection", "clipboard"))
        x("xdotool", "keyup", "a", "keyup", "d", "keyup", "g")
        self.assertTrue(wait_for(lambda: self.app.render_log().endswith("notes=0\r\n  AnalyzeChord done\r\n")))
        # Tab holds a note after its key comes up; letting go of Tab ends it.
        x("xdotool", "keydown", "Tab", "key", "h")
        self.assertTrue(self.app.wait_render("notes=1 69\r\n"))
        settle(0.5, "the release of h has been handled: the pedal holds the note")
        self.assertTrue(self.app.render_log().endswith("notes=1 69\r\n  AnalyzeChord done\r\n"),
                        self.app.render_log()[-200:])
        x("xdotool", "keyup", "Tab")
        self.assertTrue(wait_for(lambda: self.app.render_log().endswith("notes=0\r\n  AnalyzeChord done\r\n")))
        # Ctrl+Shift+K silences what is held.
        x("xdotool", "keydown", "j")
        self.assertTrue(self.app.wait_render("notes=1 71\r\n"))
        self.app.key("ctrl+shift+k")
        self.assertTrue(wait_for(lambda: self.app.render_log().endswith("notes=0\r\n  AnalyzeChord done\r\n")))
        x("xdotool", "keyup", "j")

    def test_the_sound_says_why_it_is_unavailable(self):
        # Wine's MIDI mapper has no synthesizer here (its ALSA and Pulse drivers are off):
        # the sound says why it is unavailable, and the typed notes still show.
        self.app.close()
        self.app = RunningApp(settings={"sound": True})
        self.assertTrue(self.app.started)
        self.assertTrue(self.app.wait_trace("Sound unavailable: the system's MIDI synthesizer did not open: "),
                        self.app.trace())
        self.assertTrue(self.app.key_until(["ctrl+k"], "ToggleTyping: show at "), self.app.trace())
        self.app.activate()
        x("xdotool", "keydown", "a", "keydown", "d", "keydown", "g")
        self.assertTrue(self.app.wait_render("  strip=0 notes=3 60 64 67\r\n"), self.app.render_log()[-300:])
        x("xdotool", "keyup", "a", "keyup", "d", "keyup", "g")

    def test_pin_strip_and_its_exact_restore_and_language(self):
        # The pin (Wine tells the window manager of topmost windows only at times: the trace
        # line is the check here).
        self.assertTrue(self.app.click_until_seen(820, 40), self.app.trace())
        self.assertTrue(self.app.wait_trace("TogglePinned: pinned=1 stripMode=0\n"), self.app.trace())
        # The strip band along the bottom, then the window exactly where it was, still pinned.
        self.assertTrue(self.app.key_until(["F11"], "SetStripMode(1): "), self.app.trace())
        self.assertIn("SetStripMode(1): dpi=96 scale=1.00 win=(0,700,1280,800) client=(1280,100)\n", self.app.trace())
        self.assertTrue(self.app.wait_render("  strip=1 notes=0\r\n"))
        self.assertTrue(self.app.key_until(["F11"], "SetStripMode(0): "), self.app.trace())
        restored = re.search(r"SetStripMode\(0\): win=\((-?\d+),(-?\d+),(-?\d+),(-?\d+)\) client=\((\d+),(\d+)\)",
                             self.app.trace())
        self.assertIsNotNone(restored)
        self.assertEqual(restored.group(5, 6), ("920", "520"))
        # The language button: the window paints again, and "Sustain" becomes 延音.
        main = self.app.visible_window("^Veltrano$")
        self.assertTrue(main, "the main window is not visible")
        ox, oy = origin(main)

        def sustain_label(name):
            shot = os.path.join(self.app.root, name)
            x("import", "-window", "root", shot)
            _, _, px = read_png(shot)
            return [px(ox + cx, oy + cy) for cy in range(520 - 124, 520 - 106) for cx in range(78, 166)]
        settle(0.5, "the restored window's frame is on the screen")
        english = sustain_label("en.png")
        renders = self.app.render_log().count("Render entry")
        self.assertTrue(self.app.click_until_seen(864, 41), self.app.trace())
        self.assertIn("logical=(864,41)", self.app.trace())
        self.assertTrue(wait_for(lambda: self.app.render_log().count("Render entry") > renders))
        self.assertTrue(wait_for(lambda: sustain_label("zh.png") != english, 10), "the label did not change")

    def test_clicked_keys_play_and_a_drag_follows(self):
        main = self.app.visible_window("^Veltrano$")
        kw = 920.0 / 52
        self.app.activate()
        x("xdotool", "mousemove", "--window", main, str(int(23.5 * kw)), "500", "mousedown", "1")
        self.assertTrue(self.app.wait_render("  strip=0 notes=1 60\r\n"), self.app.render_log()[-300:])
        x("xdotool", "mousemove", "--window", main, str(int(24.5 * kw)), "500")
        self.assertTrue(self.app.wait_render("  strip=0 notes=1 62\r\n"), self.app.render_log()[-300:])
        x("xdotool", "mouseup", "1")
        self.assertTrue(wait_for(lambda: self.app.render_log().endswith("notes=0\r\n  AnalyzeChord done\r\n")),
                        self.app.render_log()[-300:])

    def test_typing_keys_follow_their_place_on_other_layouts(self):
        # A French (AZERTY) layout, which Wine reads when the program starts: the key that
        # says Q sits where A is on a US keyboard and plays C.
        self.app.close()
        self.assertEqual(subprocess.run(["setxkbmap", "fr"]).returncode, 0)
        try:
            self.app = RunningApp()
            self.assertTrue(self.app.started)
            self.assertTrue(self.app.key_until(["ctrl+k"], "ToggleTyping: show at "), self.app.trace())
            self.app.activate()
            x("xdotool", "keydown", "q")
            self.assertTrue(self.app.wait_render("  strip=0 notes=1 60\r\n"), self.app.render_log()[-300:])
            x("xdotool", "keyup", "q")
            self.assertTrue(wait_for(lambda: self.app.render_log().endswith("notes=0\r\n  AnalyzeChord done\r\n")))
        finally:
            subprocess.run(["setxkbmap", "us"])

    def test_icon_buttons_show_their_tips(self):
        main = self.app.visible_window("^Veltrano$")

        def popups():
            found = set()
            for wid in x("xdotool", "search", "--onlyvisible", "--class", "veltrano.exe").split():
                info = x("xwininfo", "-id", wid)
                if "Override Redirect State: yes" in info and "IsViewable" in info:
                    found.add(wid)
            return found
        before = popups()
        self.app.activate()
        x("xdotool", "mousemove", "--window", main, "818", "40")
        x("xdotool", "mousemove", "--window", main, "820", "41")
        self.assertTrue(wait_for(lambda: popups() - before, 10), "no tip over the pin")

    def test_chinese_menus_show_their_characters(self):
        # The prefix links a CJK font to the system's UI fonts: a Chinese menu draws its
        # characters, not empty boxes. "全部设备" (All Devices) is all characters: a box is two
        # sides and a top and bottom, so no column of it crosses more than two strokes.
        self.assertTrue(self.app.click_until_seen(864, 41), self.app.trace())
        self.assertTrue(self.app.wait_render("Render entry", 10))
        self.assertTrue(self.app.open_menu(400, 40), "no device menu")
        # The popup found may be a tooltip that closes as the menu opens: look again until
        # a popup answers with its place.
        place = {}

        def menu_place():
            info = x("xwininfo", "-id", self.app.popup_menu() or "0")
            found = [re.search(pattern, info) for pattern in
                     (r"Absolute upper-left X:\s+(-?\d+)", r"Absolute upper-left Y:\s+(-?\d+)", r"Width:\s+(\d+)")]
            if all(found):
                place["at"] = [int(f.group(1)) for f in found]
            return "at" in place
        self.assertTrue(wait_for(menu_place, 10), "the device menu gives no place")
        mx, my, mw = place["at"]
        shot = os.path.join(self.app.root, "menu.png")
        x("import", "-window", "root", shot)
        _, _, px = read_png(shot)
        x("xdotool", "key", "Escape")

        def dark(cx, cy):
            r, g, b = px(cx, cy)[:3]
            return r + g + b < 3 * 170
        crossings = 0
        for cx in range(mx + 2, mx + mw - 2):
            runs, inside = 0, False
            for cy in range(my + 2, my + 22):  # the first item's row
                if dark(cx, cy) and not inside:
                    runs += 1
                inside = dark(cx, cy)
            crossings += runs >= 3
        self.assertGreater(crossings, 6, "the Chinese menu item shows no characters (see %s)" % shot)

    def test_the_apps_dark_theme(self):
        # Settings > Personalization > Colours, apps: dark. The next paint reads it.
        key = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"
        x("wine", "reg", "add", key, "/v", "AppsUseLightTheme", "/t", "REG_DWORD", "/d", "0", "/f")
        try:
            main = self.app.visible_window("^Veltrano$")
            self.assertTrue(main, "the main window is not visible")
            ox, oy = origin(main)
            shot = os.path.join(self.app.root, "dark.png")

            def window_dark():
                self.app.click(864, 41)  # the language button: a paint
                x("import", "-window", "root", shot)
                _, _, px = read_png(shot)
                return sum(px(ox + 900, oy + 300)[:3]) < 3 * 48
            self.assertTrue(wait_for(window_dark, 15), "the window is not drawn dark (see %s)" % shot)
        finally:
            x("wine", "reg", "delete", key, "/v", "AppsUseLightTheme", "/f")

    def test_maximized_strip_and_minimized_close_keep_the_place(self):
        # A run that starts where the settings put it, is maximized, goes to the strip and
        # back, and is closed while minimized: the file keeps that place (not the minimized
        # window's -32000 or the maximized one's), and says it was maximized.
        self.app.close()
        config = os.path.join(tempfile.mkdtemp(prefix="veltrano-wingui-config-"), "config")
        os.makedirs(config)
        with open(os.path.join(config, "settings.json"), "w") as f:
            f.write('{"position": {"x": 100, "y": 90}}')
        self.app = RunningApp({"VELTRANO_CONFIG_DIR": "Z:" + config.replace("/", "\\")})
        self.assertTrue(self.app.started)
        main = self.app.visible_window("^Veltrano$")
        self.assertTrue(main)

        def state():
            return x("xprop", "-id", main, "_NET_WM_STATE")
        x("wmctrl", "-i", "-r", main, "-b", "add,maximized_vert,maximized_horz")
        self.assertTrue(wait_for(lambda: "MAXIMIZED_HORZ" in state()), state())
        # F11 from a maximized window and back: maximized again.
        self.assertTrue(self.app.key_until(["F11"], "SetStripMode(1): "), self.app.trace())
        self.assertTrue(self.app.wait_render("  strip=1 notes=0\r\n"))
        self.assertTrue(self.app.key_until(["F11"], "SetStripMode(0): "), self.app.trace())
        self.assertIn("SetStripMode(0): win=(100,90,", self.app.trace())
        self.assertTrue(wait_for(lambda: "MAXIMIZED_HORZ" in state()), state())
        x("xdotool", "windowminimize", "--sync", main)
        self.assertTrue(wait_for(lambda: "HIDDEN" in state()), state())
        x("wmctrl", "-c", "Veltrano", "-F")
        self.assertEqual(self.app.exit_code(), 0)
        with open(os.path.join(config, "settings.json")) as f:
            saved = json.load(f)
        shutil.rmtree(os.path.dirname(config), ignore_errors=True)
        self.assertTrue(saved["maximized"], saved)
        self.assertEqual(saved["position"], {"x": 100, "y": 90})

    def test_menus_and_the_daw_status_box(self):
        # The key menu: Key: Auto, Key: Detect, then C# F# B E A D ...; D major is the eighth item.
        self.assertTrue(self.app.open_menu(620, 40), "no key menu")
        x("xdotool", "key", "--delay", "60", *(["Down"] * 8), "Return")
        self.assertTrue(wait_for(lambda: not self.app.popup_menu()))
        # The device menu: All Devices, a separator, the status box, rescan.
        self.assertTrue(self.app.open_menu(400, 40), "no device menu")
        x("xdotool", "key", "--delay", "60", "Down", "Down", "Return")
        self.assertTrue(wait_for(lambda: self.app.window("^DAW Playback$")), "no status box")
        box = self.app.window("^DAW Playback$")
        x("xdotool", "windowactivate", "--sync", box)
        x("xdotool", "key", "Return")
        self.assertTrue(wait_for(lambda: not self.app.window("^DAW Playback$")))
        self.assertTrue(wait_for(lambda: self.app.settings_have('"key": "D"')))

    @unittest.skipUnless(HOLD_EXE or "--hold-exe" in sys.argv, "no file holder given")
    def test_a_setting_survives_a_file_held_elsewhere(self):
        # Another program holds settings.json with no sharing for 2.5 s while the pin is
        # changed: saved once it lets go; held again while the program closes: saved at close.
        config = os.path.join(self.app.root, "config", "settings.json")

        def hold(ms):
            ready = os.path.join(self.app.root, "held")
            if os.path.exists(ready):
                os.remove(ready)
            holder = subprocess.Popen(["wine", HOLD_EXE, "Z:" + config.replace("/", "\\"), str(ms),
                                       "Z:" + ready.replace("/", "\\")], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.assertTrue(wait_for(lambda: os.path.exists(ready), 20), "the holder did not start")
            return holder

        # The first window of a run can take a while to take clicks under Wine.
        x("xdotool", "windowactivate", "--sync", self.app.window("^Veltrano$"))
        self.assertTrue(self.app.click_until_seen(820, 40, tries=6), self.app.trace())
        self.assertTrue(wait_for(lambda: self.app.settings_have('"pinned": true')), "the first change was not saved")
        holder = hold(2500)
        self.assertTrue(self.app.click_until_seen(820, 40), self.app.trace())
        self.assertEqual(holder.wait(30), 0)
        self.assertTrue(wait_for(lambda: self.app.settings_have('"pinned": false'), 10), "the change made while held was lost")
        self.assertIn("settings: not written (try 1), trying again", self.app.trace())  # it was held
        holder = hold(1500)
        self.assertTrue(self.app.click_until_seen(820, 40), self.app.trace())
        x("wmctrl", "-c", "Veltrano", "-F")
        self.assertEqual(self.app.exit_code(), 0)
        self.assertEqual(holder.wait(30), 0)
        self.assertTrue(self.app.settings_have('"pinned": true'), "the change made while held was lost at close")

    def test_the_right_click_menus_submenus(self):
        # Shift+F10 opens it at Copy; Down to Display (after Names and Numerals), Right
        # into it at Middle C: C3, Down to C4. The pointer stays off the window, so that no
        # tip passes for the menu; Wine can lose a key right after the window takes the
        # focus: the whole walk again then.
        x("xdotool", "mousemove", "5", "5")
        for _ in range(3):
            x("xdotool", "windowactivate", "--sync", self.app.window("^Veltrano$"))
            x("xdotool", "key", "shift+F10")
            if not wait_for(lambda: self.app.popup_menu(), 4):
                continue
            x("xdotool", "key", "--delay", "150", "Down", "Down", "Down", "Right", "Down", "Return")
            if wait_for(lambda: self.app.settings_have('"middleC": "C4"'), 5):
                break
            x("xdotool", "key", "Escape", "Escape")
        self.assertTrue(self.app.settings_have('"middleC": "C4"'), "Middle C: C4 was not chosen")

UPDATE = {}  # exe, tls, port, source: the program built against a local update service


class UpdateCheck(unittest.TestCase):
    """The update check against a local TLS server on localhost with a test authority,
    which the program built for it trusts in addition to the system's."""

    def setUp(self):
        if not UPDATE:
            self.skipTest("no update build given")
        self.dir = tempfile.mkdtemp(prefix="veltrano-winupdate-")
        tls = UPDATE["tls"]
        for name in ("test", "rogue"):
            if not os.path.exists(os.path.join(tls, name + "-server.pem")):
                subprocess.run(["bash", os.path.join(UPDATE["source"], "tests/e2e/make_test_ca.sh"), tls, name], check=True)
        # The desktop's handler for addresses, as Wine's browser launcher finds it: records them.
        bin_dir = os.path.join(self.dir, "bin")
        os.makedirs(bin_dir)
        recorder = os.path.join(bin_dir, "xdg-open")
        with open(recorder, "w") as f:
            f.write('#!/bin/sh\necho "$1" >> "%s"\n' % os.path.join(self.dir, "opened.txt"))
        os.chmod(recorder, 0o755)
        self.env = {"PATH": bin_dir + os.pathsep + os.environ.get("PATH", "")}
        self.server = None

    def tearDown(self):
        if UPDATE:
            self.stop()
            shutil.rmtree(self.dir, ignore_errors=True)

    def serve(self, status, body, certs="test"):
        self.stop()
        config = os.path.join(self.dir, "config.json")
        with open(config, "w") as f:
            f.write('{"status": %d, "body": %s}' % (status, json.dumps(body)))
        tls = UPDATE["tls"]
        self.server = subprocess.Popen(
            ["python3", os.path.join(UPDATE["source"], "tests/e2e/update_server.py"), str(UPDATE["port"]),
             os.path.join(tls, certs + "-server.pem"), os.path.join(tls, certs + "-server.key"), config,
             os.path.join(self.dir, "requests.txt")], stdout=subprocess.PIPE, text=True)
        self.assertEqual(self.server.stdout.readline().strip(), "ready")

    def stop(self):
        if self.server is not None:
            self.server.terminate()
            self.server.wait(10)
            self.server.stdout.close()
            self.server = None

    def boxes(self, app, title):
        """The shown boxes titled `title` (one titled like the main window is not it)."""
        ids = x("xdotool", "search", "--onlyvisible", "--name", "^" + title + "$").split()
        main = app.window("^Veltrano$")
        return [i for i in ids if i != main] if title == "Veltrano" else ids

    def check_box(self, app, title, keys):
        """Answers the box titled `title` once it shows (under load Wine can hide a window
        for a moment between two searches: the id found is the one used)."""
        found = []
        self.assertTrue(wait_for(lambda: found.append(self.boxes(app, title)) or found[-1], 30), "no box " + title)
        x("xdotool", "windowactivate", "--sync", found[-1][0])
        settle(0.2, "the activated box takes the keyboard")
        x("xdotool", "key", *keys)
        self.assertTrue(wait_for(lambda: not self.boxes(app, title), 10), "the box " + title + " stayed")

    def check(self, app, title, keys):
        """Clicks the update button and answers the box titled `title`."""
        app.click_until_seen(900, 40)
        self.check_box(app, title, keys)

    def opened(self):
        path = os.path.join(self.dir, "opened.txt")
        if not os.path.exists(path):
            return ""
        with open(path) as f:
            return f.read()

    def test_newer_version_opens_the_page_and_failures_say_so(self):
        self.serve(200, '{"latestVersion": "1.1.2", "downloadUrl": "https://github.com/veltrano/releases"}')
        app = RunningApp(self.env, exe=UPDATE["exe"])
        try:
            self.assertTrue(app.started, app.file("output.txt"))
            self.check(app, "New Version Available", ["Return"])  # Yes
            self.assertTrue(wait_for(lambda: self.opened() != "", 20), app.file("output.txt"))
            self.assertEqual(self.opened(), "https://github.com/veltrano/releases\n")
            with open(os.path.join(self.dir, "requests.txt")) as f:
                first = f.readline()
            self.assertEqual(first, "/update?app_id=veltrano&platform=windows&channel=stable Veltrano/1.0\n")
            # An address of another host is refused; a certificate of another authority and a
            # closed port fail.
            self.serve(200, '{"latestVersion": "1.2", "downloadUrl": "https://github.com.evil.example/x"}')
            self.check(app, "New Version Available", ["Return"])
            self.check(app, "Veltrano", ["Return"])
            self.serve(200, '{"latestVersion": "9.9", "downloadUrl": "https://github.com/x"}', certs="rogue")
            self.check(app, "Veltrano", ["Return"])
            self.stop()
            self.check(app, "Veltrano", ["Return"])
            self.assertEqual(self.opened(), "https://github.com/veltrano/releases\n")
            # Up to date, asked twice in quick succession: one request, one box.
            self.serve(200, '{"latestVersion": "1.1.1"}')
            requests = os.path.join(self.dir, "requests.txt")
            with open(requests) as f:
                before = len(f.readlines())
            app.click(900, 40)
            app.click(900, 40)
            self.check_box(app, "Veltrano", ["Return"])
            settle(1, "a second request would have reached the server")
            with open(requests) as f:
                self.assertEqual(len(f.readlines()), before + 1)
        finally:
            app.close()


    def test_a_server_that_never_answers_and_a_closed_port_fail_in_time(self):
        """Offline or behind a dead end, the failure box comes within the 15 s the check
        is bounded by: a server that takes the connection and says nothing, then none."""
        listener = socket.socket()
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", UPDATE["port"]))
        listener.listen(8)
        app = RunningApp(self.env, exe=UPDATE["exe"])
        try:
            self.assertTrue(app.started, app.file("output.txt"))
            for case in ("silent", "closed"):
                if case == "closed":
                    listener.close()
                # Timed from the click the program saw: under load a click can be lost and sent again.
                self.assertTrue(app.click_until_seen(900, 40), app.trace())
                start = time.monotonic()
                self.assertTrue(wait_for(lambda: self.boxes(app, "Veltrano"), 25), case + ": no failure box")
                took = time.monotonic() - start
                self.assertLess(took, 17, "%s: the failure box came after %.1f s" % (case, took))
                self.check_box(app, "Veltrano", ["Return"])
        finally:
            app.close()
            listener.close()

class WebView(unittest.TestCase):
    def test_the_web_view_answers_curl_on_the_linux_side(self):
        # A free port of this machine (Wine's sockets are the host's).
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        app = RunningApp(settings={"webView": True, "webViewPort": port})
        try:
            self.assertTrue(app.started, app.file("output.txt"))
            self.assertTrue(app.wait_trace("web view: serving http://127.0.0.1:%d/" % port), app.trace())
            url = "http://127.0.0.1:%d/" % port

            def curl(*args):
                return x("curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "10", *args)
            self.assertEqual(curl(url), "200")
            self.assertEqual(curl("-H", "Host: elsewhere.example:%d" % port, url), "421")
            self.assertEqual(curl("-X", "POST", url), "405")
            self.assertEqual(curl(url + "settings.json"), "404")
            stream = subprocess.run(["curl", "-s", "-N", "--max-time", "3", url + "events"], capture_output=True, text=True)
            self.assertIn('data: {"symbol":""', stream.stdout)
        finally:
            app.close()


class Crash(unittest.TestCase):
    @unittest.skipUnless(CRASH_EXE or "--crash-exe" in sys.argv, "no test-only crash build given")
    def test_a_crash_writes_the_crash_line(self):
        app = RunningApp(exe=CRASH_EXE)
        try:
            self.assertTrue(app.started, app.file("output.txt"))
            with open(os.path.join(app.root, "crash-now"), "w"):
                pass
            code = app.exit_code(30)
            self.assertIsNotNone(code, "the crash did not end the program")
            self.assertNotEqual(code, 0)
            line = app.file("crash.log").decode("utf-16-le", "replace")
            self.assertRegex(line, r"^Veltrano crash: exception 0xC0000005 at 0x[0-9A-F]{16}\n$")
        finally:
            app.close()


if __name__ == "__main__":
    EXE = os.path.abspath(sys.argv.pop(1))
    if "--update-exe" in sys.argv:
        at = sys.argv.index("--update-exe")
        UPDATE.update(exe=os.path.abspath(sys.argv[at + 1]), tls=sys.argv[at + 2], port=int(sys.argv[at + 3]),
                      source=sys.argv[at + 4])
        del sys.argv[at:at + 5]
    if "--crash-exe" in sys.argv:
        at = sys.argv.index("--crash-exe")
        CRASH_EXE = os.path.abspath(sys.argv[at + 1])
        del sys.argv[at:at + 2]
    if "--hold-exe" in sys.argv:
        at = sys.argv.index("--hold-exe")
        HOLD_EXE = os.path.abspath(sys.argv[at + 1])
        del sys.argv[at:at + 2]
    unittest.main(verbosity=2)
