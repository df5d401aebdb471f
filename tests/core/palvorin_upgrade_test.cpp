// palvorin-upgrade's run in this process, on the memory host: a Ctrl-Break
// noted during either conversion lets the whole run finish, then ends it with
// "^C" and 255, without the closing line; a putting back that fails says what
// is left; the words of the requests.

#include <gtest/gtest.h>
#include <setjmp.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host_wrapper.h"
#include "memory_host.h"
#include "memory_host_exit.h"
#include "palvorin_upgrade.h"
#include "run_state.h"

namespace {

std::string sample(const char* name) {
  std::ifstream in(std::filesystem::path(PROJECT_SOURCE_DIR) / "samples" / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void put(const char* name, const std::string& bytes) {
  unsigned char* at = memory_host::put_file(name, static_cast<uint32_t>(bytes.size()), false);
  ASSERT_NE(at, nullptr);
  memcpy(at, bytes.data(), bytes.size());
}

std::set<std::string> names() {
  std::set<std::string> found;
  for (unsigned i = 0; i < memory_host::entry_count(); ++i) found.insert(memory_host::entry(i).name);
  return found;
}

// Runs palvorin-upgrade with no arguments on this table, over the memory
// host's files; its exit returns here.
int run_on(const Host& on) {
  host = &on;
  jmp_buf here;
  memory_host_exit_point = &here;
  if (setjmp(here) == 0) {
    start_run();
    run_palvorin_upgrade(0, nullptr);
  }
  memory_host_exit_point = nullptr;
  host = &memory_host::table;
  return memory_host::exit_status();
}

// The break is noted at the rename of this old name to this new one; the
// ends after a break are counted.
const char* break_at_rename[2];
bool break_noted = false;
int break_ends = 0;
Host table;

int run_on_old_sample() {
  memory_host::reset();
  memory_host::begin_program();
  put("PALVORIN.INI", sample("old/PALVORIN.INI"));
  put("PALVORIN.DAT", sample("old/PALVORIN.DAT"));
  break_noted = false;
  break_ends = 0;
  table = memory_host::table;
  table.rename = [](const char* old_name, const char* new_name) {
    if (strcmp(old_name, break_at_rename[0]) == 0 && strcmp(new_name, break_at_rename[1]) == 0) break_noted = true;
    return memory_host::table.rename(old_name, new_name);
  };
  table.break_noted = [] { return break_noted; };
  table.show_break_end = [] { ++break_ends; };
  return run_on(table);
}

const std::string kOldFinding =
    "PALVORIN.INI and PALVORIN.DAT are in the old layout: converting them to the 121 layout, then to the "
    "sectioned layout.\r\n";

std::string file(const char* name) {
  int index = memory_host::find_exact(name);
  if (index < 0) return "(none)";
  const unsigned char* bytes = memory_host::bytes_of(static_cast<unsigned>(index));
  return std::string(reinterpret_cast<const char*>(bytes), memory_host::entry(static_cast<unsigned>(index)).size);
}

TEST(PalvorinUpgrade, CtrlBreakDuringEitherConversionLetsTheWholeRunFinish) {
  const char* const renames[][2] = {
      {"PALVORIN.INI", "PV_OLD.INI"},  // the conversion to the 121 layout, first step
      {"PALVORIN.DAT", "PV_121.DAT"},  // the conversion to the sectioned layout, second step
  };
  for (const auto& rename : renames) {
    SCOPED_TRACE(rename[1]);
    break_at_rename[0] = rename[0];
    break_at_rename[1] = rename[1];
    EXPECT_EQ(run_on_old_sample(), 255);
    EXPECT_EQ(break_ends, 1);
    EXPECT_EQ(std::string(memory_host::output(), memory_host::output_size()), kOldFinding);
    EXPECT_EQ(names(), (std::set<std::string>{"PALVORIN.INI", "PV_OLD.INI", "PV_OLD.DAT", "PV_121.INI", "PV_121.DAT"}));
    EXPECT_EQ(file("PALVORIN.INI"), sample("expected/old/PALVORIN.INI"));
  }
}

// The disk fills in the conversion to the sectioned layout, and the new
// PALVORIN.INI cannot be removed: the words list what is left, last change
// first, and the status is the stop's.
TEST(PalvorinUpgrade, APuttingBackThatFailsSaysWhatIsLeft) {
  memory_host::reset();
  memory_host::begin_program();
  put("PALVORIN.INI", sample("121/PALVORIN.INI"));
  put("PALVORIN.DAT", sample("121/PALVORIN.DAT"));
  HostWrapper wrapper(memory_host::table);
  wrapper.fail_call(HostCall::write, 1, kDiskWriteShort);
  wrapper.fail_call(HostCall::remove, 1, kAccessDenied);
  EXPECT_EQ(run_on(wrapper.table()), kDiskWriteShort);
  EXPECT_EQ(std::string(memory_host::output(), memory_host::output_size()),
            "PALVORIN.INI and PALVORIN.DAT are in the 121 layout: converting them to the sectioned layout.\r\n"
            "Runtime error 101 at 0121:0904.\r\n"
            "Putting the files back stopped, code 005. Still to do, in this order:\r\n"
            "  remove PALVORIN.INI\r\n"
            "  rename PV_121.DAT to PALVORIN.DAT\r\n"
            "  rename PV_121.INI to PALVORIN.INI\r\n");
  EXPECT_EQ(names(), (std::set<std::string>{"PALVORIN.INI", "PV_121.INI", "PV_121.DAT"}));
}

// The words of the requests, matched whole: a word that only begins like one
// is unknown.
TEST(PalvorinUpgrade, TakesTheRequestsWordsWhole) {
  const std::pair<std::vector<const char*>, Request> kCases[] = {
      {{}, Request::convert},
      {{"--check"}, Request::check},       {{"/C"}, Request::check},    {{"/c"}, Request::check},
      {{"--version"}, Request::version},   {{"/V"}, Request::version},  {{"/v"}, Request::version},
      {{"--help"}, Request::help},         {{"/?"}, Request::help},
      {{"--checkx"}, Request::unknown},    {{"--chec"}, Request::unknown}, {{"/CHECK"}, Request::unknown},
      {{"--check", "/C"}, Request::unknown}, {{""}, Request::unknown},
  };
  for (const auto& [words, request] : kCases) {
    SCOPED_TRACE(words.empty() ? "(none)" : words[0]);
    EXPECT_EQ(request_of(static_cast<unsigned>(words.size()), words.data()), request);
  }
}

}  // namespace
