#pragma once
// The host interface: every request the programs make of the host passes
// through the one table that `host` points at. Each host (hosts/linux,
// hosts/windows, hosts/dos, hosts/memory) fills the table in its own file; a
// test may point `host` at a table of its own, to fail any call with a
// chosen code or to keep files in memory (tests/support/host_wrapper.h wraps
// any host's table).
//
// Each call below says what the caller guarantees, what the host must do,
// what it may do, and its codes. A sentence that a test holds names it in
// brackets:
//   [Suite/case], [HostContract.Test]  the contract's suite,
//       tests/hosts/host_contract_test.cpp, run on the Linux and memory hosts
//       and, under Wine, on the Windows host (its read-only cases also as
//       nobody, scripts/test-windows.sh);
//   [DOS: "check"]  a check of CONTRACT.COM (tests/hosts/host_contract_dos.cpp)
//       on the DOS host in DOSBox, its read-only ones as nobody;
//   [linux: ...], [memory: ...], [windows: ...]  a host's own tests,
//       tests/hosts/host_<host>_test.cpp; [dos-raise: case] a case of
//       tests/e2e/dos-raise/; [faults: ...] tests/real_faults/;
//       [sweep: ...] tests/injected_faults/ (the programs' calls, on Linux).
// "No case" says why a sentence has none.
//
// What every file call shares:
// - The caller gives plain names in the current directory (no drive, no
//   folder), each a zero-terminated string that it keeps unchanged during the
//   call only: a host copies what it keeps of a name
//   [HostContract.ANameIsReadDuringTheCallOnly]. The programs' names are at
//   most 12 bytes; a name of more than 255 bytes gives 3
//   [memory: MemoryHostRefusal/open_name_too_long; linux: ErrnoCode/enametoolong].
// - A name is found as under DOS: an exact match wins, else a name that
//   differs only in case (the first in byte order, where the directory holds
//   several) [Opening/reading_finds_lower_case; linux: Names/exact_match_wins,
//   Names/same_variant_in_every_run; memory: ExactNameWinsElseFirstVariantInByteOrder].
//   A file made by create or rename gets the name as given
//   [linux: Names/create_uses_the_exact_name; Renaming/free_new_name]. On
//   Windows and DOS names that differ only in case are one name.
// - A call returns kSuccess or the failure's code, and a call that fails
//   changes nothing (no file made, emptied, renamed or removed, no handle
//   given) [the "after" files of every refusing row of Opening, ReadOnly,
//   Renaming and Removing; memory: MemoryHostRefusal], but for a write on a
//   full disk, which may have moved what fit.
// - The codes (codes.h) are DOS's error numbers below 100: 2 no file of that
//   name; 3 the name cannot be resolved (too long, a missing folder, a link
//   loop); 4 too many open files; 5 refused (a directory, a read-only file,
//   the name exists, no permission, or any refusal without a better number);
//   17 not the same device; and others below 100 that a system gives as they
//   are (6, a handle that is none, on DOS and Windows; 32, a file that another
//   program holds open) [windows: ErrorCode/*, DocumentedCodes]. Then 101, a
//   full disk on a write, and 150 + the DOS critical-error number for a device
//   error (150 write-protected, 152 not ready, 162 general failure)
//   [linux: ErrnoCode/*; windows: ErrorCode/*]. Nothing else: a system's own
//   numbers are mapped to the nearest of these [linux: DocumentedCodes.*;
//   windows: DocumentedCodes.HoldEveryCodeOfTheWindowsMapping].
// - A device error fails the call at once, with no question put to the user
//   [dos-raise: upgrade121_critical_error_at_create and the other
//   critical_error cases; windows: Console.StartFailsDeviceErrorsAtOnceAndInstallsTheHandler].
// - A handle is the host's alone: the core keeps it, passes it back, and
//   never looks inside. The caller uses a handle only between the open or
//   create that gave it and its close, and never after the close [sweep:
//   every clean run, in Sweep::Sweep]. A host need not tell a handle that is
//   none: it may fail the call with 5 or 6
//   [memory: ANewProgramFindsTheFilesOfTheOneBeforeClosed].
// - When the program ends (host->exit, or a stop by Ctrl-C), the system
//   closes every file the program left open, and every byte that write
//   reported moved is in its file: a host keeps no buffer of its own
//   [HostContract.AWriteMovesEveryByteAndIsInTheFileAtOnce; sweep: every
//   stopped run's files]. A program that runs next (in the same process on the
//   memory host) finds the files closed and the handles unknown; nothing of
//   one run is left for the next [memory: ANewProgramFindsTheFilesOfTheOneBeforeClosed].

#include <stdint.h>

#include "codes.h"

using HostHandle = intptr_t;

struct Host {
  // Opens an existing file for reading only, at offset 0, and sets *handle.
  // Must: find the name as above [Opening/reading_exact_name,
  // Opening/reading_finds_lower_case]; refuse a directory with 5
  // [Opening/directory_for_reading; DOS: "directory for reading"]; open a
  // read-only file [ReadOnly/for_reading].
  // May: let other programs read and write the file meanwhile (Windows, DOS).
  // Codes: 2 [Opening/reading_missing; DOS: "reading missing"], 3, 4
  // [memory: TheSixteenthOpenFileIsRefusedWith4], 5, 32 (a file that another
  // program holds open without sharing it), a device error
  // [windows: FailingCall/*].
  Code (*open_for_reading)(const char* name, HostHandle* handle);
  // Opens an existing file for reading and writing, at offset 0; as
  // open_for_reading [Opening/update_finds_mixed_case, Opening/update_missing],
  // and must also refuse a read-only file with 5 [ReadOnly/for_update;
  // DOS: "read-only for update"; Opening/directory_for_update]. A file with no
  // write permission bit is read-only for every user, root included (Linux,
  // memory); Wine and DOSBox run as root write it all the same, so their
  // read-only cases run as nobody.
  // Codes: as open_for_reading [windows: FailingCall/open_for_update_too_many].
  Code (*open_for_update)(const char* name, HostHandle* handle);
  // Makes a new empty file, or empties the existing file of exactly that name,
  // and opens it for reading and writing at offset 0
  // [Opening/create_new, Opening/create_empties, HostContract.ACreatedFileIsOpenForReadingToo].
  // The file made is a plain file that every program may read and write: no
  // read-only attribute (DOS: the create asks for no attribute, which DOSBox
  // would ignore [dos-raise: every case, whose test build refuses a create
  // with attributes]), on Linux mode 0666 less the umask [linux: CreatedMode/*].
  // Must refuse a directory and a read-only file with 5 before emptying
  // anything [Opening/directory_created, ReadOnly/created; DOS: "directory
  // created", "read-only created", where DOSBox answers 2 and changes
  // nothing]; 3 for a name that cannot be made [sweep: SystemCallSweep, a
  // create's open failing with ENOENT], 5 for a directory that takes no new
  // file [faults: RefusedCreate/settings_directory_loses_its_write_bits].
  // May, where only a name that differs in case exists: empty that file
  // (Windows, DOS: one name) or make a new one beside it (Linux, memory)
  // [linux: Names/create_uses_the_exact_name, Names/create_empties_the_exact_name].
  // Codes: 3, 4, 5, a device error [windows: FailingCall/create_*].
  Code (*create)(const char* name, HostHandle* handle);
  // Reads up to count bytes at the file's offset into buffer, sets *moved to
  // how many, and moves the offset on by as many.
  // The caller gives a handle that is open, a buffer of at least count bytes
  // and count of at least 1 (the programs ask for 1, 128, or what the layout
  // check still wants) [sweep: every clean run, in Sweep::Sweep].
  // Must: *moved == 0 with kSuccess at or past the end of the file, and only
  // there [HostContract.ReadsToTheEndThenMovesNothing; DOS: "reads the file,
  // then moves nothing"]; *moved is 0 on a failure.
  // May: move fewer than asked (a short read) anywhere before the end; the
  // caller asks again. After any read the buffer's bytes from *moved on (all
  // of them after a failure) hold anything, and the caller uses none of them
  // [tests/support/host_wrapper.h fills them with bytes that are not the
  // file's, under the core's unit tests, the sweep and the fuzz targets'
  // short reads].
  // A signal that interrupts the system's read is no failure: the host reads
  // again [linux: Interrupted/read].
  // Codes: 5, 6, a device error [windows: FailingCall/read_*].
  Code (*read)(HostHandle handle, unsigned char* buffer, unsigned count, unsigned* moved);
  // Writes count bytes from buffer at the file's offset, making the file
  // longer where it goes past the end; sets *moved and moves the offset on by
  // as many.
  // The caller gives a handle that create or open_for_update gave, and count
  // of at least 1 [sweep: every clean run, in Sweep::Sweep] (DOS takes a write
  // of 0 bytes as an order to cut the file at the offset).
  // Must: move all count bytes [HostContract.AWriteMovesEveryByteAndIsInTheFileAtOnce],
  // or fewer only when no more fit: a short count with kSuccess, or 101 after
  // moving what fits, is a full disk, and the caller stops with 101 either
  // way [memory: AWriteBeyondTheFileSizeLimitMovesWhatFitsThenFailsWith101,
  // AFullDiskTakesWhatFits; linux: HostWrite/nothing_written_is_a_full_disk;
  // windows: PartialWrite/nothing_written_is_short]. A host writes on after a
  // partial write of its system (a signal, a pipe), so a short count means
  // the disk alone [linux: HostWrite/partial_writes_continued;
  // windows: PartialWrite/continued]. Refuse a handle open for reading only
  // [HostContract.AFileOpenForReadingTakesNoWrite; DOS: "a file open for
  // reading takes no write"].
  // Codes: 5, 6, 101, a device error [windows: FailingCall/write_*;
  // linux: HostWrite/no_space, HostWrite/device_failure].
  Code (*write)(HostHandle handle, const unsigned char* buffer, unsigned count, unsigned* moved);
  // Sets the offset, from the start of the file. The caller gives a handle
  // that is open. An offset beyond the end is allowed: a read there moves
  // nothing, a write there fills the gap with zero bytes
  // [HostContract.SeeksFromTheStartAndAWritePastTheEndFillsWithZeros;
  // DOS: "the gap holds zero bytes"].
  // Codes: 5, 6, a device error [windows: FailingCall/seek_error].
  Code (*seek)(HostHandle handle, uint32_t offset);
  // Closes the file. The caller gives a handle that is open and never uses it
  // again. The handle is gone even when the close reports a failure (a device
  // error, or 101 where the system writes late and finds the disk full)
  // [windows: FailingCall/close_disk_full, which closes, then fails];
  // a second close of it gives 5 or 6 [memory: ARenamedFileStaysOpenAndReadOnlyFilesMayBeRenamedAndRead].
  Code (*close)(HostHandle handle);
  // Gives a file (or directory) a new name. The caller renames only files it
  // has not open (a host may refuse an open one: Windows with 32; the memory
  // host renames it and it stays open [memory:
  // ARenamedFileStaysOpenAndReadOnlyFilesMayBeRenamedAndRead]).
  // Must never replace one: 5 when any file or directory has the new name in
  // any case where the directory can be listed
  // [Renaming/existing_new_name_refused, Renaming/new_name_in_other_case_refused,
  // Renaming/onto_a_directory_refused; DOS: "rename onto an existing name"
  // and the two after it; linux: Rename/* on file systems without
  // RENAME_NOREPLACE or links], and where it cannot be listed, 5 for the new
  // name as written [linux: Rename/no_replace_refuses_unlisted_target];
  // 2 when the old name finds nothing [Renaming/missing_old_name]; find the
  // old name in any case [Renaming/old_name_in_other_case]; rename a read-only
  // file, which stays read-only [HostContract.AReadOnlyFileIsRenamedAndStaysReadOnly].
  // May answer 2 or 5 when the old name is missing and the new one exists.
  // Codes: 2, 3, 5, 17, a device error [windows: FailingCall/rename_*;
  // linux: Rename/other_*_failure_reported].
  Code (*rename)(const char* old_name, const char* new_name);
  // Removes the file of exactly the name given, no other case, where names
  // differ in case [Removing/only_that_file,
  // Removing/name_in_other_case_missing; DOS: "remove", "the other file is
  // kept"]. The caller has closed the file (the memory host refuses an open
  // one with 5, Windows one that any program holds open with 32
  // [windows: HostTest.RemoveOfAFileInUseGives32AndKeepsIt]).
  // Must refuse a directory and a read-only file with 5 and keep them
  // [Removing/directory_refused, ReadOnly/removed; DOS: "remove a
  // directory", "read-only removed"], and anything else that is no plain file
  // [linux: HostTest.RemoveRefusesANamedPipeWithoutWaiting].
  // May open the file to look at it first (Linux, DOS: DOSBox removes a
  // read-only file itself), and so give 4 or 32 [linux: RemoveCall/*].
  // Codes: 2 [Removing/missing; DOS: "remove missing"], 3, 4, 5, 32, a device
  // error [windows: FailingCall/remove_*; linux: RemoveCall/unlink_*].
  Code (*remove)(const char* name);

  // The process and the console.

  // From here on Ctrl-Break is only noted, and Ctrl-C ends the program at
  // once with 255 and no output, leaving the files as they are [linux:
  // ProcessEnd/ctrl_c_ends_at_once; windows: ProcessEnd/ctrl_c_ends_at_once,
  // Console.CtrlCEndsAtOnceWith255; dos-raise: upgrade121_ctrl_c_*;
  // faults: Interrupt/*]. A device error from here on fails its call at once
  // (above). On Linux, where standard output is closed, the host gives it a
  // place that takes bytes first, so that no file opened later takes its
  // place [linux: Start.WithoutADescriptorForStandardOutputEndsWithTheCode;
  // faults: ClosedDescriptors/*]; DOS and Windows start a program with its
  // standard handles (no case: DOSBox and Wine give them).
  // The caller calls it once at the start of each program (start_run), before
  // the program's first file call; on the memory host several programs start
  // in one process, one after another. The file calls work without it (the
  // page's layout check runs none) [the contract's suite, which never calls
  // it].
  void (*start)();
  // Standard output, unbuffered: every byte is out when it returns
  // [linux: ProcessEnd/error_stop; windows: Console.OutputGoesToTheStandardOutputHandle].
  // Where there is no output (closed, broken, full), the bytes are dropped
  // quietly and the program goes on [windows:
  // Console.OutputWithoutAHandleIsDropped; faults: BrokenPipe/*].
  void (*write_output)(const char* bytes, unsigned count);
  // Whether Ctrl-Break was pressed since start [windows:
  // Console.CtrlBreakIsOnlyNoted; linux: ProcessEnd/normal_end_after_ctrl_break;
  // dos-raise: upgrade121_ctrl_break_*]. The memory host has no keyboard:
  // never.
  bool (*break_noted)();
  // Discards the keystrokes waiting, then shows "^C" and a line end on the
  // screen, not on standard output, which may be redirected
  // [windows: Console.BreakEndFlushesTheKeyboardAndShowsCtrlCOnTheScreen;
  // dos-raise: every ctrl_break case, whose test build checks the keyboard
  // buffer and the screen; faults: Interrupt/*]. Without a screen it shows
  // nothing [windows: Console.BreakEndWithoutAConsoleShowsNothing].
  void (*show_break_end)();
  // Ends the program with the status; does not return (the memory host leaves
  // the program through memory_host::leave_program). Leaves the program's
  // files as they are: the system closes them, see above [linux:
  // ProcessEnd/*; windows: ProcessEnd/*; memory:
  // ExitRecordsTheStatusAndLeavesTheProgram].
  void (*exit)(int status);
};

extern const Host* host;
