// The keyboard's interrupt keys in the middle of a run. Ctrl-C (SIGINT) ends
// the run at once with status 255 and no output, the files as at an error
// stop. Ctrl-Break (SIGQUIT) is only noted: the run goes on to its end, then
// discards the waiting keystrokes, shows "^C" CR LF on the terminal and ends
// with status 255, without a stop message even when it stopped on an error.
//
// One input file is a named pipe: the run renames it and then blocks opening
// it, so the key comes at a known point; the test then feeds the pipe.

#include <signal.h>

#include "content.h"

namespace faults {
namespace {

constexpr char kKeys[] = "keys typed meanwhile";

struct InterruptCase {
  std::string name;
  Program program;
  Listing before;           // the other files
  std::string pipe;         // the input file that is a named pipe
  std::string pipe_backup;  // its name once renamed
  std::string sign;         // a regular file that shows the run is at the pipe
  int key;                  // SIGINT or SIGQUIT
  std::optional<Bytes> feed;  // for a run that goes on: the pipe's bytes
  Listing after;
};

void PrintTo(const InterruptCase& c, std::ostream* out) { *out << c.name; }

// A listing with one entry replaced by the named pipe.
Listing with_pipe(Listing listing, const std::string& name) {
  listing[name] = fifo();
  return listing;
}

std::vector<InterruptCase> cases() {
  const Bytes phone_book = phone_book_121(phone_book_texts());
  const Bytes settings_part = settings_section(settings_121_values());
  const Bytes converted_settings = old_settings_converted();
  return {
      // upgrade121 opens the settings backup right after creating the new file.
      {"upgrade121_ctrl_c_at_the_settings",
       Program::upgrade121,
       {{"PALVORIN.DAT", file(phone_book)}},
       "PALVORIN.INI",
       "PV_121.INI",
       "PALVORIN.INI",
       SIGINT,
       std::nullopt,
       {{"PV_121.INI", fifo()}, {"PV_121.DAT", file(phone_book)}, {"PALVORIN.INI", file("")}}},
      {"upgrade121_ctrl_break_at_the_settings",
       Program::upgrade121,
       {{"PALVORIN.DAT", file(phone_book)}},
       "PALVORIN.INI",
       "PV_121.INI",
       "PALVORIN.INI",
       SIGQUIT,
       settings_121(),
       with_pipe(converted_121(), "PV_121.INI")},
      {"upgrade121_ctrl_break_then_an_empty_phone_book",
       Program::upgrade121,
       {{"PALVORIN.DAT", file("")}},
       "PALVORIN.INI",
       "PV_121.INI",
       "PALVORIN.INI",
       SIGQUIT,
       settings_121(),
       {{"PV_121.INI", fifo()}, {"PV_121.DAT", file("")}, {"PALVORIN.INI", file(whole_blocks(settings_part, SIZE_MAX))}}},
      // A phone book that is a pipe cannot be positioned in: an error stop.
      {"upgrade121_ctrl_break_then_a_phone_book_pipe",
       Program::upgrade121,
       {{"PALVORIN.INI", file(settings_121())}},
       "PALVORIN.DAT",
       "PV_121.DAT",
       "PV_121.INI",
       SIGQUIT,
       phone_book,
       {{"PV_121.INI", file(settings_121())},
        {"PV_121.DAT", fifo()},
        {"PALVORIN.INI", file(whole_blocks(settings_part, SIZE_MAX))}}},
      // upgradeold opens each backup right after renaming it.
      {"upgradeold_ctrl_c_at_the_settings",
       Program::upgradeold,
       {{"PALVORIN.DAT", file(old_phone_book())}},
       "PALVORIN.INI",
       "PV_OLD.INI",
       "",
       SIGINT,
       std::nullopt,
       {{"PV_OLD.INI", fifo()}, {"PALVORIN.DAT", file(old_phone_book())}}},
      {"upgradeold_ctrl_break_at_the_settings",
       Program::upgradeold,
       {{"PALVORIN.DAT", file(old_phone_book())}},
       "PALVORIN.INI",
       "PV_OLD.INI",
       "",
       SIGQUIT,
       old_settings(),
       with_pipe(converted_old(), "PV_OLD.INI")},
      {"upgradeold_ctrl_break_then_no_phone_book",
       Program::upgradeold,
       {},
       "PALVORIN.INI",
       "PV_OLD.INI",
       "",
       SIGQUIT,
       old_settings(),
       {{"PV_OLD.INI", fifo()}, {"PALVORIN.INI", file(converted_settings)}}},
      {"upgradeold_ctrl_c_at_the_phone_book",
       Program::upgradeold,
       {{"PALVORIN.INI", file(old_settings())}},
       "PALVORIN.DAT",
       "PV_OLD.DAT",
       "",
       SIGINT,
       std::nullopt,
       {{"PV_OLD.INI", file(old_settings())}, {"PALVORIN.INI", file(converted_settings)}, {"PV_OLD.DAT", fifo()}}},
      {"upgradeold_ctrl_break_at_the_phone_book",
       Program::upgradeold,
       {{"PALVORIN.INI", file(old_settings())}},
       "PALVORIN.DAT",
       "PV_OLD.DAT",
       "",
       SIGQUIT,
       old_phone_book(),
       with_pipe(converted_old(), "PV_OLD.DAT")},
  };
}

class Interrupt : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(Interrupt, EndsWith255AsTheKeyRequires) {
  const InterruptCase& c = GetParam();
  ScratchDir scratch;
  const fs::path& directory = scratch.path();
  put(directory, c.before);
  Pipe pipe(directory / c.pipe);
  Terminal terminal;
  if (!terminal.error().empty()) GTEST_SKIP() << "no pseudo-terminal: " << terminal.error();
  RunOptions options;
  options.terminal = terminal.name();
  ProgramRun run(c.program, directory, options);

  // The run has renamed the pipe and made every change before opening it;
  // it cannot get past the opening until the pipe is connected.
  ASSERT_TRUE(eventually([&] {
    return fs::is_fifo(fs::symlink_status(directory / c.pipe_backup)) &&
           (c.sign.empty() || fs::is_regular_file(fs::symlink_status(directory / c.sign)));
  })) << "the run never reached "
      << c.pipe_backup;
  ASSERT_TRUE(terminal.type(kKeys));
  run.signal(c.key);
  if (c.feed) {
    ASSERT_TRUE(pipe.connect(directory / c.pipe_backup)) << c.pipe_backup << " never opened";
    pipe.write(*c.feed);  // fails when the run stopped on the pipe
    pipe.close();
  }
  Outcome outcome = run.wait();

  EXPECT_TRUE(ended_quietly(outcome, 255));
  if (c.key == SIGQUIT) {
    EXPECT_EQ(terminal.shown(), "^C\r\n");
    EXPECT_FALSE(terminal.keys_waiting()) << "the keystrokes were not discarded";
  } else {
    EXPECT_EQ(terminal.shown(), "");
  }
  EXPECT_TRUE(holds(directory, c.after));
}

INSTANTIATE_TEST_SUITE_P(Cases, Interrupt, ::testing::ValuesIn(cases()), ByCaseName());

// Ctrl-C while upgradeold writes the phone book: every byte written before it
// stays. The pipe gives the first seven lines and then nothing more, so the
// run waits for line 8 once slot 6 is written.
TEST(InterruptMidway, CtrlCKeepsEveryPhoneBookByteWritten) {
  ScratchDir scratch;
  const fs::path& directory = scratch.path();
  put(directory, {{"PALVORIN.INI", file(old_settings())}});
  Pipe pipe(directory / "PALVORIN.DAT");
  ProgramRun run(Program::upgradeold, directory);
  ASSERT_TRUE(pipe.connect(directory / "PV_OLD.DAT"));
  std::vector<std::string> texts = phone_book_texts();
  Bytes first_lines;
  for (size_t line = 0; line < 7; ++line) first_lines += lines({texts[line]});
  ASSERT_TRUE(pipe.write(first_lines));
  size_t written = 6 * 30 + 2 + texts[6].size();
  ASSERT_TRUE(eventually([&] {
    std::error_code error;
    uintmax_t size = fs::file_size(directory / "PALVORIN.DAT", error);
    return !error && size >= written;
  })) << "slot 6 was never written";
  run.signal(SIGINT);
  EXPECT_TRUE(ended_quietly(run.wait(), 255));
  EXPECT_TRUE(holds(directory, {{"PV_OLD.INI", file(old_settings())},
                                {"PALVORIN.INI", file(old_settings_converted())},
                                {"PV_OLD.DAT", fifo()},
                                {"PALVORIN.DAT", file(phone_book_121(texts).substr(0, written))}}));
}

}  // namespace
}  // namespace faults
