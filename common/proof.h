#pragma once
// Proving which files a stopped conversion made. What a conversion writes is
// a fixed function of the backups it reads, so running it again from those
// backups shows what it writes: prove() runs it against a host that reads the
// backups through the system, takes every rename as done already, and, for
// each file the conversion creates that is named a target, compares what the
// conversion writes with the file of that name on disk instead of writing.
// Nothing is written, created, renamed or removed while proving.
//
// A target file on disk that holds exactly the bytes the conversion writes,
// or any first part of them (the empty file included), is the stopped run's
// own: only such a file may ever be removed. Bytes the conversion never
// writes (the gaps between the slots of a phone book it writes, which a file
// system may fill with anything) are not compared.
//
// The conversion ends by returning, by an error stop (a damaged backup: the
// stopped run met the same stop; or a file that cannot be read), or, at the
// latest, when the last target is closed; prove() then goes on with `then`,
// which must end the program. The conversion's frames are left behind on the
// stack: nothing in them needs undoing.

#include <stdint.h>

#include "codes.h"
#include "host.h"

struct ProvenFile {
  const char* name;  // a file the conversion creates, compared with the file on disk
  bool matches;      // every byte on disk is the byte the conversion writes there, and no more
  bool whole;        // and the disk holds every byte the conversion writes
  // The file on disk, while the conversion writes it.
  bool disk_open;
  bool disk_ended;  // it ended before a byte written
  HostHandle disk;
  // Where the conversion writes next; at its close, one past the last byte
  // it wrote (it seeks only forward).
  uint32_t position;
};

struct Proof {
  static constexpr unsigned kMaxTargets = 2;

  const Host* system;
  ProvenFile targets[kMaxTargets];
  unsigned target_count;
  unsigned targets_closed;
  Code stop_code;  // the conversion's error stop, or kSuccess
  Code failure;    // the first failure of the system while proving, or kSuccess
  unsigned subject;  // the caller's own number for what it proves, for then()
  void (*then)();    // ends the program
};

// Runs the conversion against the proving host, comparing the files named
// (at most Proof::kMaxTargets, each a name the conversion creates), then goes
// on with then(); a conversion of nullptr proves nothing. The result is
// run_state.proof, which keeps `subject` for then(): what then() decides
// rests on what was proven, whatever the folder holds by then.
[[noreturn]] void prove(void (*conversion)(), const char* const* targets, unsigned target_count, unsigned subject,
                        void (*then)());

// The target of that name in the finished proof.
const ProvenFile& proven(const char* name);
