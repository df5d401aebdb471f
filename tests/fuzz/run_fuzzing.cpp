#include "run_fuzzing.h"

#include <algorithm>
#include <optional>

#include "require.h"

namespace run_fuzzing {
namespace {

constexpr size_t kHeadSize = 6;
constexpr Code kHostFailures[] = {2, 3, 4, 5, 17, 101, 150, 152, 162};
constexpr unsigned kShortRead = 13;
constexpr char kSettingsName[] = "PALVORIN.INI";
constexpr char kPhoneBookName[] = "PALVORIN.DAT";

std::string lower(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return name;
}

bool is_hex4(const std::string& s) {
  return s.size() == 4 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
         });
}

// "Runtime error NNN at SSSS:OOOO." CR LF, NNN the status.
void check_stop_message(const Program& program, const std::string& message, int status) {
  REQUIRE(message.size() == 33);
  char code[4];
  snprintf(code, sizeof code, "%03d", status);
  REQUIRE(message.substr(0, 14) == "Runtime error ");
  REQUIRE(message.substr(14, 3) == code);
  REQUIRE(message.substr(17, 4) == " at ");
  REQUIRE(is_hex4(message.substr(21, 4)));
  REQUIRE(message[25] == ':');
  REQUIRE(is_hex4(message.substr(26, 4)));
  REQUIRE(message.substr(30) == ".\r\n");
  REQUIRE(program.segments.count(static_cast<uint16_t>(std::stoul(message.substr(21, 4), nullptr, 16))) == 1);
}

std::optional<std::string> backup_of(const Program& program, const std::string& name) {
  if (lower(name) == lower(kSettingsName)) return program.settings_backup;
  if (lower(name) == lower(kPhoneBookName)) return program.phone_book_backup;
  return std::nullopt;
}

}  // namespace

std::string text(const fuzz_host::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

bool set_up(const Program& program, const uint8_t* data, size_t size, Setup& setup) {
  if (size < kHeadSize) return false;
  const uint8_t bits = data[0];
  size_t settings_size = std::min<size_t>(data[4] | static_cast<size_t>(data[5]) << 8, size - kHeadSize);
  setup.settings.assign(data + kHeadSize, data + kHeadSize + settings_size);
  setup.phone_book.assign(data + kHeadSize + settings_size, data + size);

  fuzz_host::reset();
  setup.failing_call = data[1];
  setup.failure = kHostFailures[data[2] % std::size(kHostFailures)];
  if (setup.failing_call != 0) fuzz_host::wrapper().fail_call(setup.failing_call, setup.failure);
  setup.room_limited = data[3] != 0;
  if (setup.room_limited) fuzz_host::limit_space(16u * (data[3] - 1u));
  if (bits & 0x80) fuzz_host::wrapper().read_limit = kShortRead;
  setup.plain = (bits & 0x3F) == 0 && setup.failing_call == 0 && !setup.room_limited;

  auto put = [&](std::string name, const fuzz_host::Bytes& bytes, bool read_only) {
    setup.files_before[name] = bytes;
    fuzz_host::put_file(name, bytes, read_only);
  };
  auto dialer_name = [&](const char* name) { return bits & 0x40 ? lower(name) : std::string(name); };
  if (!(bits & 0x01)) put(dialer_name(kSettingsName), setup.settings, bits & 0x04);
  if (!(bits & 0x02)) put(dialer_name(kPhoneBookName), setup.phone_book, bits & 0x08);
  // Backups of an earlier run.
  if (bits & 0x10) put(program.settings_backup, {'o', 'l', 'd', '\r', '\n'}, false);
  if (bits & 0x20) put(program.phone_book_backup, {'o', 'l', 'd'}, false);
  return true;
}

int run_and_check(const Program& program, const Setup& setup) {
  int status = fuzz_host::run(program.run);
  const std::string& output = fuzz_host::output();

  if (status == 0) {
    REQUIRE(output.empty());
    REQUIRE(fuzz_host::open_files() == 0);
    REQUIRE(fuzz_host::file(program.settings_backup) == setup.settings);
    REQUIRE(fuzz_host::file(program.phone_book_backup) == setup.phone_book);
    REQUIRE(fuzz_host::entry_count() == program.files_after_normal_end);
  } else {
    std::set<int> codes = program.codes;
    if (setup.failing_call != 0) codes.insert(setup.failure);
    if (setup.room_limited) codes.insert(kDiskWriteShort);
    REQUIRE(codes.count(status) == 1);
    check_stop_message(program, output, status);
  }
  // A failed host call stops the run at its check, with its code. Only a
  // close of a text file whose last block failed to go out still closes it.
  const std::vector<HostWrapper::Call>& calls = fuzz_host::wrapper().calls();
  if (setup.failing_call != 0 && calls.size() >= setup.failing_call) {
    bool close_after_write = calls.size() == setup.failing_call + 1 &&
                             calls[setup.failing_call - 1].kind == HostCall::write && calls.back().kind == HostCall::close;
    REQUIRE(calls.size() == setup.failing_call || close_after_write);
    REQUIRE(status == setup.failure);
  }
  for (const auto& [name, bytes] : setup.files_before) {
    std::optional<std::string> backup = backup_of(program, name);
    REQUIRE(fuzz_host::file(name) == bytes || (backup && fuzz_host::file(*backup) == bytes));
  }
  return status;
}

}  // namespace run_fuzzing
