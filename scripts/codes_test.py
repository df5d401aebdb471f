#!/usr/bin/env python3
"""scripts/codes.py's own checks, each shown to go red: a copy of the files the
script reads is made, one fault is put in, and `check` or `check-packages`
run on the copy (codes.py --top) must fail and name the fault. The copy as
made must pass, and `write` must mend every stale copy it holds.

  python3 scripts/codes_test.py          (ctest: docs.codes_script)
"""
import importlib
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
SCRIPT = TOP / "scripts" / "codes.py"
# What codes.py reads or writes.
COPIED = ["README.md", "docs", "man", "packaging", "web/codes.js", "palvorin-upgrade", "common", "hosts/memory",
          "upgrade121", "upgradeold", "tests/support/documented_codes.h", "tests/e2e/cases",
          "tests/e2e/dos-raise", "tests/core/palvorin_upgrade_test.cpp"]


def load_codes():
    sys.dont_write_bytecode = True  # no __pycache__ left in scripts/
    sys.path.insert(0, str(SCRIPT.parent))
    return importlib.import_module("codes")


def copy_tree(to):
    for name in COPIED:
        source, target = TOP / name, to / name
        target.parent.mkdir(parents=True, exist_ok=True)
        if source.is_dir():
            shutil.copytree(source, target)
        else:
            shutil.copy2(source, target)


def run(top, *arguments):
    done = subprocess.run([sys.executable, str(SCRIPT), "--top", str(top), *arguments],
                          capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


# --- the faults --------------------------------------------------------------

def replace(name, old, new):
    """An edit of the copy: the first `old` in file `name` becomes `new`."""
    def edit(top):
        path = top / name
        text = path.read_bytes().decode("utf-8")
        if old not in text:
            raise AssertionError(f"{name} holds no {old!r}: the test needs mending")
        path.write_bytes(text.replace(old, new, 1).encode("utf-8"))
    return edit


def after_line(name, first_words, added):
    """An edit of the copy: `added` as a line of its own after the first line
    of `name` that begins with `first_words`."""
    def edit(top):
        path = top / name
        lines = path.read_bytes().decode("utf-8").split("\n")
        at = next(i for i, line in enumerate(lines) if line.startswith(first_words))
        lines.insert(at + 1, added)
        path.write_bytes("\n".join(lines).encode("utf-8"))
    return edit


# (what is put in, the edit, the command that must fail, words its report must hold)
FAULTS = [
    ("a code of common/codes.h with no row",
     after_line("common/codes.h", "constexpr Code kInvalidNumber", "constexpr Code kUnlisted = 120;"),
     "check", "not in docs/codes.txt: kUnlisted (120)"),
    ("a code the memory host gives with no row for the page",
     replace("docs/codes.txt", "Code: 101\nSystems: linux dos windows web", "Code: 101\nSystems: linux dos windows"),
     "check", "kDiskWriteShort (101), which the memory host gives, for the page"),
    ("an 81-character line in the DOS text",
     after_line("packaging/README-dos.txt", "HOW TO USE IT", "x" * 81),
     "check-packages", "README-dos.txt: line"),
    ("an 81-character line in the Windows text",
     after_line("packaging/README-windows.txt", "HOW TO USE IT", "x" * 81),
     "check-packages", "README-windows.txt: line"),
    ("a Unix term in the DOS text",
     after_line("packaging/README-dos.txt", "HOW TO USE IT", "Then mv the files."),
     "check-packages", "'mv' is no dos term"),
    ("a curly apostrophe in docs/codes.txt",
     replace("docs/codes.txt", "the dialer's directory", "the dialer\u2019s directory"),
     "check-packages", "docs/codes.txt:"),
    ("a curly apostrophe in a package text",
     replace("packaging/README-linux.txt", "the dialer's folder", "the dialer\u2019s folder"),
     "check-packages", "packaging/README-linux.txt:"),
    ("a tab in docs/codes.txt",
     replace("docs/codes.txt", "Code: 4\n", "Code:\t4\n"),
     "check", "the control character 0x09"),
    ("a stale table in README.md",
     replace("README.md", "| 4 | Too many files open. |", "| 4 | Too many files are open. |"),
     "check", "README.md differs"),
    ("a stale table in a manual page",
     replace("man/upgradeold.1", "Too many files open.", "Too many files are open."),
     "check", "man/upgradeold.1 differs"),
    ("a stale web/codes.js",
     replace("web/codes.js", "Too many files open.", "Too many files are open."),
     "check", "web/codes.js differs"),
    ("a stale palvorin-upgrade/code_words.cpp",
     replace("palvorin-upgrade/code_words.cpp", "The disk is full", "The disk is full up"),
     "check", "palvorin-upgrade/code_words.cpp differs"),
    ("a stale tests/support/documented_codes.h",
     replace("tests/support/documented_codes.h", '{17, 17, " linux dos windows "}', '{17, 17, " linux dos windows web "}'),
     "check", "tests/support/documented_codes.h differs"),
    ("a stale palvorin-upgrade/help_text.h",
     replace("palvorin-upgrade/help_text.h", "show the version", "show its version"),
     "check", "palvorin-upgrade/help_text.h differs"),
    ("a stale recovery table in README.md",
     replace("README.md", "| at `0121:0201`, or", "| at `0121:0301`, or"),
     "check", "README.md differs"),
    ("a stale recovery table in a manual page",
     replace("man/upgradeold.1", "\\fBPALVORIN.DAT\\fP to \\fBFAILED.DAT\\fP, ", ""),
     "check", "man/upgradeold.1 differs"),
    ("a stale table of steps in README.md",
     replace("README.md", "the opening of `PV_OLD.INI`", "the opening of `PV_OLD.DAT`"),
     "check", "README.md differs"),
    ("a stale fact in a manual page",
     replace("man/upgrade121.1", "a file of the exact name wins", "the first file found wins"),
     "check", "man/upgrade121.1 differs"),
    ("a copy without its block",
     replace("README.md", "<!-- codes: written by scripts/codes.py from docs/codes.txt -->\n", ""),
     "check", "README.md: no block 'codes'"),
    ("a block without its end",
     replace("README.md", "<!-- codes end -->\n", ""),
     "check", "README.md: the block 'codes' has no end marker"),
    ("a package text without its table of codes",
     replace("packaging/README-windows.txt", "@codes@\n", ""),
     "check", "packaging/README-windows.txt: no line @codes@"),
    ("a package text asking for a fact there is not",
     replace("packaging/README-dos.txt", "@facts names@", "@facts nmaes@"),
     "check-packages", "no fact 'nmaes'"),
    ("a fact no document shows",
     replace("docs/facts.txt", "Fact: second-run\n", "Fact: unshown\nText: Nowhere.\n\nFact: second-run\n"),
     "check", "no document shows the fact unshown"),
    ("a step of a program's checks with no words",
     replace("docs/places.txt", "Step 5: the writing of `[Settings]`\n", ""),
     "check", "step 5 of upgrade121, which its checks name, has no words"),
    ("words for a step that no check has",
     replace("docs/places.txt", "Step 13: the closing", "Step 14: the closing"),
     "check", "step 14 of upgrade121 is no step of its checks"),
    ("a group that is not the program's",
     replace("upgrade121/upgrade121.h", "= 0x0121;", "= 0x0122;"),
     "check", "upgrade121's group is not that of upgrade121/upgrade121.h"),
    ("a recovery place that is no step",
     replace("docs/recovery.txt", "At: 0121:0201", "At: 0121:1401"),
     "check", "0121:1401: upgrade121 has no step 14"),
    ("a help the end-to-end case does not expect",
     replace("docs/help.txt", "Help: only tell the layout", "Help: only tell what it would do"),
     "check", "palvorin_upgrade_arguments.case: the help it expects is not that of docs/help.txt"),
    ("an example of a line no program prints in a test",
     replace("docs/facts.txt", " Nothing was changed: put your own files back", " Nothing was changed: put the files back"),
     "check", "the example of cannot-prove shows a line no test expects"),
    ("a field the script does not know",
     replace("docs/codes.txt", "Code: 17\n", "Code: 17\nMeanig: Misspelt.\n"),
     "check", "a field this script does not know: Meanig"),
    ("a system no host is",
     replace("docs/codes.txt", "Code: 17\nSystems: linux dos windows", "Code: 17\nSystems: linux dos windws"),
     "check", "code 17: no such system: windws"),
]


class CodesScript(unittest.TestCase):
    def setUp(self):
        self.scratch = Path(tempfile.mkdtemp(prefix="codes-test-"))
        copy_tree(self.scratch)

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def test_the_copy_as_made_passes(self):
        for command in ("check", "check-packages"):
            status, said = run(self.scratch, command)
            self.assertEqual(status, 0, f"{command} on an unchanged copy: {said}")

    def test_each_fault_fails_its_check(self):
        for what, edit, command, words in FAULTS:
            with self.subTest(what):
                shutil.rmtree(self.scratch)
                copy_tree(self.scratch)
                edit(self.scratch)
                status, said = run(self.scratch, command)
                self.assertEqual(status, 1, f"{command} passed with {what}: {said}")
                self.assertIn(words, said)

    def test_write_mends_every_stale_copy(self):
        for what, edit, command, words in FAULTS:
            if "stale" in what:
                edit(self.scratch)
        status, said = run(self.scratch, "write")
        self.assertEqual(status, 0, said)
        status, said = run(self.scratch, "check")
        self.assertEqual(status, 0, said)

    def test_the_package_check_refuses_every_character_beyond_ascii(self):
        # A curly apostrophe once passed: the text was encoded as Latin-1 with
        # replacement, which turned it into "?".
        codes = load_codes()
        for system, end in (("dos", "\r\n"), ("windows", "\r\n"), ("linux", "\n")):
            with self.subTest(system):
                self.assertEqual(codes.package_text_faults(system, "The dialer's files." + end), [])
                faults = codes.package_text_faults(system, "The dialer\u2019s files." + end)
                self.assertTrue(any("beyond 7-bit ASCII" in fault for fault in faults), faults)


if __name__ == "__main__":
    unittest.main()
