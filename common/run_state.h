#pragma once
// Everything one run of a program keeps from one step to the next, in one
// object. start_run() sets it afresh, and every entry point calls start_run()
// first (each main, each program export of the WebAssembly module, and the
// tests that run a program in their own process), so nothing of one run is
// left for the next, even when several run one after another in one process.
// In static storage, not on the stack: the DOS programs reach a static object
// with shorter instructions.

#include "byte_file.h"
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
  ConversionFiles files;
  String255 line;  // the line last read, shared by every read of a run
  // A line (without its line end) that an error stop writes before its
  // message, or nullptr for none: a program that runs others names the one
  // that stopped.
  const char* stop_message_preface;
};

extern RunState run_state;

// Sets the run state afresh, then starts the host (host->start).
void start_run();
