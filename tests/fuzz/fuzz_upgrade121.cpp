// A whole upgrade121 run on fuzzed 121 files, on a sound or a troubled disk.
// Besides what every run keeps, a run on a sound disk must leave exactly what
// the plain model of the program leaves.

#include <stddef.h>
#include <stdint.h>

#include "reference.h"
#include "require.h"
#include "run_fuzzing.h"
#include "upgrade121.h"

namespace {

const run_fuzzing::Program kProgram{
    .run = run_upgrade121,
    .settings_backup = kSettingsBackupName,
    .phone_book_backup = kPhoneBookBackupName,
    .segments = {kUpgrade121Segment},
    .codes = {kFileNotFound, kAccessDenied, kReadPastEnd, kInvalidNumber},
    .files_after_normal_end = 3,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using run_fuzzing::text;
  run_fuzzing::Setup setup;
  if (!run_fuzzing::set_up(kProgram, data, size, setup)) return 0;
  int status = run_fuzzing::run_and_check(kProgram, setup);
  if (setup.plain) {
    reference::Outcome expected = reference::upgrade121(text(setup.settings), text(setup.phone_book));
    REQUIRE(status == expected.status);
    REQUIRE(fuzz_host::file("PALVORIN.INI") && text(*fuzz_host::file("PALVORIN.INI")) == expected.settings);
  }
  return 0;
}
