// palvorin-upgrade picks up after any stop, on the memory host in this
// process: every program is stopped at every file call in turn (the call
// failing with each class of code, or Ctrl-C before it), and its new files
// are cut at every block boundary as a power loss leaves them; palvorin-upgrade
// run afterwards must leave the folder, name for name and byte for byte, as
// one uninterrupted run of it leaves the original files. palvorin-upgrade's
// own stops, the calls of its putting back failing too, must leave the folder
// as it was before it, or name what is left; and a run after them picks up.

#include <gtest/gtest.h>
#include <setjmp.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host_wrapper.h"
#include "memory_host.h"
#include "memory_host_exit.h"
#include "palvorin_upgrade.h"
#include "run_state.h"
#include "upgrade121.h"
#include "upgradeold.h"

const Host* host = &memory_host::table;

namespace {

using Folder = std::map<std::string, std::string>;

std::string sample(const std::string& name) {
  std::ifstream in(std::filesystem::path(PROJECT_SOURCE_DIR) / "samples" / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

Folder pair(const std::string& layout) {
  return {{"PALVORIN.INI", sample(layout + "/PALVORIN.INI")}, {"PALVORIN.DAT", sample(layout + "/PALVORIN.DAT")}};
}

// An old pair whose conversions fill several blocks: long lines, every slot.
Folder long_old_pair() {
  std::string settings = " 0             1            -1             3            -1             7 \r\n";
  std::string phone_book;
  for (unsigned line = 0; line < 20; ++line) {
    phone_book += (line % 2 == 0 ? "Tietokonekerho Oy, entry " : "+358 9 123 4567 ext. ") + std::to_string(line) + "\r\n";
  }
  return {{"PALVORIN.INI", settings}, {"PALVORIN.DAT", phone_book}};
}

void palvorin_upgrade() { run_palvorin_upgrade(0, nullptr); }

Folder converted_to_121(const Folder& old_pair);

// The inputs of a layout: the sample, and a pair whose conversions fill
// several blocks.
std::vector<Folder> inputs(const std::string& layout) {
  if (layout == "old") return {pair("old"), long_old_pair()};
  return {pair("121"), converted_to_121(long_old_pair())};
}

struct Program {
  const char* name;
  void (*run)();
  const char* layout;  // of the inputs it takes: "old" or "121"
};

const Program kPrograms[] = {
    {"upgradeold", run_upgradeold, "old"},
    {"upgrade121", run_upgrade121, "121"},
    {"palvorin-upgrade", palvorin_upgrade, "old"},
    {"palvorin-upgrade", palvorin_upgrade, "121"},
};

struct Ending {
  int status;
  std::string output;
  Folder folder;
  std::vector<HostWrapper::Call> calls;
};

void put(const Folder& folder) {
  memory_host::reset();
  for (const auto& [name, bytes] : folder) {
    unsigned char* at = memory_host::put_file(name.c_str(), static_cast<uint32_t>(bytes.size()), false);
    ASSERT_NE(at, nullptr);
    std::copy(bytes.begin(), bytes.end(), at);
  }
}

Folder folder_now() {
  Folder folder;
  for (unsigned i = 0; i < memory_host::entry_count(); ++i) {
    const memory_host::Entry& entry = memory_host::entry(i);
    folder[entry.name] = std::string(reinterpret_cast<const char*>(memory_host::bytes_of(i)), entry.size);
  }
  return folder;
}

constexpr int kInterrupted = 255;

// Runs a program as a new process on the folder, through a wrapper that may
// fail calls or end the process before one (Ctrl-C: the status 255, files
// left as they are).
Ending run(void (*program)(), const Folder& folder, const std::vector<std::pair<unsigned, Code>>& failures = {},
           unsigned interrupt_before = 0) {
  put(folder);
  memory_host::begin_program();
  HostWrapper wrapper(memory_host::table);
  for (const auto& [n, code] : failures) wrapper.fail_call(n, code);
  jmp_buf here;
  bool interrupted = false;
  wrapper.before_call = [&](const HostWrapper::Call& call) {
    if (call.number == interrupt_before) {
      interrupted = true;
      longjmp(here, 1);
    }
  };
  host = &wrapper.table();
  memory_host_exit_point = &here;
  if (setjmp(here) == 0) {
    start_run();
    program();
  }
  memory_host_exit_point = nullptr;
  host = &memory_host::table;
  return {interrupted ? kInterrupted : memory_host::exit_status(),
          std::string(memory_host::output(), memory_host::output_size()), folder_now(), wrapper.calls()};
}

std::string names(const Folder& folder) {
  std::string text;
  for (const auto& [name, bytes] : folder) text += " " + name + "(" + std::to_string(bytes.size()) + ")";
  return text;
}

// The codes a call of each kind meets on a troubled disk.
std::vector<Code> codes_for(HostCall kind) {
  switch (kind) {
    case HostCall::write:
      return {kDiskWriteShort, kAccessDenied, kGeneralFailure};
    case HostCall::read:
    case HostCall::seek:
    case HostCall::close:
      return {kAccessDenied, kGeneralFailure};
    default:  // opens, renames, removes
      return {kAccessDenied, kGeneralFailure, 32};
  }
}

// palvorin-upgrade on what a stop left: the folder one uninterrupted run
// leaves of the original files, else (when it cannot prove a file the stopped
// run's) nothing changed and the status 110.
void expect_picked_up(const Folder& left, const Ending& uninterrupted, const std::string& what) {
  // Many stops leave the same folder: each is tried once.
  static std::set<std::pair<Folder, Folder>> tried;
  if (!tried.insert({left, uninterrupted.folder}).second) return;
  Ending after = run(palvorin_upgrade, left);
  if (after.status == kLayoutUnknown) {
    EXPECT_EQ(after.folder, left) << what << ": 110 changed the folder";
    EXPECT_NE(after.output.find("Nothing was changed"), std::string::npos) << what;
    ADD_FAILURE() << what << ": cannot prove what" << names(left) << " holds:\n" << after.output;
    return;
  }
  EXPECT_EQ(after.status, uninterrupted.status) << what << ", left" << names(left) << ":\n" << after.output;
  EXPECT_EQ(after.folder, uninterrupted.folder) << what << ", left" << names(left) << ", then" << names(after.folder)
                                                << ":\n" << after.output;
}

// The files a run made that stand under the names it made them by.
std::set<std::string> made_by(const Ending& ending) {
  std::set<std::string> made;
  for (const HostWrapper::Call& call : ending.calls) {
    if (call.kind == HostCall::create && call.code == kSuccess) made.insert(call.name);
  }
  std::set<std::string> standing;
  for (const std::string& name : made) {
    if (ending.folder.count(name) != 0) standing.insert(name);
  }
  return standing;
}

// A power loss: each file the run made, cut at each block boundary.
void expect_picked_up_after_power_loss(const Ending& stopped, const Ending& uninterrupted, const std::string& what) {
  for (const std::string& name : made_by(stopped)) {
    const std::string& bytes = stopped.folder.at(name);
    for (size_t size = 0; size < bytes.size(); size += 128) {
      Folder cut = stopped.folder;
      cut[name] = bytes.substr(0, size);
      expect_picked_up(cut, uninterrupted, what + ", " + name + " cut to " + std::to_string(size));
    }
  }
}

// The 121 pair upgradeold makes of an old pair.
Folder converted_to_121(const Folder& old_pair) {
  Folder after = run(run_upgradeold, old_pair).folder;
  return {{"PALVORIN.INI", after.at("PALVORIN.INI")}, {"PALVORIN.DAT", after.at("PALVORIN.DAT")}};
}

class PickUp : public ::testing::TestWithParam<Program> {};

TEST_P(PickUp, AfterEveryStopOfTheProgram) {
  const Program& program = GetParam();
  for (const Folder& input : inputs(program.layout)) {
    const Ending uninterrupted = run(palvorin_upgrade, input);
    ASSERT_EQ(uninterrupted.status, 0) << uninterrupted.output;
    const Ending clean = run(program.run, input);
    ASSERT_EQ(clean.status, 0) << clean.output;
    expect_picked_up_after_power_loss(clean, uninterrupted, "after a whole run");
    for (const HostWrapper::Call& call : clean.calls) {
      std::string at = std::string(program.name) + " at call " + std::to_string(call.number) + " (" +
                       name_of(call.kind) + " " + call.name + ")";
      Ending interrupted = run(program.run, input, {}, call.number);
      expect_picked_up(interrupted.folder, uninterrupted, "Ctrl-C before " + at);
      expect_picked_up_after_power_loss(interrupted, uninterrupted, "Ctrl-C before " + at);
      for (Code code : codes_for(call.kind)) {
        Ending stopped = run(program.run, input, {{call.number, code}});
        expect_picked_up(stopped.folder, uninterrupted, at + " failing with " + std::to_string(code));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, PickUp, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& test) {
                           std::string name = std::string(test.param.name) + "_from_" + test.param.layout;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

// palvorin-upgrade's own stops: each call failing in turn, and then each call
// of its putting back failing too. The folder is as it was before the run, or
// the output names what is left; a run after it picks up either way.
TEST(PutBack, EveryStopOfPalvorinUpgradeLeavesTheFolderAsItWasOrSaysWhatIsLeft) {
  for (const char* layout : {"old", "121"}) {
    const Folder input = inputs(layout).back();
    const Ending uninterrupted = run(palvorin_upgrade, input);
    const Ending clean = run(palvorin_upgrade, input);
    for (const HostWrapper::Call& call : clean.calls) {
      for (Code code : codes_for(call.kind)) {
        std::string at = std::string(layout) + ", call " + std::to_string(call.number) + " (" + name_of(call.kind) +
                         " " + call.name + ") failing with " + std::to_string(code);
        Ending stopped = run(palvorin_upgrade, input, {{call.number, code}});
        if (stopped.status == 0) continue;  // a failure the run does not meet, such as a close it never checks
        EXPECT_EQ(stopped.folder, input) << at << ":\n" << stopped.output;
        expect_picked_up(stopped.folder, uninterrupted, at);
        // A stop in a conversion is followed by the calls of putting back.
        if (stopped.output.find("Your files are as they were") == std::string::npos) continue;
        for (const HostWrapper::Call& later : stopped.calls) {
          if (later.number <= call.number) continue;
          Ending twice = run(palvorin_upgrade, input, {{call.number, code}, {later.number, kGeneralFailure}});
          std::string also = at + ", then call " + std::to_string(later.number) + " (" + name_of(later.kind) + " " +
                             later.name + ") failing";
          if (twice.folder != input) {
            EXPECT_NE(twice.output.find("Putting the files back stopped"), std::string::npos) << also << ":\n"
                                                                                               << twice.output;
          }
          expect_picked_up(twice.folder, uninterrupted, also);
        }
      }
    }
  }
}

}  // namespace
