#pragma once
// What the unit tests share: a fresh temporary directory as the current
// directory of each test, whole-file helpers, and the names of table cases.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "case_name.h"
#include "string255.h"

// Runs each test in a directory of its own, then goes back and removes it.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "unit-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    std::filesystem::current_path(directory_);
  }

  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path directory_;
};


inline std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
  std::ofstream(name, std::ios::binary) << bytes;
  chmod(name.c_str(), mode);
}

inline off_t size_on_disk(const std::string& name) {
  struct stat status {};
  return stat(name.c_str(), &status) == 0 ? status.st_size : -1;
}

// Every file of the current directory by name, with its bytes.
using Files = std::map<std::string, std::string>;

inline Files files_here() {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    files[name] = entry.is_directory() ? "<dir>" : read_file(name);
  }
  return files;
}

inline void make_files(const Files& files) {
  for (const auto& [name, bytes] : files) write_file(name, bytes);
}

inline std::string text_of(const String255& string) {
  return {reinterpret_cast<const char*>(string.chars), string.length};
}
