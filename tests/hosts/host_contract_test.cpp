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

// The requests that name a file: the three opens, and remove, which gives
// no handle.
enum class Request { reading, update, create, remove };

Code request_by(Request how, const char* name, HostHandle* handle) {
  switch (how) {
    case Request::reading:
      return table().open_for_reading(name, handle);
    case Request::update:
      return table().open_for_update(name, handle);
    case Request::create:
      return table().create(name, handle);
    case Request::remove:
      return table().remove(name);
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
  Request how;
  const char* file_name;
  Code code;
  std::string content;  // read through the opened file
  Files after;
};

const OpenCase kOpenCases[] = {
    {"reading_exact_name", {{"PALVORIN.INI", "x"}}, Request::reading, "PALVORIN.INI", kSuccess, "x", {{"PALVORIN.INI", "x"}}},
    {"reading_finds_lower_case", {{"palvorin.ini", "v"}}, Request::reading, "PALVORIN.INI", kSuccess, "v", {{"palvorin.ini", "v"}}},
    {"update_finds_mixed_case", {{"Pv_121.Dat", "v"}}, Request::update, "PV_121.DAT", kSuccess, "v", {{"Pv_121.Dat", "v"}}},
    {"reading_missing", {{"PV.DATA", "v"}}, Request::reading, "PV.DAT", kFileNotFound, "", {{"PV.DATA", "v"}}},
    {"update_missing", {}, Request::update, "PV.DAT", kFileNotFound, "", {}},
    {"create_new", {}, Request::create, "PV.DAT", kSuccess, "", {{"PV.DAT", ""}}},
    {"create_empties", {{"PV.DAT", "old"}}, Request::create, "PV.DAT", kSuccess, "", {{"PV.DAT", ""}}},
    {"directory_for_reading", {{"PV.DAT", "<dir>"}}, Request::reading, "PV.DAT", kAccessDenied, "", {{"PV.DAT", "<dir>"}}},
    {"directory_for_update", {{"PV.DAT", "<dir>"}}, Request::update, "PV.DAT", kAccessDenied, "", {{"PV.DAT", "<dir>"}}},
    {"directory_created", {{"PV.DAT", "<dir>"}}, Request::create, "PV.DAT", kAccessDenied, "", {{"PV.DAT", "<dir>"}}},
};

class Opening : public HostContract, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(Opening, FindsNamesInAnyCaseAndRefusesDirectories) {
  const OpenCase& c = GetParam();
  put(c.before);
  HostHandle handle = 0;
  ASSERT_EQ(request_by(c.how, c.file_name, &handle), c.code);
  if (c.code == kSuccess) {
    EXPECT_EQ(read_rest(handle), c.content);
    EXPECT_EQ(table().close(handle), kSuccess);
  }
  EXPECT_EQ(files(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Contract, Opening, ::testing::ValuesIn(kOpenCases), CaseName());

// --- read-only files: read and renamed, never changed or removed -----------

struct ReadOnlyCase {
  const char* name;
  Request how;
  Code code;
};

const ReadOnlyCase kReadOnlyCases[] = {
    {"for_reading", Request::reading, kSuccess},
    {"for_update", Request::update, kAccessDenied},
    {"created", Request::create, kAccessDenied},
    {"removed", Request::remove, kAccessDenied},
};

class ReadOnly : public HostContract, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnly, FileIsRefusedForAnyChange) {
  if (!host_under_test().refuses_read_only()) {
    GTEST_SKIP() << "this system lets a read-only file be written: Wine does when it runs as root";
  }
  host_under_test().put_file("PV.DAT", "keep", true);
  HostHandle handle = 0;
  EXPECT_EQ(request_by(GetParam().how, "PV.DAT", &handle), GetParam().code);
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

// --- remove: the file of exactly that name, never a directory --------------

struct RemoveCase {
  const char* name;
  Files before;
  const char* file_name;
  Code code;
  Files after;
  bool names_differ_in_case;  // the case needs a system where they do
};

const RemoveCase kRemoveCases[] = {
    {"only_that_file", {{"PV_121.IN", "a"}, {"PV_121.INI", "bc"}, {"PV_121.INIT", "d"}}, "PV_121.INI", kSuccess, {{"PV_121.IN", "a"}, {"PV_121.INIT", "d"}}, false},
    {"missing", {{"PV.DATA", "v"}}, "PV.DAT", kFileNotFound, {{"PV.DATA", "v"}}, false},
    {"directory_refused", {{"PV.DAT", "<dir>"}}, "PV.DAT", kAccessDenied, {{"PV.DAT", "<dir>"}}, false},
    {"name_in_other_case_missing", {{"pv_121.ini", "a"}}, "PV_121.INI", kFileNotFound, {{"pv_121.ini", "a"}}, true},
};

class Removing : public HostContract, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(Removing, RemovesExactlyTheFileNamed) {
  const RemoveCase& c = GetParam();
  if (c.names_differ_in_case && !host_under_test().names_differ_in_case) {
    GTEST_SKIP() << "on this system names that differ only in case are one name";
  }
  put(c.before);
  EXPECT_EQ(table().remove(c.file_name), c.code);
  EXPECT_EQ(files(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Contract, Removing, ::testing::ValuesIn(kRemoveCases), CaseName());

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

// upgradeold reads back the phone book it creates.
TEST_F(HostContract, ACreatedFileIsOpenForReadingToo) {
  HostHandle handle = 0;
  ASSERT_EQ(table().create("OUT.DAT", &handle), kSuccess);
  unsigned moved = 0;
  EXPECT_EQ(write_text(handle, "abc", &moved), kSuccess);
  ASSERT_EQ(table().seek(handle, 1), kSuccess);
  EXPECT_EQ(read_rest(handle), "bc");
  EXPECT_EQ(table().close(handle), kSuccess);
}

// The host copies what it keeps of a name: the caller's buffer may change
// once the call returns.
TEST_F(HostContract, ANameIsReadDuringTheCallOnly) {
  char name[] = "NEW.DAT";
  HostHandle handle = 0;
  ASSERT_EQ(table().create(name, &handle), kSuccess);
  name[0] = 'X';
  unsigned moved = 0;
  EXPECT_EQ(write_text(handle, "n", &moved), kSuccess);
  EXPECT_EQ(table().close(handle), kSuccess);
  char new_name[] = "OUT.DAT";
  ASSERT_EQ(table().rename("NEW.DAT", new_name), kSuccess);
  new_name[0] = 'X';
  EXPECT_EQ(files(), (Files{{"OUT.DAT", "n"}}));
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
