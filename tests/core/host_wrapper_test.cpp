// The wrapper that tests put around a host's table
// (tests/support/host_wrapper.h), on the Linux host: the faults it makes
// change nothing on disk, its limits and its log say what the host was
// asked, and wrappers stack.

#include "host_wrapper.h"

#include <string>
#include <vector>

#include "host_linux.h"
#include "test_support.h"

namespace {

class HostWrapperTest : public TempDirTest {};

// One file call on the file "A.DAT", which holds "abc".
struct FailedCallCase {
  const char* name;
  HostCall kind;
  Code (*call)(const Host& table);
};

void PrintTo(const FailedCallCase& c, std::ostream* out) { *out << c.name; }

HostHandle opened = 0;

// Runs a call on A.DAT opened for update through the inner host.
Code on_open_file(Code (*call)(const Host& table, HostHandle handle), const Host& table) {
  if (linux_host.open_for_update("A.DAT", &opened) != kSuccess) return kFileNotSetUp;
  Code code = call(table, opened);
  linux_host.close(opened);
  return code;
}

// A write that failed must have moved nothing.
Code write_xy(const Host& table, HostHandle handle) {
  unsigned moved = 9;
  Code code = table.write(handle, reinterpret_cast<const unsigned char*>("xy"), 2, &moved);
  return moved == 0 ? code : kFileNotSetUp;
}

// A seek that failed leaves the offset at 0, where the write after it lands.
Code seek_then_write_z(const Host& table, HostHandle handle) {
  Code code = table.seek(handle, 2);
  unsigned moved = 0;
  linux_host.write(handle, reinterpret_cast<const unsigned char*>("z"), 1, &moved);
  return code;
}

const FailedCallCase kFailedCallCases[] = {
    {"open_for_reading", HostCall::open_for_reading, [](const Host& t) { return t.open_for_reading("A.DAT", &opened); }},
    {"open_for_update", HostCall::open_for_update, [](const Host& t) { return t.open_for_update("A.DAT", &opened); }},
    {"create", HostCall::create, [](const Host& t) { return t.create("A.DAT", &opened); }},
    {"write", HostCall::write, [](const Host& t) { return on_open_file(write_xy, t); }},
    {"seek", HostCall::seek, [](const Host& t) { return on_open_file(seek_then_write_z, t); }},
    {"rename", HostCall::rename, [](const Host& t) { return t.rename("A.DAT", "B.DAT"); }},
    {"remove", HostCall::remove, [](const Host& t) { return t.remove("A.DAT"); }},
};

class FailedCall : public HostWrapperTest, public ::testing::WithParamInterface<FailedCallCase> {};

// A failed call changes nothing on disk, gives no handle and moves no byte.
TEST_P(FailedCall, ChangesNothing) {
  const FailedCallCase& c = GetParam();
  make_files({{"A.DAT", "abc"}});
  HostWrapper wrapper(linux_host);
  wrapper.fail_call(c.kind, 1, kGeneralFailure);
  opened = -1;
  EXPECT_EQ(c.call(wrapper.table()), kGeneralFailure);
  if (c.kind == HostCall::open_for_reading || c.kind == HostCall::open_for_update || c.kind == HostCall::create) {
    EXPECT_EQ(opened, -1);
  }
  EXPECT_EQ(files_here(), (Files{{"A.DAT", c.kind == HostCall::seek ? "zbc" : "abc"}}));
  ASSERT_EQ(wrapper.calls().size(), 1u);
  EXPECT_TRUE(wrapper.calls()[0].failed_here);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedCall, ::testing::ValuesIn(kFailedCallCases), CaseName());

// A failed close closes all the same, as every host's close does.
TEST_F(HostWrapperTest, AFailedCloseClosesTheFile) {
  HostWrapper wrapper(linux_host);
  HostHandle handle = 0;
  ASSERT_EQ(wrapper.table().create("A.DAT", &handle), kSuccess);
  wrapper.fail_next_calls(HostCall::close, kDriveNotReady);
  EXPECT_EQ(wrapper.table().close(handle), kDriveNotReady);
  EXPECT_NE(linux_host.close(handle), kSuccess) << "the file was left open";
}

// The nth call counts among all calls or among its kind's; fail_next_calls
// fails every later call of the kind.
TEST_F(HostWrapperTest, CountsCallsAmongAllAndAmongTheirKind) {
  make_files({{"A.DAT", "abc"}});
  HostWrapper wrapper(linux_host);
  wrapper.fail_call(3, kAccessDenied);                 // the second open
  wrapper.fail_call(HostCall::close, 2, kGeneralFailure);
  const Host& table = wrapper.table();
  HostHandle handle = 0;
  EXPECT_EQ(table.open_for_reading("A.DAT", &handle), kSuccess);
  EXPECT_EQ(table.close(handle), kSuccess);
  EXPECT_EQ(table.open_for_reading("A.DAT", &handle), kAccessDenied);
  EXPECT_EQ(table.open_for_reading("A.DAT", &handle), kSuccess);
  EXPECT_EQ(table.close(handle), kGeneralFailure);
  wrapper.fail_next_calls(HostCall::open_for_reading, kTooManyOpenFiles);
  EXPECT_EQ(table.open_for_reading("A.DAT", &handle), kTooManyOpenFiles);
  EXPECT_EQ(table.open_for_reading("A.DAT", &handle), kTooManyOpenFiles);
  std::vector<Code> codes;
  for (const HostWrapper::Call& call : wrapper.calls()) codes.push_back(call.code);
  EXPECT_EQ(codes, (std::vector<Code>{kSuccess, kSuccess, kAccessDenied, kSuccess, kGeneralFailure,
                                      kTooManyOpenFiles, kTooManyOpenFiles}));
}

// A limited read moves at most its limit and leaves the rest of the buffer
// as the contract allows, with bytes that are not the file's; a limited write
// moves at most its limit.
TEST_F(HostWrapperTest, LimitsTheBytesAReadOrWriteMoves) {
  make_files({{"A.DAT", "abcdef"}});
  HostWrapper wrapper(linux_host);
  wrapper.read_limit = 2;
  wrapper.write_limit = 3;
  HostHandle handle = 0;
  ASSERT_EQ(wrapper.table().open_for_update("A.DAT", &handle), kSuccess);
  unsigned char buffer[4] = {'.', '.', '.', '.'};
  unsigned moved = 0;
  EXPECT_EQ(wrapper.table().read(handle, buffer, 4, &moved), kSuccess);
  EXPECT_EQ(moved, 2u);
  EXPECT_EQ(std::string(buffer, buffer + 4), std::string("ab") + std::string(2, char(HostWrapper::kUnreadByte)));
  EXPECT_EQ(wrapper.table().write(handle, reinterpret_cast<const unsigned char*>("WXYZ"), 4, &moved), kSuccess);
  EXPECT_EQ(moved, 3u);
  EXPECT_EQ(wrapper.table().close(handle), kSuccess);
  EXPECT_EQ(files_here(), (Files{{"A.DAT", "abWXYf"}}));
  EXPECT_EQ(wrapper.counts(HostCall::read), std::vector<unsigned>{4});
  EXPECT_EQ(wrapper.counts(HostCall::write), std::vector<unsigned>{4});
}

// A wrapper around a wrapper: the outer one sees each call first and logs
// what the inner one answered; the inner one logs its own faults; a call on
// a handle names the file it was opened under.
TEST_F(HostWrapperTest, WrappersStack) {
  make_files({{"A.DAT", "abc"}});
  HostWrapper inner(linux_host);
  HostWrapper outer(inner.table());
  inner.fail_call(HostCall::rename, 1, kAccessDenied);
  std::vector<std::string> order;
  inner.before_call = [&](const HostWrapper::Call& call) { order.push_back(std::string("inner ") + name_of(call.kind)); };
  outer.before_call = [&](const HostWrapper::Call& call) { order.push_back(std::string("outer ") + name_of(call.kind)); };
  outer.after_call = [&](const HostWrapper::Call& call) { order.push_back("outer done " + std::to_string(call.code)); };
  const Host& table = outer.table();
  HostHandle handle = 0;
  ASSERT_EQ(table.open_for_reading("A.DAT", &handle), kSuccess);
  EXPECT_EQ(table.close(handle), kSuccess);
  EXPECT_EQ(table.rename("A.DAT", "B.DAT"), kAccessDenied);
  EXPECT_EQ(order, (std::vector<std::string>{"outer open_for_reading", "inner open_for_reading", "outer done 0",
                                             "outer close", "inner close", "outer done 0", "outer rename",
                                             "inner rename", "outer done 5"}));
  ASSERT_EQ(outer.calls().size(), 3u);
  EXPECT_EQ(outer.calls()[1].name, "A.DAT");
  EXPECT_EQ(outer.calls()[1].handle, handle);
  EXPECT_FALSE(outer.calls()[2].failed_here);
  EXPECT_TRUE(inner.calls()[2].failed_here);
  EXPECT_EQ(outer.calls()[2].new_name, "B.DAT");
  EXPECT_EQ(files_here(), (Files{{"A.DAT", "abc"}}));
}

// A Ctrl-Break noted through the wrapper is what break_noted answers, on a
// host that has no keyboard of its own to ask.
TEST_F(HostWrapperTest, ACtrlBreakNotedIsSeenByTheProgram) {
  HostWrapper inner(linux_host);
  HostWrapper outer(inner.table());
  EXPECT_FALSE(outer.table().break_noted());
  inner.note_ctrl_break();
  EXPECT_TRUE(outer.table().break_noted());
}

}  // namespace
