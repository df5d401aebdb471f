// The memory host (hosts/memory/) keeps the Linux host's rules: these tests
// hold it to them, and to keeping every file's bytes while another grows.

#include <gtest/gtest.h>
#include <setjmp.h>

#include <string>
#include <string_view>

#include "host_contract.h"
#include "memory_host.h"
#include "memory_host_exit.h"

const Host* host = &memory_host::table;

namespace {

class MemoryHost : public ::testing::Test {
 protected:
  void SetUp() override {
    memory_host::reset();
    memory_host::begin_program();
  }

  static void put(const char* name, std::string_view text, bool read_only = false) {
    unsigned char* at = memory_host::put_file(name, static_cast<uint32_t>(text.size()), read_only);
    ASSERT_NE(at, nullptr);
    for (size_t i = 0; i < text.size(); ++i) at[i] = static_cast<unsigned char>(text[i]);
  }

  // The bytes under exactly this name, or "(none)".
  static std::string bytes(const char* name) {
    int index = memory_host::find_exact(name);
    if (index < 0) return "(none)";
    const unsigned char* at = memory_host::bytes_of(static_cast<unsigned>(index));
    return std::string(at, at + memory_host::entry(static_cast<unsigned>(index)).size);
  }

  static Code write(HostHandle handle, std::string_view text, unsigned* moved) {
    return memory_host::table.write(handle, reinterpret_cast<const unsigned char*>(text.data()),
                                    static_cast<unsigned>(text.size()), moved);
  }

  const Host& host_table = memory_host::table;
};

TEST_F(MemoryHost, ExactNameWinsElseFirstVariantInByteOrder) {
  put("palvorin.ini", "lower");
  put("Palvorin.ini", "mixed");
  HostHandle handle;
  unsigned char buffer[8];
  unsigned moved;
  ASSERT_EQ(host_table.open_for_reading("PALVORIN.INI", &handle), kSuccess);
  ASSERT_EQ(host_table.read(handle, buffer, sizeof buffer, &moved), kSuccess);
  EXPECT_EQ(std::string(buffer, buffer + moved), "mixed");  // 'P' sorts before 'p'
  ASSERT_EQ(host_table.open_for_reading("palvorin.ini", &handle), kSuccess);
  ASSERT_EQ(host_table.read(handle, buffer, sizeof buffer, &moved), kSuccess);
  EXPECT_EQ(std::string(buffer, buffer + moved), "lower");
  // A create takes the name as given.
  ASSERT_EQ(host_table.create("PALVORIN.INI", &handle), kSuccess);
  EXPECT_EQ(memory_host::entry_count(), 3u);
  EXPECT_EQ(bytes("Palvorin.ini"), "mixed");
}

struct Refusal {
  const char* name;
  Code (*call)(const Host& table);
  Code expected;
};

HostHandle scratch_handle;
const std::string kLongNameText(memory_host::kNameSize, 'N');
const char* const kLongName = kLongNameText.c_str();

const Refusal kRefusals[] = {
    {"open_missing", [](const Host& t) { return t.open_for_reading("NONE.INI", &scratch_handle); }, kFileNotFound},
    {"update_read_only", [](const Host& t) { return t.open_for_update("ro.ini", &scratch_handle); }, kAccessDenied},
    {"create_over_read_only", [](const Host& t) { return t.create("RO.INI", &scratch_handle); }, kAccessDenied},
    {"open_directory", [](const Host& t) { return t.open_for_reading("dir", &scratch_handle); }, kAccessDenied},
    {"create_over_directory", [](const Host& t) { return t.create("DIR", &scratch_handle); }, kAccessDenied},
    {"open_name_too_long", [](const Host& t) { return t.open_for_reading(kLongName, &scratch_handle); }, kPathNotFound},
    {"create_name_too_long", [](const Host& t) { return t.create(kLongName, &scratch_handle); }, kPathNotFound},
    {"rename_to_name_too_long", [](const Host& t) { return t.rename("A.TXT", kLongName); }, kPathNotFound},
};

class MemoryHostRefusal : public MemoryHost, public ::testing::WithParamInterface<Refusal> {};

TEST_P(MemoryHostRefusal, RefusesAndChangesNothing) {
  put("A.TXT", "a");
  put("B.TXT", "b");
  put("RO.INI", "read-only", true);
  ASSERT_TRUE(memory_host::put_directory("DIR"));
  EXPECT_EQ(GetParam().call(host_table), GetParam().expected);
  EXPECT_EQ(bytes("A.TXT"), "a");
  EXPECT_EQ(bytes("B.TXT"), "b");
  EXPECT_EQ(bytes("RO.INI"), "read-only");
  EXPECT_EQ(memory_host::entry_count(), 4u);
  EXPECT_EQ(memory_host::open_files(), 0u);
}

INSTANTIATE_TEST_SUITE_P(All, MemoryHostRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(MemoryHost, ARenamedFileStaysOpenAndReadOnlyFilesMayBeRenamedAndRead) {
  put("RO.INI", "kept", true);
  HostHandle handle;
  ASSERT_EQ(host_table.open_for_reading("ro.ini", &handle), kSuccess);
  ASSERT_EQ(host_table.rename("ro.ini", "BACKUP.INI"), kSuccess);
  EXPECT_EQ(bytes("RO.INI"), "(none)");
  EXPECT_EQ(bytes("BACKUP.INI"), "kept");
  EXPECT_TRUE(memory_host::entry(static_cast<unsigned>(memory_host::find_exact("BACKUP.INI"))).read_only);
  unsigned char buffer[8];
  unsigned moved;
  ASSERT_EQ(host_table.read(handle, buffer, sizeof buffer, &moved), kSuccess);
  EXPECT_EQ(std::string(buffer, buffer + moved), "kept");
  ASSERT_EQ(host_table.read(handle, buffer, sizeof buffer, &moved), kSuccess);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(host_table.close(handle), kSuccess);
  EXPECT_EQ(host_table.close(handle), kAccessDenied);  // no longer a handle
}

TEST_F(MemoryHost, AFileGrowsAndShrinksWithoutTouchingTheOthers) {
  put("FIRST", "abc");
  put("SECOND", "def");
  put("THIRD", "ghi");
  HostHandle handle;
  unsigned moved;
  ASSERT_EQ(host_table.open_for_update("SECOND", &handle), kSuccess);
  ASSERT_EQ(host_table.seek(handle, 6), kSuccess);
  ASSERT_EQ(write(handle, "xy", &moved), kSuccess);
  EXPECT_EQ(moved, 2u);
  EXPECT_EQ(bytes("SECOND"), std::string("def\0\0\0xy", 8));
  EXPECT_EQ(bytes("FIRST"), "abc");
  EXPECT_EQ(bytes("THIRD"), "ghi");
  ASSERT_EQ(host_table.create("FIRST", &handle), kSuccess);
  EXPECT_EQ(bytes("FIRST"), "");
  ASSERT_EQ(write(handle, "0123456789", &moved), kSuccess);
  EXPECT_EQ(bytes("FIRST"), "0123456789");
  EXPECT_EQ(bytes("SECOND"), std::string("def\0\0\0xy", 8));
  EXPECT_EQ(bytes("THIRD"), "ghi");
}

TEST_F(MemoryHost, AWriteBeyondTheFileSizeLimitMovesWhatFitsThenFailsWith101) {
  memory_host::limit_file_size(5);
  HostHandle handle;
  unsigned moved;
  ASSERT_EQ(host_table.create("NEW", &handle), kSuccess);
  EXPECT_EQ(write(handle, "12345678", &moved), kDiskWriteShort);
  EXPECT_EQ(moved, 5u);
  EXPECT_EQ(write(handle, "9", &moved), kDiskWriteShort);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(bytes("NEW"), "12345");
}

TEST_F(MemoryHost, AFullDiskTakesWhatFits) {
  put("SMALL", "kept");
  EXPECT_EQ(memory_host::put_file("SMALL", memory_host::kDiskSize + 1, false), nullptr);
  EXPECT_EQ(memory_host::put_file("HUGE", memory_host::kDiskSize, false), nullptr);
  EXPECT_EQ(bytes("SMALL"), "kept");
  EXPECT_EQ(bytes("HUGE"), "(none)");
  ASSERT_EQ(memory_host::put_file("SMALL", 0, false), memory_host::bytes_of(0));
  ASSERT_NE(memory_host::put_file("BIG", memory_host::kDiskSize - 3, false), nullptr);
  HostHandle handle;
  unsigned moved;
  ASSERT_EQ(host_table.create("NEW", &handle), kSuccess);
  EXPECT_EQ(write(handle, "12345", &moved), kDiskWriteShort);
  EXPECT_EQ(moved, 3u);
  EXPECT_EQ(bytes("NEW"), "123");
}

TEST_F(MemoryHost, TheSixteenthOpenFileIsRefusedWith4) {
  put("A", "a");
  HostHandle handle;
  for (unsigned i = 0; i < memory_host::kOpenLimit; ++i) ASSERT_EQ(host_table.open_for_reading("A", &handle), kSuccess);
  EXPECT_EQ(host_table.open_for_reading("A", &handle), kTooManyOpenFiles);
}

TEST_F(MemoryHost, ANewProgramFindsTheFilesOfTheOneBeforeClosed) {
  HostHandle handle;
  unsigned moved;
  ASSERT_EQ(host_table.create("NEW", &handle), kSuccess);
  ASSERT_EQ(write(handle, "kept", &moved), kSuccess);
  memory_host::begin_program();
  EXPECT_EQ(memory_host::open_files(), 0u);
  // The handle of the program before is no handle of this one.
  EXPECT_EQ(write(handle, "lost", &moved), kAccessDenied);
  EXPECT_EQ(host_table.close(handle), kAccessDenied);
  EXPECT_EQ(bytes("NEW"), "kept");
  unsigned char buffer[4];
  EXPECT_EQ(host_table.read(handle, buffer, sizeof buffer, &moved), kAccessDenied);
}

TEST_F(MemoryHost, ExitRecordsTheStatusAndLeavesTheProgram) {
  jmp_buf point;
  memory_host_exit_point = &point;
  if (setjmp(point) == 0) {
    host_table.write_output("stop\r\n", 6);
    host_table.exit(101);
    FAIL() << "exit returned";
  }
  memory_host_exit_point = nullptr;
  EXPECT_EQ(memory_host::exit_status(), 101);
  EXPECT_EQ(std::string(memory_host::output(), memory_host::output_size()), "stop\r\n");
  memory_host::begin_program();
  EXPECT_EQ(memory_host::output_size(), 0u);
}

}  // namespace

// The contract's tests (host_contract_test.cpp) on the memory host: the
// directory is its own, started afresh for each test.
namespace host_contract {
namespace {

void fresh_memory() {
  memory_host::reset();
  memory_host::begin_program();
}

void put_in_memory(const std::string& name, const std::string& bytes, bool read_only) {
  unsigned char* at = memory_host::put_file(name.c_str(), static_cast<uint32_t>(bytes.size()), read_only);
  ASSERT_NE(at, nullptr);
  for (size_t i = 0; i < bytes.size(); ++i) at[i] = static_cast<unsigned char>(bytes[i]);
}

void put_directory_in_memory(const std::string& name) { ASSERT_TRUE(memory_host::put_directory(name.c_str())); }

Files files_in_memory() {
  Files files;
  for (unsigned i = 0; i < memory_host::entry_count(); ++i) {
    const memory_host::Entry& entry = memory_host::entry(i);
    const unsigned char* bytes = memory_host::bytes_of(i);
    files[entry.name] = entry.directory ? "<dir>" : std::string(bytes, bytes + entry.size);
  }
  return files;
}

}  // namespace

const HostUnderTest& host_under_test() {
  static const HostUnderTest kMemory{&memory_host::table, fresh_memory,   [] {}, put_in_memory, put_directory_in_memory,
                                     files_in_memory,     [] { return true; }, true};
  return kMemory;
}
}  // namespace host_contract
