#include "proof.h"

#include "name_lookup.h"
#include "run_state.h"

namespace {

Proof& proof() { return run_state.proof; }

// Notes a failure of the system.
Code noted(Code code) {
  if (code != kSuccess && proof().failure == kSuccess) proof().failure = code;
  return code;
}

ProvenFile* target_named(const char* name) {
  Proof& p = proof();
  for (unsigned i = 0; i < p.target_count; ++i) {
    if (compare_names(p.targets[i].name, name) == 0) return &p.targets[i];
  }
  return nullptr;
}

// A target's handle is the address of its record, which no handle of the
// system can be.
ProvenFile* target_of(HostHandle handle) {
  Proof& p = proof();
  for (unsigned i = 0; i < p.target_count; ++i) {
    if (handle == reinterpret_cast<HostHandle>(&p.targets[i])) return &p.targets[i];
  }
  return nullptr;
}

// The next byte of the file on disk; false where it has ended.
bool next_disk_byte(ProvenFile& target, unsigned char& byte) {
  unsigned got = 0;
  if (!target.disk_ended && noted(proof().system->read(target.disk, &byte, 1, &got)) == kSuccess && got == 0) {
    target.disk_ended = true;
  }
  return got == 1;
}

// The file on disk must end where the conversion's writing ends: a byte more
// and it is not the conversion's. Then it is closed.
void finish(ProvenFile& target) {
  if (!target.disk_open) return;
  bool holds_all = !target.disk_ended;
  unsigned char beyond = 0;
  if (holds_all && noted(proof().system->seek(target.disk, target.position)) == kSuccess &&
      next_disk_byte(target, beyond)) {
    target.matches = false;
  }
  target.whole = target.matches && holds_all;
  proof().system->close(target.disk);
  target.disk_open = false;
}

// The proof ends: every file it opened is closed, writing nothing, and the
// system is the host again.
[[noreturn]] void end_proof() {
  Proof& p = proof();
  for (ProvenFile& target : p.targets) finish(target);
  p.targets_closed = Proof::kMaxTargets + 1;  // no close ends the proof again
  close_conversion_files();
  host = p.system;
  p.then();
  __builtin_trap();  // never reached: then() ends the program
}

Code open_for_reading(const char* name, HostHandle* handle) {
  return noted(proof().system->open_for_reading(name, handle));
}

Code refuse(const char*, HostHandle*) { return kAccessDenied; }

Code create(const char* name, HostHandle* handle) {
  ProvenFile* target = target_named(name);
  if (target == nullptr) return kAccessDenied;  // not to be compared: the proof goes no further
  Code code = noted(proof().system->open_for_reading(name, &target->disk));
  if (code != kSuccess) return code;
  target->disk_open = true;
  target->matches = true;
  *handle = reinterpret_cast<HostHandle>(target);
  return kSuccess;
}

// A conversion never reads what it writes.
Code read(HostHandle handle, unsigned char* buffer, unsigned count, unsigned* moved) {
  *moved = 0;
  if (target_of(handle) != nullptr) return kAccessDenied;
  return noted(proof().system->read(handle, buffer, count, moved));
}

// What the conversion writes is compared with the disk, byte by byte; a
// backup is never written.
Code write(HostHandle handle, const unsigned char* buffer, unsigned count, unsigned* moved) {
  *moved = 0;
  ProvenFile* target = target_of(handle);
  if (target == nullptr) return kAccessDenied;
  for (unsigned i = 0; i < count; ++i) {
    unsigned char byte = 0;
    if (next_disk_byte(*target, byte) && byte != buffer[i]) target->matches = false;
    ++target->position;
  }
  *moved = count;
  return proof().failure;
}

// A conversion seeks only forward, so a disk that has ended stays ended.
Code seek(HostHandle handle, uint32_t offset) {
  ProvenFile* target = target_of(handle);
  if (target == nullptr) return noted(proof().system->seek(handle, offset));
  target->position = offset;
  return target->disk_ended ? kSuccess : noted(proof().system->seek(target->disk, offset));
}

Code close(HostHandle handle) {
  Proof& p = proof();
  ProvenFile* target = target_of(handle);
  if (target == nullptr) return noted(p.system->close(handle));
  finish(*target);
  if (++p.targets_closed == p.target_count) end_proof();
  return kSuccess;
}

// Every rename of the conversion is done already: the backups stand under
// their names.
Code rename(const char*, const char*) { return kSuccess; }

Code remove(const char*) { return kAccessDenied; }

void nothing() {}

void write_output(const char*, unsigned) {}

bool break_noted() { return false; }

// The conversion's error stop.
void exit(int status) {
  proof().stop_code = static_cast<Code>(status);
  end_proof();
}

const Host kProvingHost = {
    .open_for_reading = open_for_reading,
    .open_for_update = refuse,
    .create = create,
    .read = read,
    .write = write,
    .seek = seek,
    .close = close,
    .rename = rename,
    .remove = remove,
    .start = nothing,
    .write_output = write_output,
    .break_noted = break_noted,
    .show_break_end = nothing,
    .exit = exit,
};

}  // namespace

void prove(void (*conversion)(), const char* const* targets, unsigned target_count, unsigned subject,
           void (*then)()) {
  Proof& p = proof();
  p = Proof{};
  p.system = host;
  p.subject = subject;
  p.then = then;
  p.target_count = target_count;
  for (unsigned i = 0; i < target_count; ++i) p.targets[i].name = targets[i];
  host = &kProvingHost;
  run_state.files = ConversionFiles{};
  if (conversion != nullptr) conversion();
  end_proof();
}

const ProvenFile& proven(const char* name) { return *target_named(name); }
