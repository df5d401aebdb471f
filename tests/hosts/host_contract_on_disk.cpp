// The directory of the contract tests on a real disk: a fresh temporary
// folder as the current directory, for the Linux and the Windows hosts.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

#include "host_contract.h"

namespace host_contract {
namespace {

namespace fs = std::filesystem;

fs::path previous;
fs::path directory;

void make_writable(const fs::path& path) {
  std::error_code ignored;
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ignored);
}

}  // namespace

void fresh_directory_on_disk() {
  previous = fs::current_path();
  directory = fs::temp_directory_path() / ("host-contract-" + std::to_string(std::random_device{}()));
  std::error_code ignored;
  fs::remove_all(directory, ignored);
  fs::create_directory(directory);
  fs::current_path(directory);
}

void leave_directory_on_disk() {
  fs::current_path(previous);
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(directory, ignored)) make_writable(entry.path());
  fs::remove_all(directory, ignored);
}

void put_file_on_disk(const std::string& name, const std::string& bytes, bool read_only) {
  std::ofstream(name, std::ios::binary) << bytes;
  if (read_only) {
    fs::permissions(name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
}

void put_directory_on_disk(const std::string& name) { fs::create_directory(name); }

Files files_on_disk() {
  Files files;
  for (const auto& entry : fs::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    if (entry.is_directory()) {
      files[name] = "<dir>";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      files[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
  }
  return files;
}

bool system_refuses_read_only() {
  put_file_on_disk("PROBE", "", true);
  bool refused = !std::ofstream("PROBE", std::ios::binary | std::ios::app);
  make_writable("PROBE");
  fs::remove("PROBE");
  return refused;
}

}  // namespace host_contract
