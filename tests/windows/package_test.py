#!/usr/bin/env python3
"""The Windows release packages as a user meets them, under Wine: the zip holds the program,
README, licence and plug-ins, and its program runs; the installer installs silently into
Program Files with a Start-menu entry and an Apps & features entry, and the plug-ins into
the common VST3, CLAP and LV2 folders; the installed program runs, and its uninstaller
takes all of it away. For this user alone (/CURRENTUSER, or "Only me" on its first page)
all of it goes into the user's own folders and entries instead. A running Veltrano is closed by the installer and the uninstaller
first; the settings folder stays unless an interactive uninstall is told to remove it.
Usage: package_test.py PACKAGES_DIR VERSION   (WINEPREFIX and DISPLAY set by the caller)"""
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(__file__))
from gui_test import wait_for  # noqa: E402

PACKAGES = VERSION = None
KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Veltrano"


def wine(*args, **kwargs):
    return subprocess.run(["wine", *args], capture_output=True, text=True, timeout=120, **kwargs)


def drive_c(*parts):
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", *parts)


def x(*args):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=60).stdout


def window(title):
    ids = x("xdotool", "search", "--onlyvisible", "--name", title).split()
    return ids[0] if ids else ""


def start_installed():
    """The installed program, as the Start menu starts it; running once its window shows."""
    env = dict(os.environ)
    env.pop("VELTRANO_CONFIG_DIR", None)
    process = subprocess.Popen(["wine", r"C:\Program Files\Veltrano\veltrano.exe"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return process, wait_for(lambda: window("^Veltrano$"), 30)


def settings_folder():
    users = drive_c("users")
    for user in os.listdir(users):
        folder = os.path.join(users, user, "AppData", "Roaming", "Veltrano")
        if os.path.isdir(folder):
            return folder
    return ""


def user_folder(*parts):
    """A folder of the prefix's user (Wine's user is the one running the tests)."""
    users = drive_c("users")
    for user in sorted(os.listdir(users)):
        if user != "Public":
            return os.path.join(users, user, *parts)
    return ""


class Zip(unittest.TestCase):
    def test_zip_holds_the_program_readme_and_licence(self):
        path = os.path.join(PACKAGES, "veltrano-%s-windows-x64.zip" % VERSION)
        with zipfile.ZipFile(path) as archive:
            self.assertEqual(sorted(archive.namelist()), [
                "LICENSE.txt", "README.txt", "plugins/", "plugins/veltrano-audio.clap",
                "plugins/veltrano-audio.vst3/", "plugins/veltrano-audio.vst3/Contents/",
                "plugins/veltrano-audio.vst3/Contents/x86_64-win/",
                "plugins/veltrano-audio.vst3/Contents/x86_64-win/veltrano-audio.vst3",
                "plugins/veltrano.clap", "plugins/veltrano.lv2/",
                "plugins/veltrano.lv2/manifest.ttl", "plugins/veltrano.lv2/veltrano-audio.dll",
                "plugins/veltrano.lv2/veltrano-audio.ttl", "plugins/veltrano.lv2/veltrano.dll",
                "plugins/veltrano.lv2/veltrano.ttl", "plugins/veltrano.vst3/", "plugins/veltrano.vst3/Contents/",
                "plugins/veltrano.vst3/Contents/x86_64-win/",
                "plugins/veltrano.vst3/Contents/x86_64-win/veltrano.vst3", "veltrano.com", "veltrano.exe"])
            # The licence, with the notices of what the programs and plug-ins carry.
            licence = archive.read("LICENSE.txt").decode()
            for part in ("License: Expat", "Files: dpf/*", "License: ISC", "Files: mingw-w64/*", "License: ZPL-2.1",
                         "GCC-exception-3.1"):
                self.assertIn(part, licence)
            with tempfile.TemporaryDirectory() as folder:
                archive.extractall(folder)
                done = wine(os.path.join(folder, "veltrano.exe"), "--version")
                self.assertEqual((done.returncode, done.stdout), (0, "veltrano %s\n" % VERSION))


class Installer(unittest.TestCase):
    def test_install_run_and_uninstall(self):
        program = drive_c("Program Files", "Veltrano")
        shortcut = drive_c("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "Veltrano.lnk")
        setup = os.path.join(PACKAGES, "veltrano-%s-windows-x64-setup.exe" % VERSION)
        self.assertEqual(wine(setup, "/S").returncode, 0)
        self.assertTrue(wait_for(lambda: os.path.exists(os.path.join(program, "uninstall.exe"))))
        self.assertEqual(sorted(os.listdir(program)),
                         ["LICENSE.txt", "README.txt", "uninstall.exe", "veltrano.com", "veltrano.exe"])
        self.assertTrue(os.path.exists(shortcut))
        common = drive_c("Program Files", "Common Files")
        plugins = [os.path.join(common, "VST3", "veltrano.vst3", "Contents", "x86_64-win", "veltrano.vst3"),
                   os.path.join(common, "CLAP", "veltrano.clap"),
                   os.path.join(common, "LV2", "veltrano.lv2", "veltrano.dll"),
                   os.path.join(common, "LV2", "veltrano.lv2", "manifest.ttl"),
                   os.path.join(common, "VST3", "veltrano-audio.vst3", "Contents", "x86_64-win", "veltrano-audio.vst3"),
                   os.path.join(common, "CLAP", "veltrano-audio.clap"),
                   os.path.join(common, "LV2", "veltrano.lv2", "veltrano-audio.dll")]
        for plugin in plugins:
            self.assertTrue(os.path.exists(plugin), plugin)
        entry = wine("reg", "query", KEY).stdout
        for value in ("DisplayName    REG_SZ    Veltrano", "DisplayVersion    REG_SZ    " + VERSION,
                      "UninstallString", "QuietUninstallString", "DisplayIcon"):
            self.assertIn(value, entry)
        done = wine(r"C:\Program Files\Veltrano\veltrano.exe", "--self-test")
        self.assertEqual((done.returncode, done.stdout), (0, "Chord engine self-test passed\n"))
        done = wine(r"C:\Program Files\Veltrano\veltrano.com", "--version")
        self.assertEqual((done.returncode, done.stdout), (0, "veltrano %s\n" % VERSION))
        # Installing again over a running Veltrano closes it first (it keeps its settings).
        running, shown = start_installed()
        self.assertTrue(shown, "the installed program did not show its window")
        self.assertEqual(wine(setup, "/S").returncode, 0)
        self.assertEqual(running.wait(30), 0)
        self.assertTrue(settings_folder(), "no settings folder")
        # The uninstaller runs a copy of itself and returns at once: wait for its work. It
        # closes the running program first, so no program file stays behind.
        running, shown = start_installed()
        self.assertTrue(shown, "the installed program did not show its window")
        self.assertEqual(wine(r"C:\Program Files\Veltrano\uninstall.exe", "/S").returncode, 0)
        self.assertEqual(running.wait(30), 0)
        self.assertTrue(wait_for(lambda: not os.path.exists(program)), os.listdir(program) if os.path.exists(program) else "")
        self.assertFalse(os.path.exists(shortcut))
        for folder in (os.path.join(common, "VST3", "veltrano.vst3"), os.path.join(common, "LV2", "veltrano.lv2"),
                       os.path.join(common, "VST3", "veltrano-audio.vst3"), plugins[1], plugins[5]):
            self.assertFalse(os.path.exists(folder), folder)
        self.assertNotEqual(wine("reg", "query", KEY).returncode, 0)
        self.assertTrue(settings_folder(), "a silent uninstall removed the settings")

    def test_interactive_uninstall_offers_to_remove_the_settings(self):
        setup = os.path.join(PACKAGES, "veltrano-%s-windows-x64-setup.exe" % VERSION)
        program = drive_c("Program Files", "Veltrano")
        self.assertEqual(wine(setup, "/S").returncode, 0)
        self.assertTrue(wait_for(lambda: os.path.exists(os.path.join(program, "uninstall.exe"))))
        running, shown = start_installed()
        self.assertTrue(shown)
        uninstaller = subprocess.Popen(["wine", r"C:\Program Files\Veltrano\uninstall.exe"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def answer(title, keys):
            """Waits for a window of the uninstaller and sends it keys."""
            if not wait_for(lambda: window(title), 30):
                return False
            x("xdotool", "windowactivate", "--sync", window(title))
            x("xdotool", "key", "--delay", "100", *keys)
            return True
        # It asks before closing the running program, then asks to uninstall, then whether
        # the settings go too, then says it is done.
        self.assertTrue(answer("^Veltrano Uninstall$", ["Return"]), "no question about the running program")
        self.assertEqual(running.wait(30), 0)
        self.assertTrue(answer("^Veltrano Uninstall: Confirmation$", ["Return"]), "no confirmation page")
        self.assertTrue(answer("^Veltrano Uninstall$", ["y"]), "no question about the settings")
        self.assertTrue(wait_for(lambda: not settings_folder(), 30), "the settings folder was not removed")
        self.assertTrue(answer("^Veltrano Uninstall: Completed$", ["Return"]), "no last page")
        self.assertEqual(uninstaller.wait(60), 0)
        self.assertTrue(wait_for(lambda: not os.path.exists(program)))


class ForThisUser(unittest.TestCase):
    """What an install for this user alone puts where, and its uninstaller takes it away."""

    def setUp(self):
        self.setup = os.path.join(PACKAGES, "veltrano-%s-windows-x64-setup.exe" % VERSION)
        self.program = user_folder("AppData", "Local", "Programs", "Veltrano")
        self.shortcut = user_folder("AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                                    "Veltrano.lnk")
        common = user_folder("AppData", "Local", "Programs", "Common")
        self.plugins = [os.path.join(common, "VST3", "veltrano.vst3", "Contents", "x86_64-win", "veltrano.vst3"),
                        os.path.join(common, "CLAP", "veltrano.clap"),
                        user_folder("AppData", "Roaming", "LV2", "veltrano.lv2", "veltrano.dll"),
                        os.path.join(common, "VST3", "veltrano-audio.vst3", "Contents", "x86_64-win",
                                     "veltrano-audio.vst3"),
                        os.path.join(common, "CLAP", "veltrano-audio.clap"),
                        user_folder("AppData", "Roaming", "LV2", "veltrano.lv2", "veltrano-audio.dll")]
        self.key = KEY.replace("HKLM", "HKCU")

    def check_installed_and_uninstall(self):
        self.assertTrue(wait_for(lambda: os.path.exists(os.path.join(self.program, "uninstall.exe"))))
        self.assertEqual(sorted(os.listdir(self.program)),
                         ["LICENSE.txt", "README.txt", "uninstall.exe", "veltrano.com", "veltrano.exe"])
        self.assertTrue(os.path.exists(self.shortcut))
        for plugin in self.plugins:
            self.assertTrue(os.path.exists(plugin), plugin)
        entry = wine("reg", "query", self.key).stdout
        self.assertIn("InstallLocation", entry)
        self.assertNotEqual(wine("reg", "query", KEY).returncode, 0)  # nothing for the machine
        self.assertFalse(os.path.exists(drive_c("Program Files", "Veltrano")))
        uninstaller = os.path.join(self.program, "uninstall.exe")
        self.assertEqual(wine(uninstaller, "/S").returncode, 0)
        self.assertTrue(wait_for(lambda: not os.path.exists(self.program)))
        self.assertFalse(os.path.exists(self.shortcut))
        for plugin in self.plugins:
            self.assertFalse(os.path.exists(os.path.dirname(plugin) if plugin.endswith(".dll") else plugin), plugin)
        self.assertNotEqual(wine("reg", "query", self.key).returncode, 0)

    def test_silent_install_for_this_user(self):
        self.assertEqual(wine(self.setup, "/S", "/CURRENTUSER").returncode, 0)
        self.check_installed_and_uninstall()

    def test_the_first_page_asks_whom_for(self):
        installer = subprocess.Popen(["wine", self.setup], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            # Whom for (Everyone is chosen for an administrator): Only me, then Next; the
            # licence, the plug-ins, the folder (the user's own), and the last page.
            self.assertTrue(wait_for(lambda: window("^Veltrano Setup"), 30), "no installer window")
            x("xdotool", "windowactivate", "--sync", window("^Veltrano Setup"))
            x("xdotool", "key", "--delay", "300", "alt+o", "Return")
            for title in ("License Agreement", "Installation Options", "Installation Folder", "Completed"):
                self.assertTrue(wait_for(lambda: window("^Veltrano Setup: " + title), 30), title)
                x("xdotool", "windowactivate", "--sync", window("^Veltrano Setup: " + title))
                x("xdotool", "key", "--delay", "300", "Return")
            self.assertEqual(installer.wait(60), 0)
        finally:
            if installer.poll() is None:
                installer.kill()
        self.check_installed_and_uninstall()


if __name__ == "__main__":
    PACKAGES, VERSION = os.path.abspath(sys.argv[1]), sys.argv[2]
    del sys.argv[1:3]
    unittest.main(verbosity=2)
