// The WebAssembly module: the three programs on the memory host, for the page
// and for the launcher in JavaScript. The caller puts the files in (the name
// goes to name_buffer first), calls upgradeold, upgrade121 or
// palvorin_upgrade, and reads the files and standard output back.
// check_layout tells the layout of the files put in, as palvorin-upgrade
// does, and changes nothing (palvorin_upgrade with the argument --check says
// it in words). A program ends through host->exit, which calls the imported
// host.leave_program(status): it throws a JavaScript exception, which unwinds
// the program's frames back to the caller of the export.

#include <stdint.h>

#include "layout_check.h"
#include "memory_host.h"
#include "palvorin_upgrade.h"
#include "run_state.h"
#include "upgrade121.h"
#include "upgradeold.h"

const Host* host = &memory_host::table;

extern "C" {
[[noreturn]] __attribute__((import_module("host"), import_name("leave_program"))) void leave_to_caller(int status);
}

[[noreturn]] void memory_host::leave_program(int status) { leave_to_caller(status); }

namespace {

char name_buffer[memory_host::kNameSize];

// The arguments palvorin_upgrade runs with: none unless add_argument put some.
constexpr unsigned kMaxArguments = 4;
char arguments[kMaxArguments][memory_host::kNameSize];
const char* argument_list[kMaxArguments];
unsigned argument_count = 0;

enum EntryFlags : unsigned { kReadOnly = 1, kDirectory = 2 };

}  // namespace

extern "C" {

__attribute__((export_name("name_buffer"))) char* export_name_buffer() { return name_buffer; }

__attribute__((export_name("name_size"))) unsigned export_name_size() { return memory_host::kNameSize; }

__attribute__((export_name("reset"))) void export_reset() {
  memory_host::reset();
  argument_count = 0;
}

// Adds the text in name_buffer to the arguments of the next palvorin_upgrade;
// false when there are kMaxArguments already.
__attribute__((export_name("add_argument"))) bool export_add_argument() {
  if (argument_count == kMaxArguments) return false;
  char* argument = arguments[argument_count];
  for (unsigned i = 0; i < memory_host::kNameSize; ++i) argument[i] = name_buffer[i];
  argument[memory_host::kNameSize - 1] = 0;
  argument_list[argument_count] = argument;
  ++argument_count;
  return true;
}

// Where the file's bytes go, or 0 when there is no room.
__attribute__((export_name("put_file"))) unsigned char* export_put_file(uint32_t size, unsigned flags) {
  return memory_host::put_file(name_buffer, size, (flags & kReadOnly) != 0);
}

__attribute__((export_name("put_directory"))) bool export_put_directory() {
  return memory_host::put_directory(name_buffer);
}

__attribute__((export_name("limit_file_size"))) void export_limit_file_size(uint32_t bytes) {
  memory_host::limit_file_size(bytes);
}

__attribute__((export_name("entry_count"))) unsigned export_entry_count() { return memory_host::entry_count(); }

__attribute__((export_name("entry_name"))) const char* export_entry_name(unsigned i) {
  return memory_host::entry(i).name;
}

__attribute__((export_name("entry_size"))) uint32_t export_entry_size(unsigned i) { return memory_host::entry(i).size; }

__attribute__((export_name("entry_flags"))) unsigned export_entry_flags(unsigned i) {
  const memory_host::Entry& entry = memory_host::entry(i);
  return (entry.read_only ? kReadOnly : 0u) | (entry.directory ? kDirectory : 0u);
}

__attribute__((export_name("entry_bytes"))) const unsigned char* export_entry_bytes(unsigned i) {
  return memory_host::bytes_of(i);
}

__attribute__((export_name("output"))) const char* export_output() { return memory_host::output(); }

__attribute__((export_name("output_size"))) unsigned export_output_size() { return memory_host::output_size(); }

__attribute__((export_name("upgrade121"))) void export_upgrade121() {
  memory_host::begin_program();
  start_run();
  run_upgrade121();
}

__attribute__((export_name("upgradeold"))) void export_upgradeold() {
  memory_host::begin_program();
  start_run();
  run_upgradeold();
}

__attribute__((export_name("palvorin_upgrade"))) void export_palvorin_upgrade() {
  memory_host::begin_program();
  start_run();
  run_palvorin_upgrade(argument_count, argument_list);
}

// 1 old layout, 2 121 layout, 3 already sectioned (a whole sectioned file),
// 4 anything else: the layout cannot be told, or a sectioned file was cut short.
__attribute__((export_name("check_layout"))) int export_check_layout() {
  LayoutFinding finding = check_layout();
  if (finding.why == Unknown::cut_short) return static_cast<int>(Layout::cannot_tell);
  return static_cast<int>(finding.layout);
}

}  // extern "C"
