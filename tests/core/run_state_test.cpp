// One run state, set afresh at every start: the three programs run one after
// another in one process on the memory host, as the WebAssembly module runs
// them for the page, each on a folder of its own, in every order and each
// also right after a stop of another (a stop leaves files open and, for
// palvorin-upgrade, a list of changes). Each must print and leave exactly what
// it does when it runs alone.

#include <gtest/gtest.h>
#include <setjmp.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "memory_host.h"
#include "memory_host_exit.h"
#include "palvorin_upgrade.h"
#include "run_state.h"
#include "upgrade121.h"
#include "upgradeold.h"

namespace {

using Folder = std::map<std::string, std::string>;

std::string sample(const char* name) {
  std::ifstream in(std::filesystem::path(PROJECT_SOURCE_DIR) / "samples" / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Each program as the module's exports start it.
void upgrade121_export() {
  start_run();
  run_upgrade121();
}
void upgradeold_export() {
  start_run();
  run_upgradeold();
}
void palvorin_upgrade_export() {
  start_run();
  run_palvorin_upgrade(0, nullptr);
}

struct Program {
  const char* name;
  void (*run)();
  Folder converts;  // a folder it converts
  Folder stops;     // a folder where it stops part-way, with files open
  uint32_t file_size_limit = 0;  // for `stops`: a write beyond it fails as on a full disk
};

struct Ending {
  int status;
  std::string output;
  Folder files;
  bool operator==(const Ending&) const = default;
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << "status " << ending.status << ", output \"" << ending.output << "\", files";
  for (const auto& [name, bytes] : ending.files) *out << " " << name << " (" << bytes.size() << " bytes)";
}

// Runs a program on a folder of its own: the memory host's files start
// afresh, the process (the run state among it) does not.
Ending run(void (*program)(), const Folder& folder, uint32_t file_size_limit = 0) {
  memory_host::reset();
  for (const auto& [name, bytes] : folder) {
    unsigned char* at = memory_host::put_file(name.c_str(), static_cast<uint32_t>(bytes.size()), false);
    memcpy(at, bytes.data(), bytes.size());
  }
  if (file_size_limit != 0) memory_host::limit_file_size(file_size_limit);
  memory_host::begin_program();
  jmp_buf here;
  memory_host_exit_point = &here;
  if (setjmp(here) == 0) program();
  memory_host_exit_point = nullptr;
  Ending ending{memory_host::exit_status(), std::string(memory_host::output(), memory_host::output_size()), {}};
  for (unsigned i = 0; i < memory_host::entry_count(); ++i) {
    ending.files[memory_host::entry(i).name] =
        std::string(reinterpret_cast<const char*>(memory_host::bytes_of(i)), memory_host::entry(i).size);
  }
  return ending;
}

const Folder kOldPair = {{"PALVORIN.INI", sample("old/PALVORIN.INI")}, {"PALVORIN.DAT", sample("old/PALVORIN.DAT")}};
const Folder k121Pair = {{"PALVORIN.INI", sample("121/PALVORIN.INI")}, {"PALVORIN.DAT", sample("121/PALVORIN.DAT")}};
// A 121 phone book cut short: the conversion stops in the phone book, its
// files open and the new settings file's last block in its buffer.
const Folder kCutShort121Pair = {{"PALVORIN.INI", sample("121/PALVORIN.INI")},
                                 {"PALVORIN.DAT", sample("121/PALVORIN.DAT").substr(0, 580)}};

const std::vector<Program>& programs() {
  static const std::vector<Program> kPrograms = {
      {"upgrade121", upgrade121_export, k121Pair, kCutShort121Pair},
      {"upgradeold", upgradeold_export, kOldPair, kOldPair, 100},  // the new settings file cannot be written
      {"palvorin-upgrade", palvorin_upgrade_export, kOldPair, kCutShort121Pair},
  };
  return kPrograms;
}

// What each program does on its folder, run first in a process.
const std::map<std::string, Ending>& alone() {
  static const std::map<std::string, Ending> kAlone = [] {
    std::map<std::string, Ending> endings;
    for (const Program& program : programs()) endings[program.name] = run(program.run, program.converts);
    return endings;
  }();
  return kAlone;
}

TEST(OneRunState, EachProgramDoesWhatItDoesAloneInEveryOrder) {
  for (const Program& program : programs()) ASSERT_EQ(alone().at(program.name).status, 0) << program.name;
  std::vector<unsigned> order = {0, 1, 2};
  do {
    for (unsigned i : order) {
      const Program& program = programs()[i];
      EXPECT_EQ(run(program.run, program.converts), alone().at(program.name)) << program.name;
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(OneRunState, EachProgramDoesWhatItDoesAloneAfterAStopOfAnother) {
  for (const Program& stopping : programs()) {
    for (const Program& program : programs()) {
      SCOPED_TRACE(std::string(program.name) + " after a stop of " + stopping.name);
      ASSERT_NE(run(stopping.run, stopping.stops, stopping.file_size_limit).status, 0);
      EXPECT_EQ(run(program.run, program.converts), alone().at(program.name));
    }
  }
}

}  // namespace
