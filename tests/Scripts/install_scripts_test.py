#!/usr/bin/env python3
"""The scripts that write outside the build: `scripts/run --install` clears
its install folder only when it is Velto's own, and the desktop entry's
installer replaces a link at the entry's path instead of writing through it.

    install_scripts_test.py <source root>
"""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = None


def check_prefix(prefix, home):
    """Exit code and error text of velto_check_install_prefix PREFIX."""
    env = dict(os.environ, HOME=str(home))
    done = subprocess.run(
        ["bash", "-c", 'source "$1"; velto_check_install_prefix "$2"', "_",
         str(ROOT / "scripts/common.sh"), str(prefix)],
        env=env, capture_output=True, text=True)
    return done.returncode, done.stderr


class InstallPrefix(unittest.TestCase):
    def test_only_a_new_folder_or_one_of_veltos_own_is_cleared(self):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = pathlib.Path(tmp)
            home = tmp / "home"
            (home / "Documents").mkdir(parents=True)
            (home / "Documents/thesis.txt").write_text("years of work")
            velto = home / ".local/opt/velto"
            velto.mkdir(parents=True)
            (velto / "app.json").write_text('{"id": "app.velto.Velto", "version": "2.4.0", "build": 1}\n')
            (home / "empty").mkdir()
            (home / "other").mkdir()
            (home / "other/app.json").write_text('{"id": "org.other.App"}\n')
            (home / "a-file").write_text("x")
            (home / "link-to-docs").symlink_to(home / "Documents")
            (home / "link-to-velto").symlink_to(velto)
            cases = [
                ("a folder not made yet", home / ".local/opt/new-velto", True),
                ("an empty folder", home / "empty", True),
                ("a copy of Velto", velto, True),
                ("a copy of Velto, trailing slash", str(velto) + "/", True),
                ("a link", home / "link-to-docs", False),
                ("a link with a trailing slash", str(home / "link-to-docs") + "/", False),
                ("a link to a copy of Velto", str(home / "link-to-velto") + "//", False),
                ("the root", "/", False),
                ("the root, twice", "//", False),
                ("the home folder", home, False),
                ("the home folder, trailing slash", str(home) + "/", False),
                ("above the home folder", tmp, False),
                ("the home folder by a detour", home / "Documents/..", False),
                ("someone else's folder", home / "Documents", False),
                ("another app", home / "other", False),
                ("a file", home / "a-file", False),
                ("nothing", "", False),
            ]
            for name, prefix, allowed in cases:
                with self.subTest(name):
                    code, err = check_prefix(prefix, home)
                    self.assertEqual(code == 0, allowed, f"{name}: {err}")
                    if not allowed:
                        self.assertTrue(err.strip(), f"{name}: says why")
            self.assertEqual((home / "Documents/thesis.txt").read_text(), "years of work")


class DesktopEntry(unittest.TestCase):
    def test_a_link_at_the_entrys_path_is_replaced_not_written_through(self):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = pathlib.Path(tmp)
            data = tmp / "data"
            apps = data / "applications"
            icons = data / "icons/hicolor/scalable/apps"
            apps.mkdir(parents=True)
            icons.mkdir(parents=True)
            victim = tmp / "bashrc"
            victim.write_text("keep me\n")
            picture = tmp / "picture.svg"
            picture.write_text("<svg/>\n")
            (apps / "app.velto.Velto.desktop").symlink_to(victim)
            (icons / "velto.svg").symlink_to(picture)
            env = dict(os.environ, XDG_DATA_HOME=str(data), HOME=str(tmp), PATH="/usr/bin:/bin")
            done = subprocess.run(["bash", str(ROOT / "dist/install-desktop-entry.sh"), "/usr/bin/true"],
                                  env=env, capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(victim.read_text(), "keep me\n")
            self.assertEqual(picture.read_text(), "<svg/>\n")
            entry = apps / "app.velto.Velto.desktop"
            self.assertFalse(entry.is_symlink())
            self.assertIn("Exec=/usr/bin/true %u", entry.read_text())
            self.assertEqual(entry.stat().st_mode & 0o777, 0o644)
            self.assertFalse((icons / "velto.svg").is_symlink())
            self.assertEqual([p.name for p in apps.iterdir() if p.name.startswith(".")], [], "no scratch file stays")


class DesktopEntryShown(unittest.TestCase):
    """GLib, whose list GNOME's application grid shows, drops an entry whose
    program is not on the desktop's PATH, which need not be the installing
    shell's."""

    def listed(self, data, path):
        done = subprocess.run(["gio", "mime", "x-scheme-handler/velto"], capture_output=True, text=True,
                              env=dict(os.environ, XDG_DATA_HOME=str(data), XDG_DATA_DIRS=str(data / "none"),
                                       PATH=path))
        return "app.velto.Velto.desktop" in done.stdout

    def test_velto_on_the_installing_shells_path_is_named_by_its_full_path(self):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = pathlib.Path(tmp)
            data = tmp / "data"
            own = tmp / "bin"
            own.mkdir()
            (own / "velto").write_text("#!/bin/sh\nexit 0\n")
            (own / "velto").chmod(0o755)
            env = dict(os.environ, XDG_DATA_HOME=str(data), HOME=str(tmp), PATH=f"{own}:/usr/bin:/bin")
            done = subprocess.run(["bash", str(ROOT / "dist/install-desktop-entry.sh")], env=env,
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            entry = (data / "applications/app.velto.Velto.desktop").read_text().splitlines()
            self.assertIn(f"Exec={own}/velto %u", entry)
            self.assertIn("Type=Application", entry)
            self.assertIn("Icon=velto", entry)
            self.assertFalse([line for line in entry if line.startswith(("NoDisplay=", "Hidden=", "TryExec=",
                                                                          "OnlyShowIn=", "NotShowIn="))])
            self.assertTrue((data / "icons/hicolor/scalable/apps/velto.svg").is_file())
            self.assertTrue(self.listed(data, "/usr/bin:/bin"), "listed where the desktop's PATH lacks the folder")

    def test_without_velto_on_path_it_says_so_and_writes_nothing(self):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = pathlib.Path(tmp)
            data = tmp / "data"
            env = dict(os.environ, XDG_DATA_HOME=str(data), HOME=str(tmp), PATH="/usr/bin:/bin")
            done = subprocess.run(["bash", str(ROOT / "dist/install-desktop-entry.sh")], env=env,
                                  capture_output=True, text=True)
            self.assertNotEqual(done.returncode, 0)
            self.assertIn("not on PATH", done.stderr)
            self.assertFalse((data / "applications/app.velto.Velto.desktop").exists())


if __name__ == "__main__":
    ROOT = pathlib.Path(sys.argv.pop(1)).resolve()
    unittest.main()
