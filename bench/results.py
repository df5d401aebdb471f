#!/usr/bin/env python3
"""Fills bench/RESULTS.md, the one document that gives the programs' sizes and
timings (the others point to it), from the scripts that measure them:

  linux  bench/run.sh               the Linux programs: time beside cp, system
                                    calls, peak memory, sizes, for each link
  dos    bench/dos-size.sh          the DOS programs' sizes beside the budgets
                                    of their link scripts
  web    node web/tests/bench.mjs   upgrade.wasm and the page: sizes beside
                                    their targets, times in headless Chromium
                                    (needs scripts/build-web.sh first)

  bench/results.py [PART[=FILE]]...

Each PART named (all three when none is) is measured now, or taken from FILE,
the saved output of its script; its section of RESULTS.md, between the
markers <!-- PART: written by bench/results.py ... --> and <!-- PART end -->,
is written anew: when and at which commit it was measured, a table of its
figures, and the output as the script printed it. Sections not named are
left as they are. Environment: the scripts' own (RUNS, LINKS, ...).
"""
import datetime
import re
import subprocess
import sys
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
RESULTS = TOP / "bench" / "RESULTS.md"
COMMANDS = {
    "linux": ["bash", "bench/run.sh"],
    "dos": ["bash", "bench/dos-size.sh"],
    "web": ["node", "web/tests/bench.mjs"],
}


class Fault(Exception):
    pass


# --- tables from each script's output ------------------------------------------

def linux_table(output):
    rows = ["| Program | Sample | Link | time per run / cp's | calls beyond the requests | peak memory | "
            "installed size |", "|---|---|---|---|---|---|---|"]
    for block in re.split(r"\n(?===)", output):
        head = re.match(r"== (\S+) on samples/(\S+), linked (\S+)", block)
        if not head:
            continue
        ratio = re.search(r"ratio program/cp: ([0-9.]+)", block)
        memory = re.search(r"peak resident memory: (\d+ KiB)", block)
        beyond = re.search(r"beyond them: (\d+)", block)
        size = re.search(r"size: (\d+) bytes installed", block)
        cells = [f"`{head.group(1)}`", head.group(2), head.group(3), ratio and ratio.group(1),
                 beyond and beyond.group(1), memory and memory.group(1), size and f"{size.group(1)} bytes"]
        rows.append("| " + " | ".join(cell or "not measured" for cell in cells) + " |")
    if len(rows) == 2:
        raise Fault("bench/run.sh printed no figures")
    return rows


def dos_table(output):
    rows = ["| Program | size | budget (its link script) | to spare | with its zeroed data |",
            "|---|---|---|---|---|"]
    for name, size, budget, spare, memory in re.findall(
            r"(\S+\.COM): +(\d+) bytes of its +(\d+) \(\d+ KiB\), +(-?\d+) to spare; +(\d+) bytes", output):
        rows.append(f"| `{name}` | {size} bytes | {budget} bytes | {spare} bytes | {memory} bytes |")
    if len(rows) == 2:
        raise Fault("bench/dos-size.sh printed no sizes")
    return rows


def web_table(output):
    rows = ["| What | figure | target |", "|---|---|---|"]
    for what, size, target in re.findall(r"^(.*?): (\d+) bytes \(target: at most (\d+)\)", output, re.MULTILINE):
        rows.append(f"| {what} | {size} bytes | at most {target} bytes |")
    for what, median, target in re.findall(r"^(click to result, .*?): median ([0-9.]+) ms.*?\((?:target: )?(.*)\)$",
                                           output, re.MULTILINE):
        rows.append(f"| {what} | median {median} ms | {target} ms |")
    if len(rows) == 2:
        raise Fault("web/tests/bench.mjs printed no figures")
    return rows


TABLES = {"linux": linux_table, "dos": dos_table, "web": web_table}


# --- the sections ----------------------------------------------------------------------

def commit():
    try:
        head = subprocess.run(["git", "-C", str(TOP), "rev-parse", "--short", "HEAD"], capture_output=True,
                              text=True, check=True).stdout.strip()
        # RESULTS.md itself, written by an earlier part of this run, does not count.
        changed = subprocess.run(["git", "-C", str(TOP), "status", "--porcelain", "--untracked-files=no",
                                  "--", ".", ":!bench/RESULTS.md"],
                                 capture_output=True, text=True, check=True).stdout.strip()
        return head + (", with changes not committed" if changed else "")
    except (OSError, subprocess.CalledProcessError):
        return "not known (no git)"


def section(part, output, source):
    when = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    command = " ".join(COMMANDS[part])
    lines = [f"Measured {when}, at commit {commit()}" + (f", from the saved output {source}" if source else "")
             + f" (`{command}`).", ""]
    lines += TABLES[part](output)
    lines += ["", "The output as printed:", "", "```"] + output.rstrip("\n").split("\n") + ["```"]
    return lines


def with_section(text, part, lines):
    begin = re.compile(rf"^<!-- {part}: written by bench/results\.py.*-->$", re.MULTILINE)
    found = begin.search(text)
    end = f"<!-- {part} end -->"
    if not found or end not in text[found.end():]:
        raise Fault(f"bench/RESULTS.md: no section {part} (its markers are missing)")
    stop = text.index(end, found.end())
    head = f"<!-- {part}: written by bench/results.py from {' '.join(COMMANDS[part])} -->"
    return text[:found.start()] + head + "\n" + "\n".join(lines) + "\n" + text[stop:]


def measure(part):
    print(f"results.py: {' '.join(COMMANDS[part])} ...", file=sys.stderr)
    done = subprocess.run(COMMANDS[part], cwd=TOP, capture_output=True, text=True)
    if done.returncode != 0:
        raise Fault(f"{' '.join(COMMANDS[part])} failed ({done.returncode}):\n{done.stderr[-2000:]}")
    return done.stdout


def main(argv):
    wanted = argv[1:] or list(COMMANDS)
    text = RESULTS.read_text(encoding="utf-8")
    for word in wanted:
        part, _, source = word.partition("=")
        if part not in COMMANDS:
            print(__doc__, file=sys.stderr)
            return 2
        output = Path(source).read_text(encoding="utf-8") if source else measure(part)
        text = with_section(text, part, section(part, output, source))
    RESULTS.write_text(text, encoding="utf-8")
    print(f"wrote {RESULTS.relative_to(TOP)}: {', '.join(word.partition('=')[0] for word in wanted)}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Fault as fault:
        print(f"results.py: {fault}", file=sys.stderr)
        sys.exit(1)
