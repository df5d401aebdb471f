#pragma once
// The case files of the end-to-end tests: the files a directory holds before
// the programs run, the programs run there in order with the exit status and
// output each must give, and every file the directory must hold afterwards.
// The format is described in cases/FORMAT.md.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The 121 phone book: 20 slots of 30 bytes, each a length byte, a byte written
// as 0 and the text.
inline constexpr std::size_t kSlotCount = 20;
inline constexpr std::size_t kSlotSize = 30;
inline constexpr std::size_t kSlotTextCapacity = 28;

enum class FileKind {
  kBytes,      // a text file or a phone book, given byte for byte
  kDirectory,  // an empty directory
  kSameAs,     // (expected only) the bytes of a given file
};

struct FileSpec {
  std::string name;
  FileKind kind = FileKind::kBytes;
  std::string bytes;
  // For a phone book compared by its slots: the bytes that count; the others
  // may hold anything. Empty: every byte counts.
  std::vector<bool> meaningful;
  // For an expected text file: only this many bytes of `bytes` are on disk.
  std::optional<std::size_t> first;
  bool read_only = false;  // given with no write permission bits
  std::string same_as;     // kSameAs: the name of the given file
  int line = 0;            // where the file stands in the case file
};

struct ProgramRun {
  std::string program;  // "upgrade121", "upgradeold" or "palvorin-upgrade"
  std::vector<std::string> arguments;  // its command line, word by word
  int exit_status = 0;
  // A stop: the output is "Runtime error NNN at SSSS:OOOO." CR LF, with the
  // exit status as NNN and any place. Otherwise `output` is the exact output.
  bool stop = false;
  std::string output;
  std::string check;  // for a stop, optional: the name of the check it stops at
  int line = 0;
};

struct Case {
  std::vector<FileSpec> given;
  std::vector<ProgramRun> runs;
  std::vector<FileSpec> expected;
  // The largest file the programs may write, in bytes (RLIMIT_FSIZE): a write
  // beyond it fails as on a full disk.
  std::optional<std::size_t> file_size_limit;

  const FileSpec* given_file(const std::string& name) const;
};

// Parses the text of a case file. On a fault in it returns nothing and sets
// `error` to "line N: what is wrong".
std::optional<Case> parse_case(const std::string& text, std::string* error);

// The bytes with every byte outside printable ASCII, the backslash and the
// double quote written as an escape, as in the case files.
std::string escaped(const std::string& bytes);

}  // namespace e2e
