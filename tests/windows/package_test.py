#!/usr/bin/env python3
"""The Windows release packages as a user meets them, under Wine: the zip holds the program,
README, licence and plug-ins, and its program runs; the installer installs silently into
Program Files with a Start-menu entry and an Apps & features entry, and the plug-ins into
the common VST3, CLAP and LV2 folders; the installed program runs, and its uninstaller
takes all of it away.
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


class Zip(unittest.TestCase):
    def test_zip_holds_the_program_readme_and_licence(self):
        path = os.path.join(PACKAGES, "veltrano-%s-windows-x64.zip" % VERSION)
        with zipfile.ZipFile(path) as archive:
            self.assertEqual(sorted(archive.namelist()), [
                "LICENSE.txt", "README.txt", "plugins/", "plugins/veltrano.clap", "plugins/veltrano.lv2/",
                "plugins/veltrano.lv2/manifest.ttl", "plugins/veltrano.lv2/veltrano.dll",
                "plugins/veltrano.lv2/veltrano.ttl", "plugins/veltrano.vst3/", "plugins/veltrano.vst3/Contents/",
                "plugins/veltrano.vst3/Contents/x86_64-win/",
                "plugins/veltrano.vst3/Contents/x86_64-win/veltrano.vst3", "veltrano.com", "veltrano.exe"])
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
                   os.path.join(common, "LV2", "veltrano.lv2", "manifest.ttl")]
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
        # The uninstaller runs a copy of itself and returns at once: wait for its work.
        self.assertEqual(wine(r"C:\Program Files\Veltrano\uninstall.exe", "/S").returncode, 0)
        self.assertTrue(wait_for(lambda: not os.path.exists(program)), os.listdir(program) if os.path.exists(program) else "")
        self.assertFalse(os.path.exists(shortcut))
        for folder in (os.path.join(common, "VST3", "veltrano.vst3"), os.path.join(common, "LV2", "veltrano.lv2"),
                       plugins[1]):
            self.assertFalse(os.path.exists(folder), folder)
        self.assertNotEqual(wine("reg", "query", KEY).returncode, 0)


if __name__ == "__main__":
    PACKAGES, VERSION = os.path.abspath(sys.argv[1]), sys.argv[2]
    del sys.argv[1:3]
    unittest.main(verbosity=2)
