// The host contract (common/host.h), one suite for every host's table: each
// host's test program builds it with the table and a directory of its own
// (host_contract.h). Cases that two files of one name in different cases
// would need are the Linux and memory hosts' own: Windows keeps one of them.

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "host_contract.h"

namespace host_contract {
namespace {

const Host& table() { return *host_under_test().table; }

// A table case shows as its name in the test's output.
template <typename Case>
  requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

enum class Open { reading, update, create };

Code open_by(Open how, const char* name, HostHandle* handle) {
  switch (how) {
    case Open::reading:
      return table().open_for_reading(name, handle);
    case Open::update:
      return table().open_for_update(name, handle);
    case Open::create:
      return table().create(name, handle);
  }
  return kFileNotSetUp;
}

// The rest of the file from its offset, read through the host in small asks.
std::string read_rest(HostHandle handle) {
  std::string bytes;
  unsigned char buffer[5];
  unsigned moved = 0;
  while (table().read(handle, buffer, sizeof buffer, &moved) == kSuccess && moved > 0) {
    bytes.append(reinterpret_cast<const char*>(buffer), moved);
  }
  return bytes;
}

Code write_text(HostHandle handle, const std::string& text, unsigned* moved) {
  return table().write(handle, reinterpret_cast<const unsigned char*>(text.data()),
                       static_cast<unsigned>(text.size()), moved);
}

class HostContract : public ::testing::Test {
 protected:
  void SetUp() override { host_under_test().fresh_directory(); }
  void TearDown() override { host_under_test().leave_directory(); }

  static void put(const Files& files) {
    for (const auto& [name, bytes] : files) {
      if (bytes == "<dir>") {
        host_under_test().put_directory(name);
      } else {
        host_under_test().put_file(name, bytes, false);
      }
    }
  }

  static Files files() { return host_under_test().files(); }
};

// --- opening: names in any case, directories refused ----------------------

struct OpenCase {
  const char* name;
  Files before;
  Open how;
  const char* file_name;
  Code code;
  std::string content;  // read through the opened file
  Files after;
};

const OpenCase kOpenCases[] = {
    {"reading_exact_name", {{"PALVORIN.INI", "x"}}, Open::reading, "PALVORIN.INI", kSuccess, "x", {{"PALVORIN.INI", "x"}}},
    {"reading_finds_lower_case", {{"palvorin.ini", "v"}}, Open::reading, "PALVORIN.INI", kSuccess, "v", {{"palvorin.ini", "v"}}},
    {"update_finds_mixed_case", {{"Pv_121.Dat", "v"}}, Open::update, "PV_121.DAT", kSuccess, "v", {{"Pv_121.Dat", "v"}}},
    {"reading_missing", {{"PV.DATA", "v"}}, Open::reading, "PV.DAT", kFileNotFound, "", {{"PV.DATA", "v"}}},
    {"update_missing", {}, Open::update, "PV.DAT", kFileNotFound, "", {}},
    {"create_new", {}, Open::create, "PV.DAT", kSuccess, "", {{"PV.DAT", ""}}},
    {"create_empties", {{"PV.DAT", "old"}}, Open::create, "PV.DAT", kSuccess, "", {{"PV.DAT", ""}}},
    {"directory_for_reading", {{"PV.DAT", "<dir>"}}, Open::reading, "PV.DAT", kAccessDenied, "", {{"PV.DAT", "<dir>"}}},
    {"directory_for_update", {{"PV.DAT", "<dir>"}}, Open::update, "PV.DAT", kAccessDenied, "", {{"PV.DAT", "<dir>"}}},
    {"directory_created", {{"PV.DAT", "<dir>"}}, Open::create, "PV.DAT", kAccessDenied, "", {{"PV.DAT", "<dir>"}}},
};

class Opening : public HostContract, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(Opening, FindsNamesInAnyCaseAndRefusesDirectories) {
  const OpenCase& c = GetParam();
  put(c.before);
  HostHandle handle = 0;
  ASSERT_EQ(open_by(c.how, c.file_name, &handle), c.code);
  if (c.code == kSuccess) {
    EXPECT_EQ(read_rest(handle), c.content);
    EXPECT_EQ(table().close(handle), kSuccess);
  }
  EXPECT_EQ(files(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Contract, Opening, ::testing::ValuesIn(kOpenCases), CaseName());

// --- read-only files: read and renamed, never changed ----------------------

struct ReadOnlyCase {
  const char* name;
  Open how;
  Code code;
};

const ReadOnlyCase kReadOnlyCases[] = {
    {"for_reading", Open::reading, kSuccess},
    {"for_update", Open::update, kAccessDenied},
    {"created", Open::create, kAccessDenied},
};

class ReadOnly : public HostContract, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnly, FileIsRefusedForAnyChange) {
  if (!host_under_test().refuses_read_only()) {
    GTEST_SKIP() << "this system lets a read-only file be written: Wine does when it runs as root";
  }
  host_under_test().put_file("PV.DAT", "keep", true);
  HostHandle handle = 0;
  EXPECT_EQ(open_by(GetParam().how, "PV.DAT", &handle), GetParam().code);
  if (GetParam().code == kSuccess) {
    EXPECT_EQ(read_rest(handle), "keep");
    EXPECT_EQ(table().close(handle), kSuccess);
  }
  EXPECT_EQ(files(), (Files{{"PV.DAT", "keep"}}));
}

INSTANTIATE_TEST_SUITE_P(Contract, ReadOnly, ::testing::ValuesIn(kReadOnlyCases), CaseName());

// --- rename: never replaces ------------------------------------------------

struct RenameCase {
  const char* name;
  Files before;
  const char* old_name;
  const char* new_name;
  Code code;
  Files after;
};

const RenameCase kRenameCases[] = {
    {"free_new_name", {{"OLD", "a"}}, "OLD", "NEW", kSuccess, {{"NEW", "a"}}},
    {"existing_new_name_refused", {{"OLD", "a"}, {"NEW", "b"}}, "OLD", "NEW", kAccessDenied, {{"OLD", "a"}, {"NEW", "b"}}},
    {"new_name_in_other_case_refused", {{"OLD", "a"}, {"new", "b"}}, "OLD", "NEW", kAccessDenied, {{"OLD", "a"}, {"new", "b"}}},
    {"missing_old_name", {{"OTHER", "c"}}, "OLD", "NEW", kFileNotFound, {{"OTHER", "c"}}},
    {"old_name_in_other_case", {{"old", "a"}}, "OLD", "NEW", kSuccess, {{"NEW", "a"}}},
    {"onto_a_directory_refused", {{"OLD", "a"}, {"NEW", "<dir>"}}, "OLD", "NEW", kAccessDenied, {{"OLD", "a"}, {"NEW", "<dir>"}}},
};

class Renaming : public HostContract, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(Renaming, NeverReplacesAFile) {
  const RenameCase& c = GetParam();
  put(c.before);
  EXPECT_EQ(table().rename(c.old_name, c.new_name), c.code);
  EXPECT_EQ(files(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Contract, Renaming, ::testing::ValuesIn(kRenameCases), CaseName());

TEST_F(HostContract, AReadOnlyFileIsRenamedAndStaysReadOnly) {
  host_under_test().put_file("PALVORIN.DAT", "kept", true);
  ASSERT_EQ(table().rename("palvorin.dat", "PV_121.DAT"), kSuccess);
  EXPECT_EQ(files(), (Files{{"PV_121.DAT", "kept"}}));
  if (host_under_test().refuses_read_only()) {
    HostHandle handle = 0;
    EXPECT_EQ(table().open_for_update("PV_121.DAT", &handle), kAccessDenied);
  }
}

// --- reading, writing, seeking ---------------------------------------------

TEST_F(HostContract, ReadsToTheEndThenMovesNothing) {
  put({{"A.TXT", "0123456789ABC"}});
  HostHandle handle = 0;
  ASSERT_EQ(table().open_for_reading("A.TXT", &handle), kSuccess);
  EXPECT_EQ(read_rest(handle), "0123456789ABC");
  unsigned char buffer[4];
  unsigned moved = 99;
  EXPECT_EQ(table().read(handle, buffer, sizeof buffer, &moved), kSuccess);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(table().close(handle), kSuccess);
}

TEST_F(HostContract, AWriteMovesEveryByteAndIsInTheFileAtOnce) {
  HostHandle handle = 0;
  ASSERT_EQ(table().create("OUT.DAT", &handle), kSuccess);
  std::string bytes(300, 'w');
  unsigned moved = 0;
  EXPECT_EQ(write_text(handle, bytes, &moved), kSuccess);
  EXPECT_EQ(moved, 300u);
  // Nothing kept back by the host: the bytes are in the file before the close.
  EXPECT_EQ(files(), (Files{{"OUT.DAT", bytes}}));
  EXPECT_EQ(table().close(handle), kSuccess);
}

TEST_F(HostContract, SeeksFromTheStartAndAWritePastTheEndFillsWithZeros) {
  put({{"B.DAT", "abc"}});
  HostHandle handle = 0;
  ASSERT_EQ(table().open_for_update("B.DAT", &handle), kSuccess);
  ASSERT_EQ(table().seek(handle, 1), kSuccess);
  EXPECT_EQ(read_rest(handle), "bc");
  ASSERT_EQ(table().seek(handle, 5), kSuccess);
  unsigned moved = 0;
  EXPECT_EQ(write_text(handle, "Z", &moved), kSuccess);
  EXPECT_EQ(moved, 1u);
  ASSERT_EQ(table().seek(handle, 0), kSuccess);
  EXPECT_EQ(write_text(handle, "A", &moved), kSuccess);
  EXPECT_EQ(table().close(handle), kSuccess);
  EXPECT_EQ(files(), (Files{{"B.DAT", std::string("Abc\0\0Z", 6)}}));
}

TEST_F(HostContract, AFileOpenForReadingTakesNoWrite) {
  put({{"C.DAT", "c"}});
  HostHandle handle = 0;
  ASSERT_EQ(table().open_for_reading("C.DAT", &handle), kSuccess);
  unsigned moved = 99;
  EXPECT_NE(write_text(handle, "x", &moved), kSuccess);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(table().close(handle), kSuccess);
  EXPECT_EQ(files(), (Files{{"C.DAT", "c"}}));
}

}  // namespace
}  // namespace host_contract
