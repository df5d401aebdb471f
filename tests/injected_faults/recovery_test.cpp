// README's recovery tables, followed literally. The sweeps follow them after a
// stop at every host and system call and after Ctrl-C before every call; here
// they are followed after the stops that come from the files found at the
// start (a file missing, an old backup in the way), and the manual pages are
// held to the same tables.

#include <gtest/gtest.h>

#include <regex>

#include "recovery.h"
#include "sweep_support.h"

namespace sweep {
namespace {

std::string man_page_table(const std::string& program) {
  std::string page = read_text(std::string(PROJECT_SOURCE_DIR) + "/man/" + program + ".1");
  size_t start = page.find(".TS");
  size_t end = page.find(".TE", start);
  if (start == std::string::npos || end == std::string::npos) return "";
  // Without font changes, "0121:0101" and "PV_121.INI" read as in README.
  return std::regex_replace(page.substr(start, end - start), std::regex("\\\\f[BIRP]|\\\\&"), "");
}

class RecoveryTable : public testing::TestWithParam<const char*> {};

TEST_P(RecoveryTable, IsTheSameInTheManualPage) {
  std::string error;
  EXPECT_FALSE(read_recovery_table(readme(), GetParam(), &error).empty()) << error;
  std::vector<std::string> in_readme = recovery_words(recovery_table_text(readme(), GetParam()));
  EXPECT_EQ(recovery_words(man_page_table(GetParam())), in_readme);
}

INSTANTIATE_TEST_SUITE_P(Programs, RecoveryTable, testing::Values("upgrade121", "upgradeold"),
                         [](const testing::TestParamInfo<const char*>& tested) { return std::string(tested.param); });

// Runs that stop at a rename because of the files found there.
struct RenameStop {
  const char* name;
  const Program* program;
  Disk others;
  bool without_settings;
  bool without_phone_book;
  int code;
};

void PrintTo(const RenameStop& stop, std::ostream* out) { *out << stop.name; }

const std::string kOlder = "an older backup\r\n";

const RenameStop kRenameStops[] = {
    {"upgrade121_no_settings", &kUpgrade121, {}, true, false, 2},
    {"upgrade121_no_phone_book", &kUpgrade121, {}, false, true, 2},
    {"upgrade121_old_settings_backup", &kUpgrade121, {{"PV_121.INI", kOlder}}, false, false, 5},
    {"upgrade121_old_phone_book_backup", &kUpgrade121, {{"PV_121.DAT", kOlder}}, false, false, 5},
    {"upgrade121_old_phone_book_backup_and_no_phone_book", &kUpgrade121, {{"PV_121.DAT", kOlder}}, false, true, 5},
    // A second run after a success: the sectioned file and both backups.
    {"upgrade121_after_a_success", &kUpgrade121, {{"PV_121.INI", kOlder}, {"PV_121.DAT", kOlder}}, false, true, 5},
    {"upgradeold_no_settings", &kUpgradeOld, {}, true, false, 2},
    {"upgradeold_no_phone_book", &kUpgradeOld, {}, false, true, 2},
    {"upgradeold_old_settings_backup", &kUpgradeOld, {{"PV_OLD.INI", kOlder}}, false, false, 5},
    {"upgradeold_old_phone_book_backup", &kUpgradeOld, {{"PV_OLD.DAT", kOlder}}, false, false, 5},
    {"upgradeold_old_phone_book_backup_and_no_phone_book", &kUpgradeOld, {{"PV_OLD.DAT", kOlder}}, false, true, 5},
};

class RecoveryAfterARenameStop : public testing::TestWithParam<RenameStop> {};

TEST_P(RecoveryAfterARenameStop, BringsBackEveryOriginalFile) {
  const RenameStop& stop = GetParam();
  std::string error;
  std::vector<RecoveryRow> table = read_recovery_table(readme(), stop.program->name, &error);
  ASSERT_FALSE(table.empty()) << error;
  SweepCase sweep_case = cases_for(RenameSupport::no_replace, false)[stop.program == &kUpgrade121 ? 0 : 1];
  sweep_case.input.others = stop.others;
  sweep_case.input.without_settings = stop.without_settings;
  sweep_case.input.without_phone_book = stop.without_phone_book;
  Workspace workspace;
  Outcome outcome = workspace.run(sweep_case, Fault{});
  ASSERT_EQ(outcome.status, stop.code) << outcome.output;
  EXPECT_EQ(check_recovery(table, input_disk(sweep_case.input), outcome), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, RecoveryAfterARenameStop, testing::ValuesIn(kRenameStops),
                         [](const testing::TestParamInfo<RenameStop>& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace sweep
