// palvorin-upgrade's help (--help, /?), as it prints it. Written by
// scripts/codes.py from docs/help.txt: change that file, not this one.
// run.cpp includes it where kHelp is needed, inside its anonymous namespace.

constexpr char kHelp[] =
    "Converts PALVORIN.INI and PALVORIN.DAT here to the sectioned layout.\r\n"
    "  --check or /C    only tell the layout\r\n"
    "  --version or /V  show the version\r\n"
    "  --help or /?     show this text";
