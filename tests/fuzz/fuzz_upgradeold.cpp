// A whole upgradeold run on fuzzed old files, on a sound or a troubled disk.
// Besides what every run keeps, a run on a sound disk must leave exactly what
// the plain model of the program leaves, and upgrade121 must then convert
// that to what its own model makes of it.

#include <stddef.h>
#include <stdint.h>

#include "reference.h"
#include "require.h"
#include "run_fuzzing.h"
#include "upgrade121.h"
#include "upgradeold.h"

namespace {

const run_fuzzing::Program kProgram{
    .run = run_upgradeold,
    .settings_backup = kOldSettingsBackupName,
    .phone_book_backup = kOldPhoneBookBackupName,
    .segments = {kUpgradeOldSegment},
    .codes = {kFileNotFound, kAccessDenied},
    .files_after_normal_end = 4,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using run_fuzzing::text;
  run_fuzzing::Setup setup;
  if (!run_fuzzing::set_up(kProgram, data, size, setup)) return 0;
  int status = run_fuzzing::run_and_check(kProgram, setup);
  if (!setup.plain) return 0;

  reference::Outcome expected = reference::upgradeold(text(setup.settings), text(setup.phone_book));
  REQUIRE(status == 0);
  std::optional<fuzz_host::Bytes> settings = fuzz_host::file("PALVORIN.INI");
  std::optional<fuzz_host::Bytes> phone_book = fuzz_host::file("PALVORIN.DAT");
  REQUIRE(settings && text(*settings) == expected.settings);
  REQUIRE(phone_book && text(*phone_book) == expected.phone_book);

  // Whatever upgradeold writes, upgrade121 converts.
  reference::Outcome converted = reference::upgrade121(expected.settings, expected.phone_book);
  REQUIRE(converted.status == 0);
  REQUIRE(fuzz_host::run(run_upgrade121) == 0);
  REQUIRE(fuzz_host::output().empty());
  REQUIRE(text(*fuzz_host::file("PALVORIN.INI")) == converted.settings);
  return 0;
}
