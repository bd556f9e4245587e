#!/usr/bin/env python3
"""The Windows release packages as a user meets them, under Wine: the zip holds the program,
README and licence, and its program runs; the installer installs silently into Program
Files with a Start-menu entry and an Apps & features entry, the installed program runs, and
its uninstaller takes all of it away.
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
            self.assertEqual(sorted(archive.namelist()), ["LICENSE.txt", "README.txt", "veltrano.exe"])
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
        self.assertEqual(sorted(os.listdir(program)), ["LICENSE.txt", "README.txt", "uninstall.exe", "veltrano.exe"])
        self.assertTrue(os.path.exists(shortcut))
        entry = wine("reg", "query", KEY).stdout
        for value in ("DisplayName    REG_SZ    Veltrano", "DisplayVersion    REG_SZ    " + VERSION,
                      "UninstallString", "QuietUninstallString", "DisplayIcon"):
            self.assertIn(value, entry)
        done = wine(r"C:\Program Files\Veltrano\veltrano.exe", "--self-test")
        self.assertEqual((done.returncode, done.stdout), (0, "Chord engine self-test passed\n"))
        # The uninstaller runs a copy of itself and returns at once: wait for its work.
        self.assertEqual(wine(r"C:\Program Files\Veltrano\uninstall.exe", "/S").returncode, 0)
        self.assertTrue(wait_for(lambda: not os.path.exists(program)), os.listdir(program) if os.path.exists(program) else "")
        self.assertFalse(os.path.exists(shortcut))
        self.assertNotEqual(wine("reg", "query", KEY).returncode, 0)


if __name__ == "__main__":
    PACKAGES, VERSION = os.path.abspath(sys.argv[1]), sys.argv[2]
    del sys.argv[1:3]
    unittest.main(verbosity=2)
