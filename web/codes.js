// What each code means and what to do about it on this page, where the
// programs run on copies and the user's files are never changed. Kept apart
// from the page's script so that it can be replaced by a generated table.
// Each row: the lowest and highest code it covers, the meaning, what to do.
export const CODES = [
  [2, 2, 'A file is missing: PALVORIN.INI or PALVORIN.DAT is not among the chosen files, or a backup to be read has gone.', 'Choose the dialer\'s folder, or both of its files.'],
  [3, 3, 'Path not found: a name cannot be resolved.', 'Check the file names.'],
  [4, 4, 'Too many files open.', 'Convert again.'],
  [5, 5, 'Access denied. Most often a backup (PV_121.* or PV_OLD.*) is already there from an earlier run. Also: a file that must change is read-only, or a name is a folder.', 'If an earlier run converted these files, there is nothing left to do. Otherwise choose the dialer\'s PALVORIN.INI and PALVORIN.DAT without the backups of an earlier run.'],
  [17, 17, 'Not the same device.', 'Convert again.'],
  [32, 33, 'A file is in use by another program.', 'Quit the dialer, then convert again.'],
  [100, 100, 'The phone book backup PV_121.DAT is too short (under 571 bytes), or a length byte runs past its end: the phone book is damaged.', 'Repair or replace PALVORIN.DAT, then convert again.'],
  [101, 101, 'Disk full: fewer bytes were written than asked.', 'The files are too large for this page; run the programs on the computer instead.'],
  [102, 105, 'A file was used in the wrong state. Cannot happen; it would mean a fault in the program.', 'Report it with the whole message.'],
  [106, 106, 'Line 2 of the 121 settings file (redial delay and count) does not hold whole numbers.', 'Mend line 2 of PALVORIN.INI, then convert again.'],
  [110, 110, 'The layout cannot be told: a file is missing, or the phone book is in neither layout.', 'Choose the dialer\'s PALVORIN.INI and PALVORIN.DAT.'],
  [150, 181, 'Device error.', 'Convert again.'],
  [255, 255, 'Interrupted.', 'Convert again.'],
];
