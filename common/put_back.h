#pragma once
// What a run changes in the folder, noted as it happens by a host that stands
// between the conversions and the system, so that a stop can put the folder
// back as it was: each file made is removed and each rename undone, last
// first, never replacing a file. The same list, written down from what a
// stopped run left on disk, puts that run's files back.

#include "codes.h"
#include "host.h"

struct Change {
  const char* name;      // the name the change made: a new file's, or a rename's new name
  const char* old_name;  // a rename's old name; nullptr for a file made
};

struct Journal {
  static constexpr unsigned kMaxChanges = 8;

  Host host;            // the system's table, but for create, rename and exit
  const Host* system;
  Change changes[kMaxChanges];
  unsigned change_count;
  void (*stopped)(Code code);  // the run's error stop, under the journal; ends the program
};

// From here on every file made and every rename is noted, and an end of the
// program (an error stop) goes to `stopped`, with the system as the host.
void start_journal(void (*stopped)(Code code));
// The system is the host again; the changes noted stay.
void stop_journal();
// Notes a change made before the journal began (a stopped run's).
void note_change(const char* name, const char* old_name);

// Closes the run's files, writing nothing more, then undoes the changes, last
// first, through the host; stops at the first that fails, and returns its
// code. The changes still standing are then the first
// run_state.journal.change_count.
Code put_back();
