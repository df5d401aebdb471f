// A write-protected disk (a tmpfs remounted read-only): the first change the
// run makes fails with the device error 150, and nothing more changes.

#include "content.h"

namespace faults {
namespace {

struct WriteProtectedCase {
  std::string name;
  Program program;
  Listing before;
  // "": the disk is write-protected from the start. Otherwise the input file
  // that is a named pipe; the disk is write-protected while the run waits to
  // open it, with no file open for writing.
  std::string pipe;
  std::string pipe_backup;  // its name once renamed
  Bytes feed;               // the pipe's bytes
  std::string place;
  Listing after;
};

void PrintTo(const WriteProtectedCase& c, std::ostream* out) { *out << c.name; }

std::vector<WriteProtectedCase> cases() {
  return {
      {"upgrade121_from_the_start", Program::upgrade121, inputs_121(), "", "", "", "0121:0101", inputs_121()},
      {"upgradeold_from_the_start", Program::upgradeold, inputs_old(), "", "", "", "01D0:0101", inputs_old()},
      {"upgradeold_before_the_new_phone_book",
       Program::upgradeold,
       {{"PALVORIN.INI", file(old_settings())}},
       "PALVORIN.DAT",
       "PV_OLD.DAT",
       old_phone_book(),
       "01D0:1001",
       {{"PV_OLD.INI", file(old_settings())},
        {"PALVORIN.INI", file(old_settings_converted())},
        {"PV_OLD.DAT", fifo()}}},
  };
}

class WriteProtectedDisk : public ::testing::TestWithParam<WriteProtectedCase> {};

TEST_P(WriteProtectedDisk, StopsWith150) {
  const WriteProtectedCase& c = GetParam();
  if (std::string why = SmallDisk::why_impossible(); !why.empty()) GTEST_SKIP() << "no tmpfs: " << why;
  ScratchDir scratch;
  fs::path disk = scratch.path() / "disk";
  fs::create_directory(disk);
  SmallDisk small(disk, c.before, 4);
  ASSERT_EQ(small.error(), "");
  if (c.pipe.empty()) {
    ASSERT_TRUE(small.write_protect());
    EXPECT_TRUE(stopped(run(c.program, disk), 150, c.place));
  } else {
    Pipe pipe(disk / c.pipe);
    ProgramRun run(c.program, disk);
    ASSERT_TRUE(eventually([&] { return fs::is_fifo(fs::symlink_status(disk / c.pipe_backup)); }));
    ASSERT_TRUE(small.write_protect());
    ASSERT_TRUE(pipe.connect(disk / c.pipe_backup));
    pipe.write(c.feed);  // fails once the run has stopped
    pipe.close();
    EXPECT_TRUE(stopped(run.wait(), 150, c.place));
  }
  EXPECT_TRUE(holds(disk, c.after));
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteProtectedDisk, ::testing::ValuesIn(cases()), ByCaseName());

}  // namespace
}  // namespace faults
