#!/usr/bin/env python3
"""Checks a zip as a FreeDOS package, as FreeDOS describes one, for its package
tools (FDNPKG, FDIMPLES) to install and remove:

  check-freedos-package.py ZIP VERSION [PATH...]

- The package's name is the zip's file name without .ZIP: 1 to 8 of a-z, 0-9
  and _.
- Every entry is a relative path of 8.3 DOS names under one of the folders of
  the install target (APPINFO, BIN, DOC, HELP, NLS, SOURCE), never at the top,
  and no two paths differ only in case. Deflated or stored: the methods every
  FreeDOS unzip reads.
- APPINFO holds the one file <NAME>.LSM; the documents are in DOC\\<NAME>\\, the
  sources in SOURCE\\<NAME>\\; BIN holds programs only (.COM, .EXE, .BAT).
- The LSM file: 7-bit ASCII text with CR LF line ends, "Begin3" first and
  "End" last, one "Field: value" a line between, with every field the tools
  show: Title, Version (VERSION), Entered-date (YYYY-MM-DD), Description,
  Keywords, Author, Maintained-by, Primary-site, Platforms, Copying-policy.
- Each PATH given (such as BIN/PVUPGRD.COM) is in the package.

Prints what is wrong and ends with 1, or ends with 0.
"""
import os
import re
import sys
import zipfile

FOLDERS = {"APPINFO", "BIN", "DOC", "HELP", "NLS", "SOURCE"}
LSM_FIELDS = ["Title", "Version", "Entered-date", "Description", "Keywords", "Author",
              "Maintained-by", "Primary-site", "Platforms", "Copying-policy"]
# A DOS name: up to 8 characters, then up to 3 after a dot, of the characters
# DOS allows in a file name.
DOS_CHARACTER = r"[A-Za-z0-9!#$%&'()@^_`{}~-]"
DOS_NAME = re.compile(rf"{DOS_CHARACTER}{{1,8}}(\.{DOS_CHARACTER}{{1,3}})?")
PROGRAM = re.compile(r".*\.(COM|EXE|BAT)", re.IGNORECASE)


def check(path, version, wanted):
    errors = []
    stem, extension = os.path.splitext(os.path.basename(path))
    if extension.lower() != ".zip" or not re.fullmatch(r"[a-z0-9_]{1,8}", stem.lower()):
        errors.append(f"{os.path.basename(path)}: not a package name (1 to 8 of a-z, 0-9, _) with .ZIP")
    name = stem.upper()
    with zipfile.ZipFile(path) as archive:
        entries = archive.infolist()
        seen = {}
        files = []
        for entry in entries:
            where = entry.filename
            parts = where.rstrip("/").split("/")
            if where.startswith("/") or "\\" in where or ":" in where or ".." in parts:
                errors.append(f"{where}: not a relative path below the install target")
                continue
            bad = [part for part in parts if not DOS_NAME.fullmatch(part)]
            if bad:
                errors.append(f"{where}: not an 8.3 DOS name: {bad[0]}")
            if where.upper() in seen:
                errors.append(f"{where}: the same DOS name as {seen[where.upper()]}")
            seen[where.upper()] = where
            if entry.compress_type not in (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED):
                errors.append(f"{where}: compressed with method {entry.compress_type}, neither deflated nor stored")
            if parts[0].upper() not in FOLDERS:
                errors.append(f"{where}: not in a folder of the install target ({', '.join(sorted(FOLDERS))})")
            if not where.endswith("/"):
                files.append(parts)
        upper = [[part.upper() for part in parts] for parts in files]
        for parts in upper:
            where = "/".join(parts)
            if len(parts) < 2:
                errors.append(f"{where}: a file at the top of the install target")
            elif parts[0] == "APPINFO" and parts[1:] != [f"{name}.LSM"]:
                errors.append(f"{where}: APPINFO holds only {name}.LSM")
            elif parts[0] in ("DOC", "SOURCE") and (len(parts) < 3 or parts[1] != name):
                errors.append(f"{where}: not in {parts[0]}/{name}/")
            elif parts[0] == "BIN" and not PROGRAM.fullmatch(parts[-1]):
                errors.append(f"{where}: BIN holds programs only")
        for wanted_path in wanted:
            if wanted_path.upper().split("/") not in upper:
                errors.append(f"{wanted_path}: not in the package")
        lsm = [entry for entry in entries if entry.filename.upper() == f"APPINFO/{name}.LSM"]
        if not lsm:
            errors.append(f"APPINFO/{name}.LSM: no such file, the package's description")
        else:
            errors += check_lsm(archive.read(lsm[0]), version)
    return errors


def check_lsm(data, version):
    errors = []
    if any(byte > 126 or (byte < 32 and byte not in (10, 13)) for byte in data):
        errors.append("LSM: not 7-bit ASCII text")
    text = data.decode("ascii", "replace")
    if not text.endswith("\r\n") or "\n" in text.replace("\r\n", ""):
        errors.append("LSM: its lines do not all end in CR LF")
    lines = text.replace("\r\n", "\n").rstrip("\n").split("\n")
    if lines[0] != "Begin3" or lines[-1] != "End":
        errors.append(f"LSM: begins with {lines[0]!r} and ends with {lines[-1]!r}, not Begin3 and End")
    fields = {}
    for line in lines[1:-1]:
        match = re.fullmatch(r"([A-Za-z-]+):\s*(.*?)\s*", line)
        if not match:
            errors.append(f"LSM: not a field: {line!r}")
        elif match.group(1) in fields:
            errors.append(f"LSM: {match.group(1)} given twice")
        else:
            fields[match.group(1)] = match.group(2)
    for field in LSM_FIELDS:
        if not fields.get(field):
            errors.append(f"LSM: no {field}")
    if fields.get("Version") and fields["Version"] != version:
        errors.append(f"LSM: Version is {fields['Version']}, not {version}")
    if fields.get("Entered-date") and not re.fullmatch(r"\d{4}-\d\d-\d\d", fields["Entered-date"]):
        errors.append(f"LSM: Entered-date {fields['Entered-date']} is not YYYY-MM-DD")
    return errors


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    errors = check(sys.argv[1], sys.argv[2], sys.argv[3:])
    for error in errors:
        print(f"{os.path.basename(sys.argv[1])}: {error}", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
