#!/usr/bin/env python3
"""The facts users read, kept once as data in docs/ and written from there
into every copy. The one reader of that data.

The data (docs/, each file's head says its fields):
  codes.txt     the codes the programs end with: what each means, what to do,
                and the words palvorin-upgrade prints after a stop
  recovery.txt  the recovery tables of upgrade121 and upgradeold
  places.txt    the check places: each step program's group and steps
  help.txt      palvorin-upgrade's help and its options
  facts.txt     paragraphs that several documents show (the name rule, what
                palvorin-upgrade does, how it tells the layout, ...)

The copies:
  README.md, docs/*.md, man/*.1     between markers, a block for each key:
      <!-- KEY: written by scripts/codes.py from docs/FILE -->  ...  <!-- KEY end -->
      .\\" KEY: written by scripts/codes.py from docs/FILE       ...  .\\" KEY end
    KEY is one of: codes; recovery PROGRAM; steps [PROGRAM]; help; synopsis
    (manual page only); facts NAME...
  packaging/README-SYSTEM.txt      a template: a line @KEY@ becomes that block,
                                   in the system's words, when the text is made
  web/codes.js                      the page's table of codes
  palvorin-upgrade/code_words.cpp   the words after a stop (Short, Next)
  palvorin-upgrade/help_text.h      the help the program prints
  tests/support/documented_codes.h  the rows, for the hosts' tests

  scripts/codes.py write            writes every copy above but the package texts
  scripts/codes.py check            fails when a copy differs from what `write`
                                    would make or lacks a block it must have, or
                                    when the data and the sources disagree: a
                                    code of common/codes.h or of the memory host
                                    with no row, a step of a program's checks
                                    (its at(step, ...) calls) or its group not
                                    in places.txt, a recovery place that is no
                                    step, the help in the end-to-end case
                                    palvorin_upgrade_arguments.case, a fact no
                                    copy shows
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

PROGRAMS = ["upgrade121", "upgradeold", "palvorin-upgrade"]
STEP_PROGRAMS = ["upgradeold", "upgrade121"]  # in the order palvorin-upgrade runs them
SYSTEMS = ["linux", "dos", "windows", "web"]
DOS_NAMES = {"upgrade121": "UPGRD121", "upgradeold": "UPGRDOLD", "palvorin-upgrade": "PVUPGRD"}
WIDTH = 78  # of a package text's lines


class Fault(Exception):
    """A text that breaks a rule of this script: said in one line, status 1."""


def relative(path):
    try:
        return str(path.relative_to(TOP))
    except ValueError:
        return str(path)


def ascii_text(path, tabs=False):
    """The text of a file that must be 7-bit ASCII with no control character
    but the line feed (and the tab, where `tabs`)."""
    data = path.read_bytes()
    for number, line in enumerate(data.split(b"\n"), 1):
        for byte in line:
            if byte > 0x7F:
                raise Fault(f"{relative(path)}:{number}: a character beyond 7-bit ASCII")
            if (byte < 0x20 or byte == 0x7F) and not (tabs and byte == 0x09):
                raise Fault(f"{relative(path)}:{number}: the control character {byte:#04x}")
    return data.decode("ascii")


# --- reading the data -----------------------------------------------------------

FIELD = re.compile(r"[A-Z][A-Za-z0-9-]*(?: [0-9]+)?$")


def read_stanzas(name, literal=()):
    """The stanzas of docs/NAME, each a dict of its fields with "_line", the
    number of its first line. A stanza is a run of lines "Field: value"; a
    line that starts with a space goes on the field above (joined by a space,
    or kept as a line of its own for a field in `literal`); "#" starts a
    comment line."""
    path = TOP / "docs" / name
    stanzas, fields, field = [], None, None
    for number, line in enumerate(ascii_text(path).split("\n"), 1):
        if line.startswith("#"):
            continue
        if not line.strip():
            fields = field = None
            continue
        if line.startswith(" "):
            if field is None:
                raise Fault(f"docs/{name}:{number}: a continuation line without a field")
            fields[field] += ("\n" + line[1:]) if field in literal else (" " + line.strip())
            continue
        key, colon, value = line.partition(":")
        if not colon or not FIELD.match(key):
            raise Fault(f"docs/{name}:{number}: not a field: {line}")
        if fields is None:
            fields = {"_line": number}
            stanzas.append(fields)
        if key in fields:
            raise Fault(f"docs/{name}:{number}: {key} a second time in one stanza")
        field = key
        fields[key] = value.strip()
    return stanzas


def where(name, stanza):
    return f"docs/{name}:{stanza['_line']}"


def check_fields(name, stanza, allowed):
    for key in stanza:
        if key != "_line" and not any(re.fullmatch(pattern, key) for pattern in allowed):
            raise Fault(f"{where(name, stanza)}: a field this script does not know: {key}")


# codes.txt

def read_rows():
    rows = read_stanzas("codes.txt")
    variants = "|".join(SYSTEMS)
    allowed = ["Code", "Label", "Systems", "Programs", "Short", "Next", f"Meaning(-({variants}))?",
               f"To-Do(-({variants}|{'|'.join(PROGRAMS)}))?"]
    for row in rows:
        check_fields("codes.txt", row, allowed)
        for needed in ("Code", "Systems", "Meaning", "To-Do"):
            if needed not in row:
                raise Fault(f"{where('codes.txt', row)}: a row without {needed}")
        found = re.fullmatch(r"(\d+)(?:-(\d+))?", row["Code"])
        if not found:
            raise Fault(f"{where('codes.txt', row)}: not a code or a range of codes: {row['Code']}")
        row["low"], row["high"] = int(found.group(1)), int(found.group(2) or found.group(1))
        row["systems"] = row["Systems"].split()
        row["programs"] = row.get("Programs", " ".join(PROGRAMS)).split()
        for word in row["systems"]:
            if word not in SYSTEMS:
                raise Fault(f"docs/codes.txt: code {row['Code']}: no such system: {word}")
        for word in row["programs"]:
            if word not in PROGRAMS:
                raise Fault(f"docs/codes.txt: code {row['Code']}: no such program: {word}")
        if ("Short" in row) != ("Next" in row):
            raise Fault(f"{where('codes.txt', row)}: Short and Next go together")
    return rows


def words(row, field, system):
    return row.get(f"{field}-{system}", row[field]) if system else row[field]


def label(row, dash="\u2013"):
    if "Label" in row:
        return row["Label"]
    return str(row["low"]) if row["low"] == row["high"] else f"{row['low']}{dash}{row['high']}"


# places.txt

PLACE = re.compile(r"([0-9A-F]{4}):([0-9]{2})([0-9]{2})$")


def read_places():
    """{program: {"segment", "converts", "steps": {number: words}}}, in the
    order of the file."""
    places = {}
    for stanza in read_stanzas("places.txt"):
        check_fields("places.txt", stanza, ["Program", "Segment", "Converts", r"Step [0-9]+"])
        program = stanza.get("Program")
        if program not in STEP_PROGRAMS:
            raise Fault(f"{where('places.txt', stanza)}: not a step program: {program}")
        if not re.fullmatch(r"[0-9A-F]{4}", stanza.get("Segment", "")):
            raise Fault(f"{where('places.txt', stanza)}: the group is four hexadecimal digits")
        steps = {int(key.split()[1]): value for key, value in stanza.items() if key.startswith("Step ")}
        places[program] = {"segment": stanza["Segment"], "converts": stanza.get("Converts", ""), "steps": steps}
    for program in STEP_PROGRAMS:
        if program not in places:
            raise Fault(f"docs/places.txt: no places of {program}")
    return places


def place_step(place, program, places, stanza_where):
    """The step of a place "SSSS:sstt" of `program`, which must be one of its."""
    found = PLACE.match(place)
    if not found:
        raise Fault(f"{stanza_where}: not a place: {place}")
    if found.group(1) != places[program]["segment"]:
        raise Fault(f"{stanza_where}: {place} is not a place of {program}")
    step = int(found.group(2))
    if step not in places[program]["steps"]:
        raise Fault(f"{stanza_where}: {place}: {program} has no step {step} (docs/places.txt)")
    return step


# recovery.txt

def read_recovery(places):
    """{program: [row]}, each row {"at": [(first, last)] or None for any other
    place, "made", "not_made", "renames": [(old, new)]}."""
    tables = {program: [] for program in STEP_PROGRAMS}
    for stanza in read_stanzas("recovery.txt"):
        check_fields("recovery.txt", stanza, ["Program", "At", "Made", "Not-Made", "Renames"])
        program, at = stanza.get("Program"), stanza.get("At", "")
        if program not in tables:
            raise Fault(f"{where('recovery.txt', stanza)}: not a step program: {program}")
        if at == "any other place":
            spans = None
        else:
            spans = []
            for span in at.split(","):
                first, _, last = span.strip().partition(" to ")
                for place in (first, last or first):
                    place_step(place, program, places, where("recovery.txt", stanza))
                spans.append((first, last or first))
        renames = []
        if stanza.get("Renames", "") != "nothing":
            for rename in stanza.get("Renames", "").split(","):
                old, to, new = rename.strip().partition(" to ")
                if not to or not old or not new:
                    raise Fault(f"{where('recovery.txt', stanza)}: not \"OLD to NEW\": {rename.strip()}")
                renames.append((old, new))
        tables[program].append({"at": spans, "made": stanza.get("Made", "").split(),
                                "not_made": stanza.get("Not-Made", "").split(), "renames": renames})
    for program, rows in tables.items():
        if not rows:
            raise Fault(f"docs/recovery.txt: no table for {program}")
    return tables


# help.txt

def read_help():
    """(the summary line, [{"words": [...], "help", "manual"}])."""
    stanzas = read_stanzas("help.txt")
    if not stanzas or "Summary" not in stanzas[0]:
        raise Fault("docs/help.txt: the first stanza is the Summary")
    check_fields("help.txt", stanzas[0], ["Summary"])
    options = []
    for stanza in stanzas[1:]:
        check_fields("help.txt", stanza, ["Option", "Help", "Manual"])
        for needed in ("Option", "Help", "Manual"):
            if needed not in stanza:
                raise Fault(f"{where('help.txt', stanza)}: an option without {needed}")
        options.append({"words": stanza["Option"].split(), "help": stanza["Help"], "manual": stanza["Manual"]})
    return stanzas[0]["Summary"], options


def help_lines():
    """The help as palvorin-upgrade prints it, line by line, and the options."""
    summary, options = read_help()
    names = [" or ".join(option["words"]) for option in options]
    width = max(len(name) for name in names)
    return [summary] + [f"  {name.ljust(width)}  {option['help']}" for name, option in zip(names, options)], options


# facts.txt

def read_facts():
    facts = {}
    for stanza in read_stanzas("facts.txt", literal=("Example",)):
        check_fields("facts.txt", stanza, ["Fact", "Text", "Text-(man|linux|dos|windows)", "Example"])
        name = stanza.get("Fact", "")
        if not re.fullmatch(r"[a-z0-9-]+", name) or "Text" not in stanza:
            raise Fault(f"{where('facts.txt', stanza)}: a fact is a Fact (a-z, 0-9, -) with a Text")
        if name in facts:
            raise Fault(f"{where('facts.txt', stanza)}: the fact {name} a second time")
        facts[name] = stanza
    return facts


# --- words in each kind of document ----------------------------------------------

# {name} in a text: the words for each reader (None: README.md, for all;
# "man": the manual pages; the systems: the package texts and the page).
SUBSTITUTES = {
    "status": {None: "exit status", "man": "exit status", "linux": "exit status", "dos": "ERRORLEVEL",
               "windows": "exit code", "web": "exit status"},
    "folder": {None: "folder", "man": "directory", "linux": "directory", "dos": "directory", "windows": "folder",
               "web": "folder"},
    "check": {None: "`--check`", "man": "`--check`", "linux": "`--check`", "dos": "`/C`", "windows": "`/C`",
              "web": "`--check`"},
    "tables": {None: "the tables below", "man": "the tables of `upgrade121`(1) and `upgradeold`(1)",
               "linux": "the tables below", "dos": "the tables below", "windows": "the tables below",
               "web": "the tables below"},
}


def substitute(text, system, after=None):
    def one(found):
        name = found.group(1)
        if name == "after" and after is not None:
            return after
        if name not in SUBSTITUTES:
            raise Fault(f"{{{name}}} is no word this script fills in: {text[:60]}...")
        return SUBSTITUTES[name][system]
    return re.sub(r"\{([a-z]+)\}", one, text)


def plain(text):
    return re.sub(r"\*\*([^*]*)\*\*", r"\1", re.sub(r"`([^`]*)`", r"\1", text))


def for_system(text, system):
    """A text with its `names` as the system's user types them, plain."""
    if system == "dos":
        programs = re.compile(r"\b(" + "|".join(DOS_NAMES) + r")\b")
        text = re.sub(r"`([^`]*)`", lambda m: "`" + programs.sub(lambda p: DOS_NAMES[p.group(1)], m.group(1)) + "`",
                      text)
    return plain(text)


def roff(text):
    text = text.replace("\\", "\\e")
    text = re.sub(r"`([^`]*)`", lambda m: "\\fB" + m.group(1).replace("-", "\\-") + "\\fP", text)
    text = re.sub(r"\*\*([^*]*)\*\*", r"\\fB\1\\fP", text)
    return text


def roff_line(line):
    """A line of text that roff does not take for a request."""
    return "\\&" + line if line.startswith((".", "'")) else line


def sentences(text):
    """One sentence a line, as roff wants it and as diffs read best; a line
    that Markdown would take for a list item, a heading or a quote stays on
    the line before."""
    lines = []
    for sentence in re.split(r"(?<=[.?!])\s+(?=[A-Z`*(\"])", text):
        if lines and re.match(r"([-*+>#|]|\d+[.)])(\s|$)", sentence):
            lines[-1] += " " + sentence
        else:
            lines.append(sentence)
    return lines


def wrap(text, first, rest):
    return textwrap.wrap(text, WIDTH, initial_indent=first, subsequent_indent=rest,
                         break_long_words=False, break_on_hyphens=False)


def two_digits(step):
    return f"{step:02d}"


# --- the blocks ---------------------------------------------------------------------
#
# block(key, form, system, program) gives the lines of a block: form is
# "markdown" (README.md, docs/), "roff" (a manual page, `program`'s) or
# "text" (a package text for `system`).

SOURCES = {"codes": "codes.txt", "recovery": "recovery.txt", "steps": "places.txt", "help": "help.txt",
           "synopsis": "help.txt", "facts": "facts.txt"}
# Where the step programs' recovery tables are, for {after}.
AFTER = {"markdown": "*After a stop*", "dos": "IF UPGRDOLD OR UPGRD121 STOPS",
         "windows": "IF UPGRADEOLD OR UPGRADE121 STOPS", "linux": "IF UPGRADEOLD OR UPGRADE121 STOPS"}


def codes_block(form, system, program):
    rows = read_rows()
    if form == "markdown":
        lines = ["| Code | What it means | What to do |", "|---|---|---|"]
        for row in rows:
            meaning, todo = substitute(row["Meaning"], None), substitute(row["To-Do"], None, AFTER["markdown"])
            lines.append(f"| {label(row)} | {meaning} | {todo} |")
        return lines
    if form == "roff":
        lines = []
        for row in rows:
            if "linux" not in row["systems"] or program not in row["programs"]:
                continue
            if program == "palvorin-upgrade":
                # It puts the files back itself, then says what to do next.
                todo = row.get("To-Do-palvorin-upgrade") or (row["Next"] + "." if "Next" in row else None)
                after = "the table of the step that stopped in `upgrade121`(1) or `upgradeold`(1)"
            else:
                todo, after = None, "the table below"
            todo = substitute(todo or words(row, "To-Do", "linux"), "man", after)
            meaning = substitute(words(row, "Meaning", "linux"), "man")
            lines += [".TP", ".B " + label(row, "\\(en"), roff(meaning), ".br",
                      "What to do: " + roff(todo)]
        return lines
    lines = []
    for row in rows:
        if system not in row["systems"]:
            continue
        name = label(row, "-")
        meaning = for_system(substitute(words(row, "Meaning", system), system), system)
        todo = for_system(substitute(words(row, "To-Do", system), system, AFTER[system]), system)
        if len(name) < 8:
            lines += wrap(meaning, name.ljust(9), " " * 9)
        else:
            lines += [name] + wrap(meaning, " " * 9, " " * 9)
        lines += wrap("What to do: " + todo, " " * 9, " " * 9)
        lines.append("")
    return lines[:-1]


def when_text(row, status="status 255"):
    """When a row of a recovery table applies, as README.md says it."""
    if row["at"] is None:
        at = "at any other place"
    else:
        at = "at " + ", ".join(f"`{first}`" if first == last else f"`{first}` to `{last}`"
                               for first, last in row["at"])
    made = [f"a new `{name}`" for name in row["made"]]
    not_made = [f"no new `{name}`" for name in row["not_made"]]
    if made and not_made:
        interrupted = f"with {status}, " + ", ".join(made) + " and " + " and ".join(not_made)
    else:
        interrupted = f"with {status} and " + " and ".join(made + not_made)
    return f"{at}, or {interrupted}"


NOTHING = "nothing: no file was changed"


def renames_text(row):
    return ", ".join(f"`{old}` to `{new}`" for old, new in row["renames"]) or NOTHING


def recovery_block(form, system, program):
    rows = read_recovery(read_places())[program]
    if form == "markdown":
        lines = [f"| `{program}` ended | Rename, in this order |", "|---|---|"]
        lines += [f"| {when_text(row)} | {renames_text(row)} |" for row in rows]
        # A blank line ends the table for those who read it (tests/injected_faults).
        return lines + [""]
    if form == "roff":
        lines = [".TS", "allbox;", "lb lb", "lx lx.", "Ended\tRename, in this order"]
        for row in rows:
            lines += ["T{", roff(when_text(row)), "T}\tT{", roff(renames_text(row)), "T}"]
        return lines + [".TE"]
    status = {"dos": "ERRORLEVEL 255", "windows": "exit code 255", "linux": "status 255"}[system]
    shown = DOS_NAMES[program] if system == "dos" else program
    lines = [f"After {shown}:"]
    for row in rows:
        lines += wrap("- Ended " + for_system(when_text(row, status), system) + ":", "", "  ")
        if not row["renames"]:
            lines.append("      " + NOTHING)
        for old, new in row["renames"]:
            lines.append("      " + (f"mv -n {old} {new}" if system == "linux" else f"REN {old} {new}"))
    return lines


def steps_block(form, system, program):
    places = read_places()
    if form == "markdown" and program is None:
        heads = [f"`{name}` (`{places[name]['segment']}`): {places[name]['converts']}" for name in STEP_PROGRAMS]
        lines = ["| Step | " + " | ".join(heads) + " |", "|---" * (len(heads) + 1) + "|"]
        numbers = sorted({step for name in STEP_PROGRAMS for step in places[name]["steps"]})
        for step in numbers:
            cells = [places[name]["steps"].get(step, "") for name in STEP_PROGRAMS]
            lines.append(f"| `{two_digits(step)}` | " + " | ".join(cells) + " |")
        return lines
    if form == "roff" and program in places:
        lines = []
        for step, name in sorted(places[program]["steps"].items()):
            lines += [".TP", ".B " + two_digits(step), roff(name)]
        return lines
    if form == "text" and program is None:
        lines = []
        for name in STEP_PROGRAMS:
            shown = DOS_NAMES[name] if system == "dos" else name
            lines += [f"{shown} ({places[name]['segment']}), {places[name]['converts']}:"]
            for step, words_ in sorted(places[name]["steps"].items()):
                lines += wrap(for_system(words_, system), f"  {two_digits(step)}  ", " " * 6)
            lines.append("")
        return lines[:-1]
    raise Fault(f"no block 'steps{' ' + program if program else ''}' in a {form} document")


def help_block(form, system, program):
    lines, options = help_lines()
    if form == "markdown":
        return [""] + ["    " + line for line in lines] + [""]
    if form == "text":
        return ["    " + line for line in lines]
    if form == "roff" and program == "palvorin-upgrade":
        out = []
        for option in options:
            out += [".TP", ".BR " + ' ", " '.join(roff_word(word) for word in option["words"])]
            out += [roff_line(line) for line in sentences(roff(option["manual"]))]
        return out
    raise Fault(f"no block 'help' in a {form} document")


def roff_word(word):
    return word.replace("-", "\\-")


def synopsis_block(form, system, program):
    if form != "roff" or program != "palvorin-upgrade":
        raise Fault(f"no block 'synopsis' in a {form} document")
    _, options = help_lines()
    lines = [".B palvorin-upgrade"]
    for option in options:
        lines += [".br", ".B palvorin-upgrade", ".BR " + ' " | " '.join(roff_word(word) for word in option["words"])]
    return lines


def facts_block(form, system, names):
    facts = read_facts()
    reader = {"roff": "man", "markdown": None}.get(form, system)
    variants = {"man": ["Text-man", "Text-linux"], None: []}.get(reader, [f"Text-{reader}"]) + ["Text"]
    lines = []
    for name in names:
        if name not in facts:
            raise Fault(f"no fact '{name}' in docs/facts.txt")
        fact = facts[name]
        text = substitute(next(fact[field] for field in variants if field in fact), reader)
        example = fact.get("Example", "").strip("\n").split("\n") if "Example" in fact else []
        if form == "markdown":
            lines += sentences(text) + [""]
            if example:
                lines += ["    " + line for line in example] + [""]
        elif form == "roff":
            lines += [".PP"] + [roff_line(line) for line in sentences(roff(text))]
            if example:
                escaped = [roff_line(line.replace("\\", "\\e")) for line in example]
                lines += [".PP", ".RS 4", ".nf"] + escaped + [".fi", ".RE"]
        else:
            lines += wrap(for_system(text, system), "", "") + [""]
            for line in example:
                lines += wrap(line, "    ", "      ")
            if example:
                lines.append("")
    if form == "markdown":
        return lines[:-1]
    return lines[:-1] if form == "text" else lines


def block(key, form, system=None, program=None):
    kind, *arguments = key.split()
    if kind == "codes" and not arguments:
        return codes_block(form, system, program)
    if kind == "recovery" and len(arguments) == 1 and arguments[0] in STEP_PROGRAMS:
        return recovery_block(form, system, arguments[0])
    if kind == "steps" and len(arguments) <= 1:
        return steps_block(form, system, arguments[0] if arguments else None)
    if kind == "help" and not arguments:
        return help_block(form, system, program)
    if kind == "synopsis" and not arguments:
        return synopsis_block(form, system, program)
    if kind == "facts" and arguments:
        return facts_block(form, system, arguments)
    raise Fault(f"no such block: {key}")


# --- documents with blocks between markers ------------------------------------------

MARKERS = {
    "markdown": (re.compile(r"<!-- ([a-z0-9 -]+?): written by scripts/codes\.py.*-->$"),
                 "<!-- {key}: written by scripts/codes.py from docs/{source} -->", "<!-- {key} end -->"),
    "roff": (re.compile(r'\.\\" ([a-z0-9 -]+?): written by scripts/codes\.py.*$'),
             '.\\" {key}: written by scripts/codes.py from docs/{source}', '.\\" {key} end'),
}


def with_blocks(text, form, name, program=None):
    """The document with every block between its markers written anew, and
    the keys of its blocks."""
    begin, begin_line, end_line = MARKERS[form]
    lines, out, keys = text.split("\n"), [], []
    i = 0
    while i < len(lines):
        found = begin.match(lines[i])
        if not found:
            out.append(lines[i])
            i += 1
            continue
        key = found.group(1)
        end = end_line.format(key=key)
        try:
            j = lines.index(end, i + 1)
        except ValueError:
            raise Fault(f"{name}: the block '{key}' has no end marker: {end}") from None
        kind = key.split()[0]
        out.append(begin_line.format(key=key, source=SOURCES.get(kind, "?")))
        out += block(key, form, program=program)
        out.append(end)
        keys.append(key)
        i = j + 1
    return "\n".join(out), keys


def documents():
    """Each document with markers: (path, form, program of a manual page)."""
    found = [(TOP / "README.md", "markdown", None)]
    found += [(path, "markdown", None) for path in sorted((TOP / "docs").glob("*.md"))]
    found += [(path, "roff", path.stem) for path in sorted((TOP / "man").glob("*.1"))]
    return found


# The blocks each copy must have.
REQUIRED = {
    "README.md": ["codes", "recovery upgrade121", "recovery upgradeold", "steps", "help"],
    "man/palvorin-upgrade.1": ["codes", "synopsis", "help"],
    "man/upgrade121.1": ["codes", "recovery upgrade121", "steps upgrade121"],
    "man/upgradeold.1": ["codes", "recovery upgradeold", "steps upgradeold"],
    "packaging/README-dos.txt": ["codes", "recovery upgrade121", "recovery upgradeold", "steps", "help"],
    "packaging/README-windows.txt": ["codes", "recovery upgrade121", "recovery upgradeold", "steps", "help"],
    "packaging/README-linux.txt": ["codes", "recovery upgrade121", "recovery upgradeold", "steps", "help"],
}


# --- the page -----------------------------------------------------------------------

def codes_js(rows):
    lines = ["// What each code means and what to do, for the page. Written by",
             "// scripts/codes.py from docs/codes.txt: change that file, not this one.",
             "// Rows: [lowest code, highest code, what it means, what to do]; the first",
             "// row that holds a code gives its words.",
             "export const CODES = ["]
    for row in rows:
        if "web" not in row["systems"]:
            continue
        cells = [row["low"], row["high"], plain(substitute(words(row, "Meaning", "web"), "web")),
                 plain(substitute(words(row, "To-Do", "web"), "web", "the page says"))]
        lines.append("  [" + ", ".join(json.dumps(cell, ensure_ascii=False) for cell in cells) + "],")
    lines.append("];")
    return "\n".join(lines) + "\n"


# --- the C++ tables -----------------------------------------------------------------

def c_string(text):
    if any(ord(c) > 0x7E or ord(c) < 0x20 for c in text):
        raise Fault(f"not plain 7-bit ASCII for palvorin-upgrade: {text}")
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


def help_text_h():
    lines, _ = help_lines()
    out = ["// palvorin-upgrade's help (--help, /?), as it prints it. Written by",
           "// scripts/codes.py from docs/help.txt: change that file, not this one.",
           "// run.cpp includes it where kHelp is needed, inside its anonymous namespace.",
           "",
           "constexpr char kHelp[] ="]
    for i, line in enumerate(lines):
        last = i == len(lines) - 1
        quoted = c_string(line)
        out.append("    " + (quoted + ";" if last else quoted[:-1] + '\\r\\n"'))
    return "\n".join(out) + "\n"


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


# --- the packages' README texts -------------------------------------------------------

def template_keys(system):
    template = ascii_text(TOP / "packaging" / f"README-{system}.txt")
    return template, [line[1:-1] for line in template.split("\n") if re.fullmatch(r"@[a-z][a-z0-9 -]*@", line)]


def package_text(system, version):
    template, _ = template_keys(system)
    out = []
    for line in template.split("\n")[:-1] if template.endswith("\n") else template.split("\n"):
        if re.fullmatch(r"@[a-z][a-z0-9 -]*@", line):
            out += block(line[1:-1], "text", system)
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
    shown = "LF" if system == "linux" else "CR LF"
    lines = text.split(end)
    if lines[-1] != "":
        faults.append(f"it does not end with {shown}")
    for number, line in enumerate(lines[:-1], 1):
        if "\n" in line or "\r" in line:
            faults.append(f"line {number}: a line end other than {shown}")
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


# --- checks of the data against the sources -----------------------------------------

def undocumented_codes(rows):
    """Codes the sources name that no row holds: every code of common/codes.h
    (on some system), and every code the memory host returns (on the page)."""
    header = ascii_text(TOP / "common" / "codes.h")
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
    memory = ascii_text(TOP / "hosts" / "memory" / "memory_host.cpp")
    for name in sorted(set(re.findall(r"(?:return|code =) (k\w+)", memory))):
        if name == "kSuccess":
            continue
        value = values[name]
        if not any(row["low"] <= value <= row["high"] and "web" in row["systems"] for row in rows):
            missing.append(f"{name} ({value}), which the memory host gives, for the page")
    return missing


def source_steps(program):
    """The steps a program's checks name: the first argument of each at(step,
    operation) in its sources, a number or a constant of the same file."""
    steps = set()
    for path in sorted((TOP / program).glob("*.cpp")):
        text = ascii_text(path)
        constants = dict(re.findall(r"constexpr unsigned (k\w+) = (\d+);", text))
        for step in re.findall(r"\bat\((\w+),", text):
            value = constants.get(step, step)
            if not value.isdigit():
                raise Fault(f"{relative(path)}: at({step}, ...) names no step this script can read")
            steps.add(int(value))
    return steps


def places_faults():
    faults = []
    places = read_places()
    for program in STEP_PROGRAMS:
        header = ascii_text(TOP / program / f"{program}.h")
        segment = re.search(r"constexpr uint16_t k\w*Segment = 0x([0-9A-Fa-f]+);", header)
        if not segment or segment.group(1).upper().zfill(4) != places[program]["segment"]:
            faults.append(f"docs/places.txt: {program}'s group is not that of {program}/{program}.h")
        in_sources, in_data = source_steps(program), set(places[program]["steps"])
        for step in sorted(in_sources - in_data):
            faults.append(f"docs/places.txt: step {step} of {program}, which its checks name, has no words")
        for step in sorted(in_data - in_sources):
            faults.append(f"docs/places.txt: step {step} of {program} is no step of its checks")
    read_recovery(places)  # every place it names is a step
    return faults


HELP_CASE = Path("tests") / "e2e" / "cases" / "palvorin_upgrade_arguments.case"


def help_case_faults():
    """The help that the end-to-end case expects palvorin-upgrade --help to
    print must be the help of docs/help.txt."""
    path = TOP / HELP_CASE
    lines, _ = help_lines()
    expected = "".join(line + "\r\n" for line in lines)
    for line in ascii_text(path).split("\n"):
        if line.startswith("run palvorin-upgrade --help ->"):
            shown = "".join(json.loads(part) for part in re.findall(r'"(?:[^"\\]|\\.)*"', line))
            if shown != expected:
                return [f"{HELP_CASE}: the help it expects is not that of docs/help.txt"]
            return []
    return [f"{HELP_CASE}: no run of palvorin-upgrade --help"]


def example_faults():
    """Every line an example of docs/facts.txt shows is one that the programs
    print in a test: in an end-to-end case's expected output, or in
    palvorin-upgrade's own tests."""
    printed = ""
    for path in sorted((TOP / "tests" / "e2e").glob("*/*.case")):
        for line in ascii_text(path).split("\n"):
            if line.startswith("run "):
                printed += "".join(json.loads(part) for part in re.findall(r'"(?:[^"\\]|\\.)*"', line))
    for part in re.findall(r'"(?:[^"\\]|\\.)*"', ascii_text(TOP / "tests" / "core" / "palvorin_upgrade_test.cpp")):
        printed += json.loads(part)
    faults = []
    for name, fact in read_facts().items():
        for line in fact.get("Example", "").strip("\n").split("\n") if "Example" in fact else []:
            if line + "\r\n" not in printed:
                faults.append(f"docs/facts.txt: the example of {name} shows a line no test expects: {line}")
    return faults


# --- write and check ------------------------------------------------------------------

def generated():
    """Each file that holds a copy, with what it should hold, and the
    faults of the blocks that are missing."""
    rows = read_rows()
    files, faults, shown = {}, [], []
    for path, form, program in documents():
        text = ascii_text(path, tabs=True) if form == "roff" else path.read_text(encoding="utf-8")
        files[path], keys = with_blocks(text, form, relative(path), program)
        shown += keys
        for key in REQUIRED.get(relative(path), []):
            if key not in keys:
                faults.append(f"{relative(path)}: no block '{key}' (its markers are missing)")
    for system in ("dos", "windows", "linux"):
        name = f"packaging/README-{system}.txt"
        _, keys = template_keys(system)
        for key in keys:
            block(key, "text", system)  # a key with no block is a fault
        shown += keys
        for key in REQUIRED[name]:
            if key not in keys:
                faults.append(f"{name}: no line @{key}@")
    for fact in read_facts():
        if not any(key.split()[0] == "facts" and fact in key.split()[1:] for key in shown):
            faults.append(f"docs/facts.txt: no document shows the fact {fact}")
    files[TOP / "web" / "codes.js"] = codes_js(rows)
    files[TOP / "palvorin-upgrade" / "code_words.cpp"] = code_words_cpp(rows)
    files[TOP / "palvorin-upgrade" / "help_text.h"] = help_text_h()
    files[TOP / "tests" / "support" / "documented_codes.h"] = documented_codes_h(rows)
    return files, faults


def main(argv):
    global TOP
    if len(argv) > 2 and argv[1] == "--top":
        TOP = Path(argv[2]).resolve()
        argv = argv[:1] + argv[3:]
    command = argv[1] if len(argv) > 1 else ""
    if command == "write":
        files, faults = generated()
        for path, text in files.items():
            if not path.exists() or path.read_text(encoding="utf-8") != text:
                path.write_text(text, encoding="utf-8")
                print(f"wrote {relative(path)}")
        for fault in faults:
            print(fault, file=sys.stderr)
        return 1 if faults else 0
    if command == "check":
        files, faults = generated()
        faults += [f"{relative(path)} differs from the data in docs/: run scripts/codes.py write"
                   for path, text in files.items()
                   if not path.exists() or path.read_text(encoding="utf-8") != text]
        faults += [f"not in docs/codes.txt: {missing}" for missing in undocumented_codes(read_rows())]
        faults += places_faults() + help_case_faults() + example_faults()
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
