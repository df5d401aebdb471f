// What each code means and what to do, for the page. Written by
// scripts/codes.py from docs/codes.txt: change that file, not this one.
// Rows: [lowest code, highest code, what it means, what to do]; the first
// row that holds a code gives its words.
export const CODES = [
  [2, 2, "A file is missing: PALVORIN.INI or PALVORIN.DAT is not among the files, or a backup to be read has gone.", "Choose both files of the dialer's folder."],
  [3, 3, "Path not found: a name cannot be resolved.", "Check the file names."],
  [4, 4, "Too many files open.", "Run again."],
  [5, 5, "Access denied. Most often a backup (PV_121.* or PV_OLD.*) is already there from an earlier run. Also: a file that must change is read-only, or a name is a folder.", "Choose the original PALVORIN.INI and PALVORIN.DAT, without the backups of an earlier run."],
  [100, 100, "The phone book backup PV_121.DAT is too short (under 571 bytes), or a length byte runs past its end: the phone book is damaged (when converting to the sectioned layout only).", "Repair or replace PALVORIN.DAT."],
  [101, 101, "Disk full: fewer bytes were written than asked.", "The files are too large for this page; run the programs on the computer instead."],
  [102, 105, "A file was used in the wrong state. Cannot happen; it would mean a fault in the program.", "Report it with the whole message."],
  [106, 106, "Line 2 of the 121 settings file (redial delay and count) does not hold whole numbers (when converting to the sectioned layout only).", "Mend line 2 of PALVORIN.INI."],
  [110, 110, "palvorin-upgrade cannot tell the layout (a file is missing, the phone book is neither layout, or a sectioned PALVORIN.INI is cut short and no backups are left), or a conversion stopped part-way and a file under the dialer's names is not one it made. Its message says which. Nothing was changed.", "Choose both files of the dialer's folder; if both are there and the layout cannot be told, they are not the dialer's files in a known layout. If a conversion stopped part-way, put the dialer's own files back under their names in its folder by hand, then choose them again."],
];
