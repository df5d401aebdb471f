#!/usr/bin/env python3
"""The table of codes (docs/codes.txt) in every document that shows it.

  scripts/codes.py write            writes the table into README.md (between
                                    its codes markers), the manual pages,
                                    web/codes.js, palvorin-upgrade's words
                                    (code_words.cpp) and the hosts' tests'
                                    table (tests/support/documented_codes.h)
  scripts/codes.py check            fails when any of those differs from what
                                    `write` would make, or when a code the
                                    programs name (common/codes.h, the memory
                                    host) is missing from the table
  scripts/codes.py package SYSTEM VERSION
                                    prints the README text of a package:
                                    dos, windows (CR LF) or linux (the tarball)
  scripts/codes.py check-packages   fails when a package text is not 7-bit
                                    ASCII or holds a control character, or
                                    when the DOS or Windows text has a line
                                    end other than CR LF, a line over 80
                                    characters, or speaks of Unix things
                                    (signals, mv, manual sections)

  --top DIR, before the command, reads and writes the tree at DIR instead of
  the one this script is in (its test, scripts/codes_test.py, runs it on
  copies). Every text it reads must be 7-bit ASCII, README.md aside.
"""
import json
import re
import sys
import textwrap
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent  # --top DIR changes it


class Fault(Exception):
    """A text that breaks a rule of this script: said in one line, status 1."""


def ascii_text(path, tabs=False):
    """The text of a file that must be 7-bit ASCII with no control character
    but the line feed (and the tab, where `tabs`)."""
    data = path.read_bytes()
    for number, line in enumerate(data.split(b"\n"), 1):
        for byte in line:
            if byte > 0x7F:
                raise Fault(f"{path.relative_to(TOP)}:{number}: a character beyond 7-bit ASCII")
            if (byte < 0x20 or byte == 0x7F) and not (tabs and byte == 0x09):
                raise Fault(f"{path.relative_to(TOP)}:{number}: the control character {byte:#04x}")
    return data.decode("ascii")


PROGRAMS = ["upgrade121", "upgradeold", "palvorin-upgrade"]
SYSTEMS = ["linux", "dos", "windows", "web"]
DOS_NAMES = {"upgrade121": "UPGRD121", "upgradeold": "UPGRDOLD", "palvorin-upgrade": "PVUPGRD"}
WIDTH = 78


# --- the table --------------------------------------------------------------

def read_rows(path=None):
    path = path or TOP / "docs" / "codes.txt"
    rows, row, field = [], None, None
    for number, line in enumerate(ascii_text(path).splitlines(), 1):
        if line.startswith("#"):
            continue
        if not line.strip():
            row = field = None
            continue
        if line.startswith(" "):
            if row is None or field is None:
                raise Fault(f"{path.relative_to(TOP)}:{number}: a continuation line without a field")
            row[field] += " " + line.strip()
            continue
        name, _, value = line.partition(":")
        if not _:
            raise Fault(f"{path.relative_to(TOP)}:{number}: not a field: {line}")
        if row is None:
            row = {}
            rows.append(row)
        field = name.strip()
        row[field] = value.strip()
    for row in rows:
        for needed in ("Code", "Systems", "Meaning", "To-Do"):
            if needed not in row:
                raise Fault(f"{path.relative_to(TOP)}: a row without {needed}: {row}")
        low, _, high = row["Code"].partition("-")
        row["low"], row["high"] = int(low), int(high or low)
        row["systems"] = row["Systems"].split()
        row["programs"] = row.get("Programs", " ".join(PROGRAMS)).split()
        for word in row["systems"]:
            if word not in SYSTEMS:
                raise Fault(f"{path.relative_to(TOP)}: code {row['Code']}: no such system: {word}")
        for word in row["programs"]:
            if word not in PROGRAMS:
                raise Fault(f"{path.relative_to(TOP)}: code {row['Code']}: no such program: {word}")
    return rows


def words(row, field, system):
    return row.get(f"{field}-{system}", row[field]) if system else row[field]


def label(row, dash="\u2013"):
    if "Label" in row:
        return row["Label"]
    return str(row["low"]) if row["low"] == row["high"] else f"{row['low']}{dash}{row['high']}"


# --- README.md ----------------------------------------------------------------

README_BEGIN = "<!-- codes: written by scripts/codes.py from docs/codes.txt -->"
README_END = "<!-- codes end -->"


def markdown_table(rows):
    lines = ["| Code | What it means | What to do |", "|---|---|---|"]
    for row in rows:
        after = "*After a stop*"
        lines.append(f"| {label(row)} | {row['Meaning']} | {row['To-Do'].replace('{after}', after)} |")
    return "\n".join(lines)


def with_readme_table(text, rows):
    start, end = text.find(README_BEGIN), text.find(README_END)
    if start < 0 or end < start:
        raise Fault("README.md: the codes markers are missing")
    return text[: start + len(README_BEGIN)] + "\n" + markdown_table(rows) + "\n" + text[end:]


# --- the manual pages ---------------------------------------------------------

MAN_BEGIN = '.\\" codes: written by scripts/codes.py from docs/codes.txt'
MAN_END = '.\\" codes end'


def roff(text):
    text = text.replace("\\", "\\e")
    text = re.sub(r"`([^`]*)`", lambda m: "\\fB" + m.group(1).replace("-", "\\-") + "\\fP", text)
    text = re.sub(r"\*\*([^*]*)\*\*", r"\\fB\1\\fP", text)
    return text


def man_entries(rows, program):
    lines = []
    for row in rows:
        if "linux" not in row["systems"] or program not in row["programs"]:
            continue
        # palvorin-upgrade's page sends the reader to the table of the step that stopped.
        after = "the table below" if program != "palvorin-upgrade" else "the stopped step's manual page"
        todo = words(row, "To-Do", "linux").replace("{after}", after)
        lines += [".TP", ".B " + label(row, "\\(en"), roff(words(row, "Meaning", "linux")), ".br",
                  "What to do: " + roff(todo)]
    return "\n".join(lines)


def with_man_entries(text, rows, program, name):
    start, end = text.find(MAN_BEGIN), text.find(MAN_END)
    if start < 0 or end < start:
        raise Fault(f"{name}: the codes markers are missing")
    return text[: start + len(MAN_BEGIN)] + "\n" + man_entries(rows, program) + "\n" + text[end:]


# --- the page -----------------------------------------------------------------

def plain(text):
    return re.sub(r"\*\*([^*]*)\*\*", r"\1", re.sub(r"`([^`]*)`", r"\1", text))


def codes_js(rows):
    lines = ["// What each code means and what to do, for the page. Written by",
             "// scripts/codes.py from docs/codes.txt: change that file, not this one.",
             "// Rows: [lowest code, highest code, what it means, what to do]; the first",
             "// row that holds a code gives its words.",
             "export const CODES = ["]
    for row in rows:
        if "web" not in row["systems"]:
            continue
        cells = [row["low"], row["high"], plain(words(row, "Meaning", "web")),
                 plain(words(row, "To-Do", "web").replace("{after}", "the page says"))]
        lines.append("  [" + ", ".join(json.dumps(cell, ensure_ascii=False) for cell in cells) + "],")
    lines.append("];")
    return "\n".join(lines) + "\n"


# --- palvorin-upgrade's words after a stop -----------------------------------------

def c_string(text):
    if any(ord(c) > 0x7E or ord(c) < 0x20 for c in text):
        raise Fault(f"docs/codes.txt: not plain 7-bit ASCII for palvorin-upgrade: {text}")
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def code_words_cpp(rows):
    lines = ["// Written by scripts/codes.py from docs/codes.txt (the fields Short and",
             "// Next): change that file, not this one.",
             "",
             '#include "code_words.h"',
             "",
             "namespace {",
             "",
             "const CodeWords kCodeWords[] = {"]
    for row in rows:
        if "Short" not in row:
            continue
        lines.append(f"    {{{row['low']}, {row['high']}, {c_string(row['Short'])},")
        lines.append(f"     {c_string(row['Next'])}}},")
    lines += ["};",
              "",
              "}  // namespace",
              "",
              "const CodeWords& words_for(Code code) {",
              "  for (const CodeWords& row : kCodeWords) {",
              "    if (row.low <= code && code <= row.high) return row;",
              "  }",
              "  return kCodeWords[sizeof kCodeWords / sizeof kCodeWords[0] - 1];",
              "}"]
    return "\n".join(lines) + "\n"


# --- the hosts' tests ---------------------------------------------------------

def documented_codes_h(rows):
    lines = ["#pragma once",
             "// The rows of docs/codes.txt, for the hosts' tests that check that every code",
             "// a host's error mapping can give has its row. Written by scripts/codes.py:",
             "// change docs/codes.txt, not this file.",
             "",
             "#include <string.h>",
             "",
             "struct DocumentedCodes {",
             "  unsigned low, high;",
             '  const char* systems;  // " linux dos windows web ", those where a run can end with these codes',
             "};",
             "",
             "inline constexpr DocumentedCodes kDocumentedCodes[] = {"]
    for row in rows:
        lines.append(f'    {{{row["low"]}, {row["high"]}, " {" ".join(row["systems"])} "}},')
    lines += ["};",
              "",
              "// True when the table has a row for `code` on `system` (linux, dos, windows, web).",
              "inline bool documented(unsigned code, const char* system) {",
              '  char word[16] = " ";',
              "  strncat(word, system, sizeof word - 3);",
              '  strcat(word, " ");',
              "  for (const DocumentedCodes& row : kDocumentedCodes) {",
              "    if (row.low <= code && code <= row.high && strstr(row.systems, word) != nullptr) return true;",
              "  }",
              "  return false;",
              "}"]
    return "\n".join(lines) + "\n"


# --- the packages' README texts -----------------------------------------------

AFTER = {"dos": "IF A RUN STOPS", "windows": "IF A RUN STOPS", "linux": "IF A RUN STOPS"}


def for_system(text, system):
    """A text with its `names` as the system's user types them."""
    if system == "dos":
        text = re.sub(r"`([^`]*)`", lambda m: "`" + DOS_NAMES.get(m.group(1), m.group(1)) + "`", text)
    return plain(text)


def wrap(text, first, rest):
    return textwrap.wrap(text, WIDTH, initial_indent=first, subsequent_indent=rest,
                         break_long_words=False, break_on_hyphens=False)


def text_table(rows, system):
    lines = []
    for row in rows:
        if system not in row["systems"]:
            continue
        name = label(row, "-")
        meaning = for_system(words(row, "Meaning", system), system)
        todo = for_system(words(row, "To-Do", system).replace("{after}", AFTER[system]), system)
        if len(name) < 8:
            lines += wrap(meaning, name.ljust(9), " " * 9)
        else:
            lines += [name] + wrap(meaning, " " * 9, " " * 9)
        lines += wrap("What to do: " + todo, " " * 9, " " * 9)
        lines.append("")
    return lines[:-1]


def recovery_tables(markdown):
    """Each program's recovery table of README.md: [(when, [(old, new)...])]."""
    tables = {}
    for program in ("upgrade121", "upgradeold"):
        start = markdown.find(f"\n| `{program}` ")
        if start < 0:
            raise Fault(f"README.md: no recovery table for {program}")
        end = markdown.find("\n\n", start + 1)
        rows = []
        for line in markdown[start + 1:end].splitlines()[2:]:
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            rows.append((cells[0], re.findall(r"`([^`]+)` to `([^`]+)`", cells[1])))
        tables[program] = rows
    return tables


def text_recovery(markdown, system):
    status = {"dos": "ERRORLEVEL 255", "windows": "exit code 255", "linux": "status 255"}[system]
    lines = []
    for program, rows in recovery_tables(markdown).items():
        shown = DOS_NAMES[program] if system == "dos" else program
        lines.append(f"After {shown}:")
        for when, renames in rows:
            when = for_system(when.replace("status 255", status), system)
            lines += wrap("- Ended " + when + ":", "", "  ")
            if not renames:
                lines.append("      nothing: no file was changed")
            for old, new in renames:
                command = f"mv -n {old} {new}" if system == "linux" else f"REN {old} {new}"
                lines.append("      " + command)
        lines.append("")
    return lines[:-1]


def package_text(system, version, rows=None, markdown=None):
    rows = rows or read_rows()
    markdown = markdown or (TOP / "README.md").read_text(encoding="utf-8")
    template = ascii_text(TOP / "packaging" / f"README-{system}.txt")
    out = []
    for line in template.splitlines():
        if line == "@CODES@":
            out += text_table(rows, system)
        elif line == "@RECOVERY@":
            out += text_recovery(markdown, system)
        else:
            out.append(line.replace("@VERSION@", version))
    end = "\r\n" if system in ("dos", "windows") else "\n"
    return end.join(out) + end


# Words a DOS or Windows user has no use for.
UNIX_TERMS = re.compile(r"SIGINT|SIGQUIT|SIG[A-Z]+|\bsignal|\bmv\b|\w\(\d\)|ulimit|/dev/|/usr/|\bchmod\b|"
                        r"\bsudo\b|\bdpkg\b|\bman \w|\bsh\b|\.sh\b|\bLinux\b|\bUnix\b|\bmount\b",
                        re.IGNORECASE)


def package_text_faults(system, text):
    """What breaks the rules of a package text: 7-bit ASCII with no control
    characters for every system; for DOS and Windows also CR LF line ends,
    lines of at most 80 characters and no Unix terms."""
    faults = []
    beyond = sorted({c for c in text if ord(c) > 0x7F})
    if beyond:
        faults.append("characters beyond 7-bit ASCII: " + " ".join(f"U+{ord(c):04X}" for c in beyond))
    end = "\n" if system == "linux" else "\r\n"
    lines = text.split(end)
    if lines[-1] != "":
        faults.append(f"it does not end with {'LF' if end == chr(10) else 'CR LF'}")
    for number, line in enumerate(lines[:-1], 1):
        if "\n" in line or "\r" in line:
            faults.append(f"line {number}: a line end other than {'LF' if end == chr(10) else 'CR LF'}")
        elif any(ord(c) < 0x20 or ord(c) == 0x7F for c in line):
            faults.append(f"line {number}: a control character")
        if system == "linux":
            continue
        if len(line) > 80:
            faults.append(f"line {number}: {len(line)} characters")
        found = UNIX_TERMS.search(line)
        if found:
            faults.append(f"line {number}: '{found.group(0)}' is no {system} term")
    return faults


# --- checks -------------------------------------------------------------------

def undocumented_codes(rows):
    """Codes the sources name that no row holds: every code of common/codes.h
    (on some system), and every code the memory host returns (on the page)."""
    header = (TOP / "common" / "codes.h").read_text()
    values = {}
    for name, value in re.findall(r"constexpr Code (k\w+) = ([^;]+);", header):
        value = re.sub(r"k\w+", lambda m: str(values[m.group(0)]), value)
        values[name] = eval(value, {})  # sums of numbers and the names above
    missing = []
    for name, value in values.items():
        if name in ("kSuccess", "kDeviceErrorBase"):
            continue
        if not any(row["low"] <= value <= row["high"] for row in rows):
            missing.append(f"{name} ({value}) of common/codes.h")
    memory = (TOP / "hosts" / "memory" / "memory_host.cpp").read_text()
    for name in sorted(set(re.findall(r"(?:return|code =) (k\w+)", memory))):
        if name == "kSuccess":
            continue
        value = values[name]
        if not any(row["low"] <= value <= row["high"] and "web" in row["systems"] for row in rows):
            missing.append(f"{name} ({value}), which the memory host gives, for the page")
    return missing


def generated(rows):
    """Each file that holds the table, with what it should hold."""
    readme = TOP / "README.md"
    files = {readme: with_readme_table(readme.read_text(encoding="utf-8"), rows),
             TOP / "web" / "codes.js": codes_js(rows),
             TOP / "palvorin-upgrade" / "code_words.cpp": code_words_cpp(rows),
             TOP / "tests" / "support" / "documented_codes.h": documented_codes_h(rows)}
    for program in PROGRAMS:
        page = TOP / "man" / f"{program}.1"
        if page.exists():
            files[page] = with_man_entries(ascii_text(page, tabs=True), rows, program, page.name)
    return files


def main(argv):
    global TOP
    if len(argv) > 2 and argv[1] == "--top":
        TOP = Path(argv[2]).resolve()
        argv = argv[:1] + argv[3:]
    command = argv[1] if len(argv) > 1 else ""
    if command == "write":
        for path, text in generated(read_rows()).items():
            if not path.exists() or path.read_text(encoding="utf-8") != text:
                path.write_text(text, encoding="utf-8")
                print(f"wrote {path.relative_to(TOP)}")
        return 0
    if command == "check":
        rows = read_rows()
        faults = [f"{path.relative_to(TOP)} differs from docs/codes.txt: run scripts/codes.py write"
                  for path, text in generated(rows).items()
                  if not path.exists() or path.read_text(encoding="utf-8") != text]
        faults += [f"not in docs/codes.txt: {missing}" for missing in undocumented_codes(rows)]
        for fault in faults:
            print(fault, file=sys.stderr)
        return 1 if faults else 0
    if command == "package" and len(argv) == 4:
        sys.stdout.buffer.write(package_text(argv[2], argv[3]).encode("ascii"))
        return 0
    if command == "check-packages":
        faults = []
        for system in ("dos", "windows", "linux"):
            text = package_text(system, "0.0.0")
            faults += [f"README-{system}.txt: {fault}" for fault in package_text_faults(system, text)]
        for fault in faults:
            print(fault, file=sys.stderr)
        return 1 if faults else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Fault as fault:
        print(fault, file=sys.stderr)
        sys.exit(1)
