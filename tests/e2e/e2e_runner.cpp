// Runs the built programs on the case files of cases/: each case in a fresh
// temporary directory, comparing the exit status, the standard output and
// every file left in the directory.
//
//   e2e_runner [--upgrade121 PROGRAM] [--upgradeold PROGRAM]
//              [--palvorin-upgrade PROGRAM] [--program-dir DIR]
//              [--launcher WORD]... [--cases DIR] [--timeout SECONDS] [--keep]
//              [--skip-list FILE]... [gtest flags]
//
// Each program runs as: the launcher words, the program's path, then the
// arguments of the case's run line, with the case's directory as its current directory and /dev/null as its standard
// input. A launcher (for example "wine", or a script that runs a DOS build in
// an emulator) must run the program in its own current directory, pass the
// program's standard output through unchanged and end with its exit status.
//
// A skip list names the cases that a host cannot show, one a line: the case's
// name (its file name without ".case"), then the reason, which the skipped
// test prints. "#" starts a comment line.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "case_file.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

struct Options {
  std::map<std::string, std::string> programs;  // "upgrade121" -> its path
  std::vector<std::string> launcher;
  fs::path cases = E2E_CASES_DIR;
  int timeout_seconds = 60;
  bool keep = false;  // keep the case directories, for a look at them
  std::map<std::string, std::string> skipped;  // case name -> why the host cannot show it
};

Options options;

// ---------------------------------------------------------------------------
// Running a program

struct Outcome {
  bool exited = false;  // by exit(); otherwise killed by a signal or timed out
  int status = -1;      // the exit status, or the signal
  bool timed_out = false;
  std::string output;
};

std::string describe(const Outcome& outcome) {
  if (outcome.timed_out) return "timed out";
  if (!outcome.exited) return "killed by signal " + std::to_string(outcome.status);
  return "exit status " + std::to_string(outcome.status);
}

// Runs the launcher words and the program in `directory`; standard input is
// /dev/null, standard output is captured, standard error goes to ours. With a
// file size limit, a write beyond it fails: SIGXFSZ is left at its default, as
// a shell leaves it, so a program that does not ignore it is killed.
Outcome run_program(const fs::path& directory, const std::string& program,
                    const std::vector<std::string>& arguments, std::optional<std::size_t> file_size_limit) {
  Outcome outcome;
  std::vector<std::string> words = options.launcher;
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return outcome;
  }
  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    return outcome;
  }
  if (pid == 0) {
    // In the child: only calls that are safe after fork.
    setpgid(0, 0);
    int null = open("/dev/null", O_RDONLY);
    if (null < 0 || dup2(null, STDIN_FILENO) < 0 || dup2(pipe_ends[1], STDOUT_FILENO) < 0 ||
        chdir(directory.c_str()) != 0) {
      _exit(126);
    }
    if (null > STDERR_FILENO) close(null);
    if (file_size_limit) {
      struct rlimit limit = {*file_size_limit, *file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    signal(SIGXFSZ, SIG_DFL);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipe_ends[1]);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  auto remaining_ms = [&] {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
  };
  bool output_open = true;
  while (output_open && remaining_ms() > 0) {
    pollfd wait_for{pipe_ends[0], POLLIN, 0};
    int ready = poll(&wait_for, 1, remaining_ms());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[4096];
    ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      output_open = false;
    } else {
      outcome.output.append(buffer, static_cast<std::size_t>(got));
    }
  }
  close(pipe_ends[0]);
  int wait_status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &wait_status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      return outcome;
    }
    if (remaining_ms() == 0 && !outcome.timed_out) {
      outcome.timed_out = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (outcome.timed_out) return outcome;
  if (WIFEXITED(wait_status)) {
    outcome.exited = true;
    outcome.status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    outcome.status = WTERMSIG(wait_status);
  }
  return outcome;
}

// ---------------------------------------------------------------------------
// The case's directory

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A fresh directory under the system's temporary directory, removed at the end.
class CaseDirectory {
 public:
  CaseDirectory() {
    std::string pattern = (fs::temp_directory_path() / "e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
      return;
    }
    path_ = pattern;
  }
  ~CaseDirectory() {
    if (path_.empty()) return;
    if (options.keep) {
      std::printf("kept %s\n", path_.c_str());
      return;
    }
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  CaseDirectory(const CaseDirectory&) = delete;
  CaseDirectory& operator=(const CaseDirectory&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

bool write_given_file(const fs::path& directory, const FileSpec& file) {
  fs::path path = directory / file.name;
  if (file.kind == FileKind::kDirectory) return mkdir(path.c_str(), 0777) == 0;
  {
    std::ofstream out(path, std::ios::binary);
    out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
    if (!out.flush()) return false;
  }
  return chmod(path.c_str(), file.read_only ? 0444 : 0644) == 0;
}

// ---------------------------------------------------------------------------
// Comparing

constexpr std::size_t kStopMessageLength = 33;

// The place of a stop message for `code`, or "" when the output is not one.
std::string stop_place(const std::string& output, int code) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", code);
  if (output.size() != kStopMessageLength || !output.starts_with(prefix) || !output.ends_with(".\r\n")) return "";
  std::string place = output.substr(std::strlen(prefix), 9);
  for (std::size_t i = 0; i < place.size(); ++i) {
    char c = place[i];
    bool ok = i == 4 ? c == ':' : ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
    if (!ok) return "";
  }
  return place;
}

// A short account of where two byte strings differ, both shown escaped around
// the first difference. `meaningful`, when not empty, names the bytes that count.
std::string difference(const std::string& expected, const std::string& actual,
                       const std::vector<bool>& meaningful = {}) {
  std::size_t at = 0;
  std::size_t common = std::min(expected.size(), actual.size());
  while (at < common && (expected[at] == actual[at] || (!meaningful.empty() && !meaningful[at]))) ++at;
  if (at == common && expected.size() == actual.size()) return "";
  std::size_t from = at > 40 ? at - 40 : 0;
  std::ostringstream text;
  text << "expected " << expected.size() << " bytes, found " << actual.size() << "; first difference at byte "
       << at << "\n  expected from byte " << from << ": \"" << escaped(expected.substr(from, 100)) << "\""
       << "\n  found    from byte " << from << ": \"" << escaped(actual.substr(from, 100)) << "\"";
  return text.str();
}

void expect_run(const ProgramRun& run, const Outcome& outcome) {
  SCOPED_TRACE("run " + run.program + " (case file line " + std::to_string(run.line) + ")");
  EXPECT_TRUE(outcome.exited && outcome.status == run.exit_status)
      << "expected exit status " << run.exit_status << ", got " << describe(outcome);
  if (run.stop) {
    EXPECT_NE(stop_place(outcome.output, run.exit_status), "")
        << "expected the stop message \"Runtime error " << run.exit_status << " at SSSS:OOOO.\\r\\n\", got \""
        << escaped(outcome.output) << "\"";
  } else {
    EXPECT_EQ(escaped(outcome.output), escaped(run.output)) << "standard output";
  }
}

void expect_files(const Case& test_case, const fs::path& directory) {
  std::map<std::string, fs::directory_entry> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    found.emplace(entry.path().filename().string(), entry);
  }
  for (const FileSpec& file : test_case.expected) {
    SCOPED_TRACE("file " + file.name + " (case file line " + std::to_string(file.line) + ")");
    auto entry = found.find(file.name);
    if (entry == found.end()) {
      ADD_FAILURE() << file.name << " is missing";
      continue;
    }
    fs::path path = entry->second.path();
    found.erase(entry);
    if (file.kind == FileKind::kDirectory) {
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(path))) << file.name << " is not a directory";
      EXPECT_TRUE(fs::is_directory(path) && fs::is_empty(path)) << file.name << " is not empty";
      continue;
    }
    if (!fs::is_regular_file(fs::symlink_status(path))) {
      ADD_FAILURE() << file.name << " is not a plain file";
      continue;
    }
    std::string expected =
        file.kind == FileKind::kSameAs ? test_case.given_file(file.same_as)->bytes : file.bytes;
    if (file.first) expected.resize(*file.first);
    std::string mismatch = difference(expected, read_file(path), file.meaningful);
    if (!mismatch.empty()) ADD_FAILURE() << file.name << ": " << mismatch;
  }
  for (const auto& [name, entry] : found) ADD_FAILURE() << "unexpected file " << name;
}

std::optional<Case> load_case(const fs::path& path) {
  std::string error;
  std::optional<Case> test_case = parse_case(read_file(path), &error);
  if (!test_case) ADD_FAILURE() << path.string() << ": " << error;
  for (const ProgramRun& run : test_case ? test_case->runs : std::vector<ProgramRun>{}) {
    if (!options.programs.contains(run.program)) {
      ADD_FAILURE() << path.string() << ": line " << run.line << ": no program " << run.program;
      return std::nullopt;
    }
  }
  return test_case;
}

// Sets up a fresh directory with the given files and runs the programs there.
std::vector<Outcome> run_case(const Case& test_case, const CaseDirectory& directory) {
  std::vector<Outcome> outcomes;
  for (const FileSpec& file : test_case.given) {
    if (!write_given_file(directory.path(), file)) {
      ADD_FAILURE() << "cannot set up " << file.name << ": " << std::strerror(errno);
      return outcomes;
    }
  }
  for (const ProgramRun& run : test_case.runs) {
    outcomes.push_back(
        run_program(directory.path(), options.programs.at(run.program), run.arguments, test_case.file_size_limit));
  }
  return outcomes;
}

// ---------------------------------------------------------------------------
// The tests

std::vector<fs::path> case_files() {
  std::vector<fs::path> files;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(options.cases, error)) {
    if (entry.path().extension() == ".case") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class CaseFile : public testing::TestWithParam<fs::path> {};

TEST_P(CaseFile, Run) {
  auto skip = options.skipped.find(GetParam().stem().string());
  if (skip != options.skipped.end()) GTEST_SKIP() << skip->second;
  std::optional<Case> test_case = load_case(GetParam());
  if (!test_case) return;
  CaseDirectory directory;
  if (directory.path().empty()) return;
  std::vector<Outcome> outcomes = run_case(*test_case, directory);
  if (outcomes.size() != test_case->runs.size()) return;
  for (std::size_t i = 0; i < outcomes.size(); ++i) expect_run(test_case->runs[i], outcomes[i]);
  expect_files(*test_case, directory.path());
}

// The test's name: the case file's name without ".case".
std::string case_name(const testing::TestParamInfo<fs::path>& case_file) {
  std::string name = case_file.param.stem().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(All, CaseFile, testing::ValuesIn(case_files()), case_name);

// Every stop that a case names the check of ("stop CODE at CHECK"): each case
// runs twice, and the place in the message must be the same in both runs, the
// same wherever the same check is named, and differ between different checks
// of one program.
TEST(Places, SameInEveryRunAndOwnToEachCheck) {
  struct Seen {
    std::string place;
    std::string where;
  };
  std::map<std::string, std::map<std::string, Seen>> checks;  // program -> check -> place
  int named = 0;
  for (const fs::path& path : case_files()) {
    if (options.skipped.contains(path.stem().string())) continue;
    std::optional<Case> test_case = load_case(path);
    if (!test_case) continue;
    bool names_a_check = std::any_of(test_case->runs.begin(), test_case->runs.end(),
                                     [](const ProgramRun& run) { return !run.check.empty(); });
    if (!names_a_check) continue;
    std::vector<Outcome> outcomes[2];
    for (std::vector<Outcome>& outcome : outcomes) {
      CaseDirectory directory;
      if (directory.path().empty()) return;
      outcome = run_case(*test_case, directory);
    }
    for (std::size_t i = 0; i < test_case->runs.size(); ++i) {
      const ProgramRun& run = test_case->runs[i];
      if (run.check.empty() || i >= outcomes[0].size() || i >= outcomes[1].size()) continue;
      std::string where = path.filename().string() + " line " + std::to_string(run.line);
      std::string first = stop_place(outcomes[0][i].output, run.exit_status);
      std::string second = stop_place(outcomes[1][i].output, run.exit_status);
      if (first.empty() || second.empty()) {
        ADD_FAILURE() << where << ": no stop message with code " << run.exit_status;
        continue;
      }
      ++named;
      EXPECT_EQ(first, second) << where << ": the place differs between two runs";
      auto& program_checks = checks[run.program];
      auto same = program_checks.find(run.check);
      if (same != program_checks.end()) {
        EXPECT_EQ(first, same->second.place)
            << where << " and " << same->second.where << " stop at the same check " << run.check;
        continue;
      }
      for (const auto& [other, seen] : program_checks) {
        EXPECT_NE(first, seen.place) << where << " (" << run.check << ") and " << seen.where << " (" << other
                                     << ") stop at different checks but show the same place";
      }
      program_checks.emplace(run.check, Seen{first, where});
    }
  }
  EXPECT_GE(named, 2) << "no cases name the check of their stop";
}

// ---------------------------------------------------------------------------
// Options

std::string absolute_if_path(const std::string& word) {
  return word.find('/') == std::string::npos ? word : fs::absolute(word).string();
}

// The program of that name in `directory`: as it is, with ".exe" or ".EXE",
// or under its DOS name of at most 8 characters (UPGRD121.COM, PVUPGRD.COM).
std::string program_in(const fs::path& directory, const std::string& name) {
  std::string dos_name = name == "palvorin-upgrade" ? "PVUPGRD" : "UPGRD" + name.substr(std::string("upgrade").size());
  std::transform(dos_name.begin(), dos_name.end(), dos_name.begin(), [](unsigned char c) { return std::toupper(c); });
  for (const std::string& file : {name, name + ".exe", name + ".EXE", dos_name + ".COM"}) {
    fs::path path = directory / file;
    if (fs::is_regular_file(path)) return absolute_if_path(path.string());
  }
  return absolute_if_path((directory / name).string());
}

// Reads a skip list into options.skipped; false when it cannot be read.
bool read_skip_list(const std::string& path) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::size_t name_end = line.find_first_of(" \t");
    std::string name = line.substr(0, name_end);
    if (name.empty() || name[0] == '#') continue;
    std::size_t reason = name_end == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", name_end);
    options.skipped[name] = reason == std::string::npos ? "skipped on this host" : line.substr(reason);
  }
  return true;
}

// Takes this runner's own options out of argv; GoogleTest gets the rest.
bool parse_options(int* argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    std::string flag = argv[i];
    bool has_value = i + 1 < *argc;
    if ((flag == "--upgrade121" || flag == "--upgradeold" || flag == "--palvorin-upgrade") && has_value) {
      options.programs[flag.substr(2)] = absolute_if_path(argv[++i]);
    } else if (flag == "--program-dir" && has_value) {
      fs::path directory = argv[++i];
      for (const char* name : {"upgrade121", "upgradeold", "palvorin-upgrade"}) options.programs[name] = program_in(directory, name);
    } else if (flag == "--launcher" && has_value) {
      options.launcher.push_back(absolute_if_path(argv[++i]));
    } else if (flag == "--cases" && has_value) {
      options.cases = argv[++i];
    } else if (flag == "--timeout" && has_value) {
      options.timeout_seconds = std::atoi(argv[++i]);
    } else if (flag == "--skip-list" && has_value) {
      if (!read_skip_list(argv[++i])) {
        std::fprintf(stderr, "e2e_runner: cannot read the skip list %s\n", argv[i]);
        return false;
      }
    } else if (flag == "--keep") {
      options.keep = true;
    } else if (flag.starts_with("--gtest_") || flag == "--help" || flag == "-h") {
      argv[kept++] = argv[i];
    } else {
      std::fprintf(stderr, "e2e_runner: unknown option or missing value: %s\n", flag.c_str());
      return false;
    }
  }
  *argc = kept;
  argv[kept] = nullptr;
  return true;
}

}  // namespace
}  // namespace e2e

int main(int argc, char** argv) {
  // The case files are listed when GoogleTest sets up its tests, so the
  // options come first.
  if (!e2e::parse_options(&argc, argv)) return 2;
  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  // A filter that selects nothing must not pass for a run of the cases.
  if (result == 0 && testing::UnitTest::GetInstance()->test_to_run_count() == 0 &&
      !testing::GTEST_FLAG(list_tests)) {
    std::fprintf(stderr, "e2e_runner: no test selected\n");
    return 1;
  }
  return result;
}
