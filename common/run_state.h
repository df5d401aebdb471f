#pragma once
// Everything one run of a program keeps from one step to the next, in one
// object. start_run() sets it afresh, and every entry point calls start_run()
// first (each main, each program export of the WebAssembly module, and the
// tests that run a program in their own process), so nothing of one run is
// left for the next, even when several run one after another in one process.
// In static storage, not on the stack: the DOS programs reach a static object
// with shorter instructions.

#include "byte_file.h"
#include "proof.h"
#include "put_back.h"
#include "string255.h"
#include "text_file.h"

// The files of a conversion. upgrade121 and upgradeold each use those of
// their own layouts, and palvorin-upgrade runs both in turn; every open and
// create of a file object sets it afresh.
struct ConversionFiles {
  TextFile settings_read;     // the settings backup read: "PV_121.INI" or "PV_OLD.INI"
  TextFile settings_written;  // the new "PALVORIN.INI"
  TextFile old_phone_book;    // "PV_OLD.DAT", the old phone book, read as text
  ByteFile phone_book_121;    // a 121 phone book: "PV_121.DAT" read, or the new "PALVORIN.DAT" written
};

struct RunState {
  // The program's arguments, after its name.
  unsigned argument_count;
  const char* const* arguments;
  ConversionFiles files;
  String255 line;  // the line last read, shared by every read of a run
  // palvorin-upgrade's: the proof of what a stopped run made, and what this
  // run changed, to be put back after a stop.
  Proof proof;
  Journal journal;
};

extern RunState run_state;

// Sets the run state afresh, then starts the host (host->start).
void start_run();

// Closes the conversion's open files through the host, writing nothing more
// (what a text file's buffer holds is dropped), and sets them afresh: a file
// made must be closed before it can be removed.
void close_conversion_files();
