// The host contract (common/host.h) on the DOS host, in DOSBox: a DOS program
// of its own (CONTRACT.COM, built by the preset dos), since GoogleTest does not
// run there. It makes the calls of the contract's suite (host_contract_test.cpp)
// that DOSBox can show on the current directory, which dos_contract_test.sh
// fills first: "palvorin.ini" holding "v", "PV_121.INI" holding "i",
// "PV_121.DAT" holding "d", "RO.DAT" holding "r" without write permission,
// and an empty directory "ADIR". DOSBox run as root changes a read-only file
// all the same, so the read-only checks are made only when the command line
// is "R" (the script gives it when run as another user). One line per check
// on standard output, a failing one starting "FAILED", and then "contract:
// all passed" and status 0, or status 1.

#include "host.h"

namespace {

const Host& table() { return *host; }

unsigned failures = 0;

void say(const char* text) {
  unsigned length = 0;
  while (text[length] != '\0') ++length;
  table().write_output(text, length);
}

void say_code(Code code) {
  char digits[] = " (code 000)\r\n";
  digits[7] = static_cast<char>('0' + code / 100);
  digits[8] = static_cast<char>('0' + code / 10 % 10);
  digits[9] = static_cast<char>('0' + code % 10);
  say(digits);
}

// Checks that a call gave the code the contract asks for.
void expect(const char* what, Code code, Code expected) {
  if (code == expected) {
    say("ok ");
    say(what);
    say_code(code);
  } else {
    ++failures;
    say("FAILED ");
    say(what);
    say_code(code);
  }
}

void expect_true(const char* what, bool holds) { expect(what, holds ? kSuccess : kFileNotSetUp, kSuccess); }

unsigned char buffer[400];

// Reads the rest of the file in small asks; the count of bytes read.
unsigned read_rest(HostHandle handle, Code& code) {
  unsigned total = 0;
  unsigned moved = 0;
  do {
    code = table().read(handle, buffer + total, 7, &moved);
    total += moved;
  } while (code == kSuccess && moved > 0 && total + 7 <= sizeof buffer);
  return total;
}

// Whether the file of this name opens and holds this one byte.
bool holds(const char* name, unsigned char byte) {
  HostHandle handle = 0;
  if (table().open_for_reading(name, &handle) != kSuccess) return false;
  Code code = kSuccess;
  bool held = read_rest(handle, code) == 1 && buffer[0] == byte && code == kSuccess;
  return table().close(handle) == kSuccess && held;
}

// A read-only file is read, and neither changed nor removed.
void check_read_only() {
  HostHandle handle = 0;
  expect("read-only for update", table().open_for_update("RO.DAT", &handle), kAccessDenied);
  // As over a directory, DOSBox answers a create over a read-only file with 2.
  Code created = table().create("RO.DAT", &handle);
  expect("read-only created (DOS: 5, DOSBox: 2)", created == kFileNotFound ? kAccessDenied : created, kAccessDenied);
  expect("read-only removed", table().remove("RO.DAT"), kAccessDenied);
  expect_true("the read-only file is kept and opens for reading", holds("RO.DAT", 'r'));
}

// Remove takes the file of that name alone, and never a directory.
void check_remove() {
  HostHandle handle = 0;
  expect("remove", table().remove("PV_121.INI"), kSuccess);
  expect("the removed file is gone", table().open_for_reading("PV_121.INI", &handle), kFileNotFound);
  expect_true("the other file is kept", holds("PV_121.DAT", 'd'));
  expect("remove missing", table().remove("NONE.DAT"), kFileNotFound);
  expect("remove a directory", table().remove("ADIR"), kAccessDenied);
  expect("the directory is kept", table().open_for_reading("ADIR", &handle), kAccessDenied);
}

void check_contract() {
  HostHandle handle = 0;
  Code code = kSuccess;
  unsigned moved = 0;

  expect("reading finds lower case", table().open_for_reading("PALVORIN.INI", &handle), kSuccess);
  expect_true("reads the file, then moves nothing", read_rest(handle, code) == 1 && buffer[0] == 'v' && code == kSuccess);
  expect("close", table().close(handle), kSuccess);

  expect("reading missing", table().open_for_reading("NONE.DAT", &handle), kFileNotFound);
  expect("update missing", table().open_for_update("NONE.DAT", &handle), kFileNotFound);
  expect("directory for reading", table().open_for_reading("ADIR", &handle), kAccessDenied);
  expect("directory for update", table().open_for_update("ADIR", &handle), kAccessDenied);
  // DOS refuses a create over a directory with 5; DOSBox (0.74-3) answers 2
  // and makes nothing, which DOSBox alone cannot show otherwise.
  Code created = table().create("ADIR", &handle);
  expect("directory created (DOS: 5, DOSBox: 2)", created == kFileNotFound ? kAccessDenied : created, kAccessDenied);

  // A write moves every byte; a seek past the end and a write there fill the
  // gap with zero bytes.
  expect("create new", table().create("NEW.DAT", &handle), kSuccess);
  for (unsigned i = 0; i < 300; ++i) buffer[i] = 'w';
  expect("write", table().write(handle, buffer, 300, &moved), kSuccess);
  expect_true("write moves every byte", moved == 300);
  expect("seek past the end", table().seek(handle, 305), kSuccess);
  buffer[0] = 'Z';
  expect("write past the end", table().write(handle, buffer, 1, &moved), kSuccess);
  expect("seek", table().seek(handle, 298), kSuccess);
  unsigned count = read_rest(handle, code);
  expect_true("the gap holds zero bytes",
              code == kSuccess && count == 8 && buffer[1] == 'w' && buffer[2] == 0 && buffer[6] == 0 && buffer[7] == 'Z');
  expect("close", table().close(handle), kSuccess);

  expect("create empties", table().create("NEW.DAT", &handle), kSuccess);
  expect_true("an emptied file reads nothing", read_rest(handle, code) == 0 && code == kSuccess);
  buffer[0] = 'n';
  expect("write", table().write(handle, buffer, 1, &moved), kSuccess);
  expect("close", table().close(handle), kSuccess);

  expect("open for reading", table().open_for_reading("NEW.DAT", &handle), kSuccess);
  expect_true("a file open for reading takes no write", table().write(handle, buffer, 1, &moved) != kSuccess && moved == 0);
  expect("close", table().close(handle), kSuccess);

  // Rename never replaces.
  expect("rename onto an existing name", table().rename("NEW.DAT", "PALVORIN.INI"), kAccessDenied);
  expect("rename onto a name in other case", table().rename("NEW.DAT", "palvorin.ini"), kAccessDenied);
  expect("rename onto a directory", table().rename("NEW.DAT", "ADIR"), kAccessDenied);
  expect("rename missing", table().rename("NONE.DAT", "OTHER.DAT"), kFileNotFound);
  expect("rename to a free name", table().rename("NEW.DAT", "OUT.DAT"), kSuccess);
  expect("the old name is gone", table().open_for_reading("NEW.DAT", &handle), kFileNotFound);
  expect("the new name opens", table().open_for_reading("out.dat", &handle), kSuccess);
  expect_true("with the file's bytes", read_rest(handle, code) == 1 && buffer[0] == 'n');
  expect("close", table().close(handle), kSuccess);
}

}  // namespace

int main(int argument_count, char** arguments) {
  check_contract();
  check_remove();
  if (argument_count == 2 && arguments[1][0] == 'R' && arguments[1][1] == '\0') {
    check_read_only();
  } else {
    say("skipped: the read-only checks (no R on the command line)\r\n");
  }
  if (failures == 0) say("contract: all passed\r\n");
  table().exit(failures == 0 ? 0 : 1);
  return 1;  // not reached: the host's exit does not return
}
