#!/usr/bin/env python3
"""`scripts/format --check` names each C++ file under src/, tests/ and tools/
that the format would change and changes none; `scripts/format` then lays
them out so that the check passes.

    format_test.py <source root>
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = None

FORMATTED = "int answer()\n{\n    return 42;\n}\n"
UNFORMATTED = "int answer() {\n  return 42; }\n"


def tree(tmp):
    """A copy of the project's format and script over a few small files."""
    (tmp / "scripts").mkdir()
    shutil.copy(ROOT / "scripts/format", tmp / "scripts/format")
    shutil.copy(ROOT / ".clang-format", tmp / ".clang-format")
    files = {
        "src/Kept.cpp": FORMATTED,
        "src/Deep/Crooked.h": UNFORMATTED,
        "tests/Crooked.cpp": UNFORMATTED,
        "tools/notes.txt": UNFORMATTED,
        "docs/Elsewhere.cpp": UNFORMATTED,
    }
    for name, text in files.items():
        (tmp / name).parent.mkdir(parents=True, exist_ok=True)
        (tmp / name).write_text(text)
    return files


def run(tmp, *args):
    return subprocess.run(["bash", str(tmp / "scripts/format"), *args], capture_output=True, text=True)


class FormatCheck(unittest.TestCase):
    def test_the_check_names_what_it_would_change_and_the_format_makes_it_pass(self):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = pathlib.Path(tmp)
            files = tree(tmp)
            checked = run(tmp, "--check")
            self.assertEqual(checked.returncode, 1, checked.stderr)
            named = [line.strip() for line in checked.stderr.splitlines() if line.startswith("  ")]
            self.assertEqual(named, ["src/Deep/Crooked.h", "tests/Crooked.cpp"])
            self.assertIn("Run scripts/format", checked.stderr)
            for name, text in files.items():
                self.assertEqual((tmp / name).read_text(), text, f"{name}: the check changes nothing")

            formatted = run(tmp)
            self.assertEqual(formatted.returncode, 0, formatted.stderr)
            self.assertEqual((tmp / "src/Deep/Crooked.h").read_text(), FORMATTED)
            self.assertEqual((tmp / "tools/notes.txt").read_text(), UNFORMATTED, "only C++ is formatted")
            self.assertEqual((tmp / "docs/Elsewhere.cpp").read_text(), UNFORMATTED, "only the three folders")
            again = run(tmp, "--check")
            self.assertEqual((again.returncode, again.stderr), (0, ""))

    def test_in_a_checkout_new_files_count_and_ignored_ones_do_not(self):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = pathlib.Path(tmp)
            tree(tmp)
            (tmp / ".gitignore").write_text("/tests/Crooked.cpp\n")
            subprocess.run(["git", "init", "-q", str(tmp)], check=True)
            subprocess.run(["git", "-C", str(tmp), "add", "src/Kept.cpp"], check=True)
            checked = run(tmp, "--check")
            self.assertEqual(checked.returncode, 1, checked.stderr)
            named = [line.strip() for line in checked.stderr.splitlines() if line.startswith("  ")]
            self.assertEqual(named, ["src/Deep/Crooked.h"])


if __name__ == "__main__":
    ROOT = pathlib.Path(sys.argv.pop(1)).resolve()
    unittest.main()
