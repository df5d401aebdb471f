// Files and directories that may not be changed or read. Reading needs no
// write access, so read-only inputs convert; a file with no write bit is never
// created over, even by root; a run as a user who may not write or read stops
// with code 5 and leaves what it got to.

#include <sys/stat.h>

#include <algorithm>

#include "content.h"

namespace faults {
namespace {

mode_t mode_of(const fs::path& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) ADD_FAILURE() << "no " << path;
  return status.st_mode & 07777;
}

void change_mode(const fs::path& path, mode_t mode) {
  if (chmod(path.c_str(), mode) != 0) ADD_FAILURE() << "cannot chmod " << path;
}

// --- Read-only files, for any user.

struct ReadOnlyCase {
  std::string name;
  Program program;
  Listing before;  // every file read-only
  int code;        // 0: a normal end
  std::string place;  // "SSSS:OOOO", or the segment alone
  Listing after;
  std::vector<std::string> still_read_only;  // the other files of after must be writable
};

void PrintTo(const ReadOnlyCase& c, std::ostream* out) { *out << c.name; }

std::vector<ReadOnlyCase> read_only_cases() {
  Listing taken = inputs_121();
  taken["PV_121.DAT"] = file("an older backup");
  Listing after_taken = taken;
  after_taken.erase("PALVORIN.INI");
  after_taken["PV_121.INI"] = file(settings_121());
  return {
      {"upgrade121_read_only_inputs", Program::upgrade121, inputs_121(), 0, "", converted_121(),
       {"PV_121.INI", "PV_121.DAT"}},
      {"upgradeold_read_only_inputs", Program::upgradeold, inputs_old(), 0, "", converted_old(),
       {"PV_OLD.INI", "PV_OLD.DAT"}},
      {"upgrade121_read_only_backup_in_the_way", Program::upgrade121, taken, 5, "0121:0201", after_taken,
       {"PV_121.INI", "PV_121.DAT", "PALVORIN.DAT"}},
  };
}

class ReadOnlyFiles : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyFiles, AreReadButNeverChanged) {
  const ReadOnlyCase& c = GetParam();
  ScratchDir scratch;
  put(scratch.path(), c.before);
  for (const auto& [name, entry] : c.before) change_mode(scratch.path() / name, 0444);
  Outcome outcome = run(c.program, scratch.path());
  EXPECT_TRUE(ended_with(outcome, c.code, c.place));
  EXPECT_TRUE(holds(scratch.path(), c.after));
  for (const auto& [name, entry] : c.after) {
    bool read_only = std::ranges::find(c.still_read_only, name) != c.still_read_only.end();
    EXPECT_EQ((mode_of(scratch.path() / name) & 0222) == 0, read_only) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadOnlyFiles, ::testing::ValuesIn(read_only_cases()), ByCaseName());

// --- A new name that cannot be created over, met in the middle of a run.
// upgradeold opens each backup before it creates the new file; a named pipe
// holds it there while the test puts something in the way.

struct RefusedCreateCase {
  std::string name;
  bool as_nobody;
  std::string pipe;         // the input file that is a named pipe
  std::string pipe_backup;  // its name once renamed
  Listing before;           // the other files
  Bytes feed;               // the pipe's bytes
  std::function<void(const fs::path& directory)> meanwhile;
  Listing after;
};

void PrintTo(const RefusedCreateCase& c, std::ostream* out) { *out << c.name; }

std::function<void(const fs::path&)> read_only_file_at(const std::string& name) {
  return [name](const fs::path& directory) {
    write_file(directory / name, "KEEP");
    change_mode(directory / name, 0444);
  };
}

std::function<void(const fs::path&)> directory_at(const std::string& name) {
  return [name](const fs::path& directory) { fs::create_directory(directory / name); };
}

void take_write_bits(const fs::path& directory) { change_mode(directory, 0555); }

std::vector<RefusedCreateCase> refused_create_cases() {
  const Listing old_phone_book_only = {{"PALVORIN.DAT", file(old_phone_book())}};
  const Listing old_settings_only = {{"PALVORIN.INI", file(old_settings())}};
  const Listing settings_done = {{"PV_OLD.INI", file(old_settings())},
                                 {"PALVORIN.INI", file(old_settings_converted())},
                                 {"PV_OLD.DAT", fifo()}};
  Listing settings_done_read_only = settings_done, settings_done_directory = settings_done;
  settings_done_read_only["PALVORIN.DAT"] = file("KEEP");
  settings_done_directory["PALVORIN.DAT"] = directory();
  return {
      {"settings_name_taken_by_a_read_only_file", false, "PALVORIN.INI", "PV_OLD.INI", old_phone_book_only,
       old_settings(), read_only_file_at("PALVORIN.INI"),
       {{"PV_OLD.INI", fifo()}, {"PALVORIN.INI", file("KEEP")}, {"PALVORIN.DAT", file(old_phone_book())}}},
      {"settings_name_taken_by_a_directory", false, "PALVORIN.INI", "PV_OLD.INI", old_phone_book_only,
       old_settings(), directory_at("PALVORIN.INI"),
       {{"PV_OLD.INI", fifo()}, {"PALVORIN.INI", directory()}, {"PALVORIN.DAT", file(old_phone_book())}}},
      {"settings_directory_loses_its_write_bits", true, "PALVORIN.INI", "PV_OLD.INI", old_phone_book_only,
       old_settings(), take_write_bits, {{"PV_OLD.INI", fifo()}, {"PALVORIN.DAT", file(old_phone_book())}}},
      {"phone_book_name_taken_by_a_read_only_file", false, "PALVORIN.DAT", "PV_OLD.DAT", old_settings_only,
       old_phone_book(), read_only_file_at("PALVORIN.DAT"), settings_done_read_only},
      {"phone_book_name_taken_by_a_directory", false, "PALVORIN.DAT", "PV_OLD.DAT", old_settings_only,
       old_phone_book(), directory_at("PALVORIN.DAT"), settings_done_directory},
      {"phone_book_directory_loses_its_write_bits", true, "PALVORIN.DAT", "PV_OLD.DAT", old_settings_only,
       old_phone_book(), take_write_bits, settings_done},
  };
}

class RefusedCreate : public ::testing::TestWithParam<RefusedCreateCase> {};

TEST_P(RefusedCreate, StopsWith5AndLeavesTheNameAsItWas) {
  const RefusedCreateCase& c = GetParam();
  ScratchDir scratch;
  const fs::path& directory = scratch.path();
  if (c.as_nobody) {
    change_mode(directory, 0777);
    if (std::string why = why_no_runs_as_nobody(directory); !why.empty()) GTEST_SKIP() << why;
  }
  put(directory, c.before);
  Pipe pipe(directory / c.pipe);
  RunOptions options;
  options.as_nobody = c.as_nobody;
  ProgramRun run(Program::upgradeold, directory, options);
  ASSERT_TRUE(eventually([&] { return fs::is_fifo(fs::symlink_status(directory / c.pipe_backup)); }))
      << c.pipe << " never renamed";
  c.meanwhile(directory);
  ASSERT_TRUE(pipe.connect(directory / c.pipe_backup)) << c.pipe_backup << " never opened";
  pipe.write(c.feed);  // fails once the run has stopped
  pipe.close();
  // The create of step 3 (the settings) or of step 10 (the phone book).
  EXPECT_TRUE(stopped(run.wait(), 5, c.pipe == "PALVORIN.INI" ? "01D0:0301" : "01D0:1001"));
  EXPECT_TRUE(holds(directory, c.after));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedCreate, ::testing::ValuesIn(refused_create_cases()), ByCaseName());

// --- Runs as nobody in directories and on files that root made.

struct NobodyCase {
  std::string name;
  Program program;
  mode_t directory_mode;
  Listing before;
  std::vector<std::string> unreadable;  // files of before with no permission bit at all
  int code;                             // 0: a normal end
  std::string place;  // "SSSS:OOOO", or the segment alone
  Listing after;
};

void PrintTo(const NobodyCase& c, std::ostream* out) { *out << c.name; }

std::vector<NobodyCase> nobody_cases() {
  Listing backup_in_the_way = inputs_121();
  backup_in_the_way["PV_121.INI"] = file("an older backup");
  const Bytes phone_book = phone_book_121(phone_book_texts());
  return {
      // Renaming needs write access to the directory.
      {"upgrade121_directory_without_write_bits", Program::upgrade121, 0555, inputs_121(), {}, 5, "0121:0101",
       inputs_121()},
      {"upgradeold_directory_without_write_bits", Program::upgradeold, 0555, inputs_old(), {}, 5, "01D0:0101",
       inputs_old()},
      // A directory that cannot be listed: names are found as they stand, and
      // a rename still never replaces a file.
      {"upgrade121_directory_that_cannot_be_listed", Program::upgrade121, 0333, inputs_121(), {}, 0, "",
       converted_121()},
      {"upgradeold_directory_that_cannot_be_listed", Program::upgradeold, 0333, inputs_old(), {}, 0, "",
       converted_old()},
      {"upgrade121_unlisted_directory_with_a_backup_in_the_way", Program::upgrade121, 0333, backup_in_the_way, {}, 5,
       "0121:0101", backup_in_the_way},
      // Files that may not be read are renamed, then refused when opened.
      {"upgrade121_unreadable_settings_file",
       Program::upgrade121,
       0777,
       inputs_121(),
       {"PALVORIN.INI"},
       5,
       "0121:0401",
       {{"PV_121.INI", file(settings_121())}, {"PV_121.DAT", file(phone_book)}, {"PALVORIN.INI", file("")}}},
      {"upgradeold_unreadable_settings_file",
       Program::upgradeold,
       0777,
       inputs_old(),
       {"PALVORIN.INI"},
       5,
       "01D0:0201",
       {{"PV_OLD.INI", file(old_settings())}, {"PALVORIN.DAT", file(old_phone_book())}}},
      {"upgrade121_unreadable_phone_book",
       Program::upgrade121,
       0777,
       inputs_121(),
       {"PALVORIN.DAT"},
       5,
       "0121:1201",
       {{"PV_121.INI", file(settings_121())},
        {"PV_121.DAT", file(phone_book)},
        {"PALVORIN.INI", file(whole_blocks(settings_section(settings_121_values()), SIZE_MAX))}}},
      {"upgradeold_unreadable_phone_book",
       Program::upgradeold,
       0777,
       inputs_old(),
       {"PALVORIN.DAT"},
       5,
       "01D0:0901",
       {{"PV_OLD.INI", file(old_settings())},
        {"PALVORIN.INI", file(old_settings_converted())},
        {"PV_OLD.DAT", file(old_phone_book())}}},
  };
}

class AsNobody : public ::testing::TestWithParam<NobodyCase> {};

TEST_P(AsNobody, StopsWhereTheRightsEnd) {
  const NobodyCase& c = GetParam();
  ScratchDir scratch;
  fs::path directory = scratch.path() / "work";
  fs::create_directory(directory);
  change_mode(scratch.path(), 0711);
  put(directory, c.before);
  for (const std::string& name : c.unreadable) change_mode(directory / name, 0);
  change_mode(directory, c.directory_mode);
  if (std::string why = why_no_runs_as_nobody(directory); !why.empty()) GTEST_SKIP() << why;
  RunOptions options;
  options.as_nobody = true;
  Outcome outcome = run(c.program, directory, options);
  EXPECT_TRUE(ended_with(outcome, c.code, c.place));
  EXPECT_TRUE(holds(directory, c.after));
}

INSTANTIATE_TEST_SUITE_P(Cases, AsNobody, ::testing::ValuesIn(nobody_cases()), ByCaseName());

}  // namespace
}  // namespace faults
