// The Windows host, built with MinGW-w64 and run under Wine: the error
// mapping, each host call failing with a chosen Win32 error, real files
// (renaming without replacing, names in any case, refused files), partial
// writes, the missing output and console, the console control handler called
// directly (Wine cannot raise Ctrl-Break), and how the process ends, in a
// process of its own.

#include "host_windows.h"

#include <gtest/gtest.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "case_name.h"
#include "check.h"
#include "documented_codes.h"
#include "host_contract.h"

namespace {

namespace fs = std::filesystem;

// The calls as they were before a test swapped some of them.
WindowsSystemCalls real_calls;

std::string read_file(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

// A table case shows as its name in the test's output.
template <typename Case>
  requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// Every entry of the current directory by name, with its bytes.
using Files = std::map<std::string, std::string>;

Files files_here() {
  Files files;
  for (const auto& entry : fs::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    files[name] = entry.is_directory() ? "<dir>" : read_file(name);
  }
  return files;
}

void make_files(const Files& files) {
  for (const auto& [name, bytes] : files) {
    if (bytes == "<dir>") {
      fs::create_directory(name);
    } else {
      write_file(name, bytes);
    }
  }
}

// Each test in a fresh directory of its own, with the real calls.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("host-windows-") + test->test_suite_name() + "-" + test->name();
    for (char& c : name) {
      if (!isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
    }
    directory_ = fs::temp_directory_path() / (name + "-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(directory_);
    ASSERT_TRUE(fs::create_directory(directory_));
    fs::current_path(directory_);
    real_calls = windows_system_calls;
  }
  void TearDown() override {
    windows_system_calls = real_calls;
    fs::current_path(previous_);
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(directory_, ignored)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(directory_, ignored);
  }

 private:
  fs::path previous_;
  fs::path directory_;
};

// --- the error mapping -----------------------------------------------------

struct ErrorCase {
  const char* name;
  DWORD error;
  WindowsRequest request;
  Code code;
};

constexpr auto kName = WindowsRequest::name;
constexpr auto kRead = WindowsRequest::read;
constexpr auto kWrite = WindowsRequest::write;

const ErrorCase kErrorCases[] = {
    {"file_not_found", ERROR_FILE_NOT_FOUND, kName, kFileNotFound},
    {"path_not_found", ERROR_PATH_NOT_FOUND, kName, kPathNotFound},
    {"too_many_open_files", ERROR_TOO_MANY_OPEN_FILES, kName, kTooManyOpenFiles},
    {"access_denied", ERROR_ACCESS_DENIED, kWrite, kAccessDenied},
    {"invalid_handle_passed_through", ERROR_INVALID_HANDLE, kRead, 6},
    {"not_same_device", ERROR_NOT_SAME_DEVICE, kName, kNotSameDevice},
    {"sharing_violation_passed_through", ERROR_SHARING_VIOLATION, kName, 32},
    {"last_dos_number_passed_through", 88, kRead, 88},
    {"file_exists", ERROR_FILE_EXISTS, kName, kAccessDenied},
    {"already_exists", ERROR_ALREADY_EXISTS, kName, kAccessDenied},
    {"write_protected", ERROR_WRITE_PROTECT, kWrite, kWriteProtected},
    {"drive_not_ready", ERROR_NOT_READY, kRead, kDriveNotReady},
    {"crc_error", ERROR_CRC, kRead, 154},
    {"seek_error", ERROR_SEEK, kRead, 156},
    {"general_failure", ERROR_GEN_FAILURE, kWrite, kGeneralFailure},
    {"handle_disk_full_on_write", ERROR_HANDLE_DISK_FULL, kWrite, kDiskWriteShort},
    {"handle_disk_full_on_name", ERROR_HANDLE_DISK_FULL, kName, kAccessDenied},
    {"disk_full_on_write", ERROR_DISK_FULL, kWrite, kDiskWriteShort},
    {"disk_full_on_name", ERROR_DISK_FULL, kName, kAccessDenied},
    {"disk_full_on_read", ERROR_DISK_FULL, kRead, kAccessDenied},
    {"quota_on_write", 1295, kWrite, kDiskWriteShort},
    {"file_too_large_on_write", ERROR_FILE_TOO_LARGE, kWrite, kDiskWriteShort},
    {"invalid_name", ERROR_INVALID_NAME, kName, kPathNotFound},
    {"directory_name_invalid", ERROR_DIRECTORY, kName, kPathNotFound},
    {"name_too_long", ERROR_FILENAME_EXCED_RANGE, kName, kPathNotFound},
    {"no_media", ERROR_NO_MEDIA_IN_DRIVE, kRead, kDriveNotReady},
    {"io_device", ERROR_IO_DEVICE, kWrite, kGeneralFailure},
    {"first_windows_number_refused", 89, kRead, kAccessDenied},
    {"unknown_refused", 12345, kName, kAccessDenied},
    {"no_reason_refused", ERROR_SUCCESS, kWrite, kAccessDenied},
};

class ErrorCode : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorCode, MapsToTheDosCode) {
  EXPECT_EQ(code_for_windows_error(GetParam().error, GetParam().request), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Cases, ErrorCode, ::testing::ValuesIn(kErrorCases), CaseName());

// Every code the mapping can give has a row in the table of codes that users
// read (docs/codes.txt), for every Windows error number up to 16,000 (the
// system's own list ends below it) and the few above it that it names.
TEST(DocumentedCodes, HoldEveryCodeOfTheWindowsMapping) {
  for (WindowsRequest request : {WindowsRequest::name, WindowsRequest::read, WindowsRequest::write}) {
    for (DWORD error = 0; error < 16000; ++error) {
      Code code = code_for_windows_error(error, request);
      EXPECT_TRUE(documented(code, "windows")) << "error " << error << " gives code " << int{code};
    }
  }
}

// --- each call failing -----------------------------------------------------

DWORD failing_error = 0;

template <typename Result>
Result fail(Result result) {
  SetLastError(failing_error);
  return result;
}

enum class Operation { open_for_reading, open_for_update, create, read, write, seek, close, rename, remove };

// The operation on A.DAT (opened for update when it needs a handle).
Code operate(Operation operation) {
  if (operation == Operation::open_for_reading || operation == Operation::open_for_update ||
      operation == Operation::create) {
    HostHandle handle = 0;
    auto open = operation == Operation::open_for_reading ? windows_host.open_for_reading
                : operation == Operation::open_for_update ? windows_host.open_for_update
                                                          : windows_host.create;
    Code code = open("A.DAT", &handle);
    if (code == kSuccess) windows_host.close(handle);
    return code;
  }
  if (operation == Operation::rename) return windows_host.rename("A.DAT", "B.DAT");
  if (operation == Operation::remove) return windows_host.remove("A.DAT");
  HostHandle handle = 0;
  if (windows_host.open_for_update("A.DAT", &handle) != kSuccess) return kFileNotSetUp;
  unsigned char bytes[4] = {'w', 'x', 'y', 'z'};
  unsigned moved = 0;
  Code code = operation == Operation::read    ? windows_host.read(handle, bytes, sizeof bytes, &moved)
              : operation == Operation::write ? windows_host.write(handle, bytes, sizeof bytes, &moved)
              : operation == Operation::seek  ? windows_host.seek(handle, 600)
                                              : windows_host.close(handle);
  if (operation != Operation::close) windows_host.close(handle);
  return code;
}

// Makes the call that the operation needs fail with `failing_error`.
void swap_failing_call(Operation operation) {
  switch (operation) {
    case Operation::open_for_reading:
    case Operation::open_for_update:
    case Operation::create:
      windows_system_calls.create_file = [](LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
        return fail(INVALID_HANDLE_VALUE);
      };
      break;
    case Operation::read:
      windows_system_calls.read_file = [](HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) { return fail(FALSE); };
      break;
    case Operation::write:
      windows_system_calls.write_file = [](HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) { return fail(FALSE); };
      break;
    case Operation::seek:
      windows_system_calls.set_file_pointer = [](HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD) { return fail(FALSE); };
      break;
    case Operation::close:  // the handle is closed all the same, as Windows does
      windows_system_calls.close_handle = [](HANDLE handle) {
        real_calls.close_handle(handle);
        return fail(FALSE);
      };
      break;
    case Operation::rename:
      windows_system_calls.move_file = [](LPCSTR, LPCSTR, DWORD) { return fail(FALSE); };
      break;
    case Operation::remove:
      windows_system_calls.delete_file = [](LPCSTR) { return fail(FALSE); };
      break;
  }
}

struct FailingCallCase {
  const char* name;
  Operation operation;
  DWORD error;
  Code code;
};

const FailingCallCase kFailingCallCases[] = {
    {"open_for_reading_missing", Operation::open_for_reading, ERROR_FILE_NOT_FOUND, kFileNotFound},
    {"open_for_update_too_many", Operation::open_for_update, ERROR_TOO_MANY_OPEN_FILES, kTooManyOpenFiles},
    {"create_exists", Operation::create, ERROR_FILE_EXISTS, kAccessDenied},
    {"create_write_protected", Operation::create, ERROR_WRITE_PROTECT, kWriteProtected},
    {"create_disk_full", Operation::create, ERROR_DISK_FULL, kAccessDenied},
    {"read_crc_error", Operation::read, ERROR_CRC, 154},
    {"read_not_ready", Operation::read, ERROR_NOT_READY, kDriveNotReady},
    {"write_disk_full", Operation::write, ERROR_DISK_FULL, kDiskWriteShort},
    {"write_handle_disk_full", Operation::write, ERROR_HANDLE_DISK_FULL, kDiskWriteShort},
    {"write_general_failure", Operation::write, ERROR_GEN_FAILURE, kGeneralFailure},
    {"seek_error", Operation::seek, ERROR_SEEK, 156},
    {"close_disk_full", Operation::close, ERROR_DISK_FULL, kDiskWriteShort},
    {"rename_target_exists", Operation::rename, ERROR_ALREADY_EXISTS, kAccessDenied},
    {"rename_other_drive", Operation::rename, ERROR_NOT_SAME_DEVICE, kNotSameDevice},
    {"rename_without_reason", Operation::rename, ERROR_SUCCESS, kAccessDenied},
    {"remove_missing", Operation::remove, ERROR_FILE_NOT_FOUND, kFileNotFound},
    {"remove_read_only_or_directory", Operation::remove, ERROR_ACCESS_DENIED, kAccessDenied},
    {"remove_in_use", Operation::remove, ERROR_SHARING_VIOLATION, 32},
    {"remove_write_protected", Operation::remove, ERROR_WRITE_PROTECT, kWriteProtected},
    {"remove_bad_name", Operation::remove, ERROR_INVALID_NAME, kPathNotFound},
};

class FailingCall : public HostTest, public ::testing::WithParamInterface<FailingCallCase> {};

TEST_P(FailingCall, GivesTheMappedCode) {
  const FailingCallCase& c = GetParam();
  make_files({{"A.DAT", "abcdef"}});
  failing_error = c.error;
  swap_failing_call(c.operation);
  EXPECT_EQ(operate(c.operation), c.code);
}

TEST_P(FailingCall, RealCallSucceeds) {
  make_files({{"A.DAT", "abcdef"}});
  EXPECT_EQ(operate(GetParam().operation), kSuccess);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingCall, ::testing::ValuesIn(kFailingCallCases), CaseName());

// --- real files --------------------------------------------------------------

// Opening, renaming, removing and read-only files: the contract's cases
// (host_contract_test.cpp), which this program runs on the Windows host.

// A file that another program holds open without letting others delete it
// (as the dialer holds its files) is not removed: 32, passed on.
TEST_F(HostTest, RemoveOfAFileInUseGives32AndKeepsIt) {
  make_files({{"PALVORIN.INI", "held"}});
  HANDLE held = CreateFileA("PALVORIN.INI", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(windows_host.remove("PALVORIN.INI"), 32);
  CloseHandle(held);
  EXPECT_EQ(files_here(), (Files{{"PALVORIN.INI", "held"}}));
}

// --- partial writes --------------------------------------------------------

DWORD write_limit = 0;  // bytes a write call takes at most

struct PartialWriteCase {
  const char* name;
  DWORD limit;
  unsigned moved;
  std::string on_disk;
};

// Distinct bytes, so that a write resumed at the wrong place shows.
const std::string kBytes = [] {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>('!' + i % 90);
  return bytes;
}();

const PartialWriteCase kPartialWriteCases[] = {
    {"continued", 7, 300, kBytes},
    {"one_byte_at_a_time", 1, 300, kBytes},
    {"nothing_written_is_short", 0, 0, ""},
};

class PartialWrite : public HostTest, public ::testing::WithParamInterface<PartialWriteCase> {};

// A write that moves nothing ends the loop: the short count is the full disk.
TEST_P(PartialWrite, WritesEverythingOrReportsTheShortCount) {
  write_limit = GetParam().limit;
  windows_system_calls.write_file = [](HANDLE file, LPCVOID buffer, DWORD count, LPDWORD moved, LPOVERLAPPED overlapped) {
    return real_calls.write_file(file, buffer, count < write_limit ? count : write_limit, moved, overlapped);
  };
  HostHandle handle = 0;
  ASSERT_EQ(windows_host.create("OUT.DAT", &handle), kSuccess);
  unsigned moved = 12345;
  EXPECT_EQ(windows_host.write(handle, reinterpret_cast<const unsigned char*>(kBytes.data()), 300, &moved), kSuccess);
  EXPECT_EQ(moved, GetParam().moved);
  EXPECT_EQ(windows_host.close(handle), kSuccess);
  EXPECT_EQ(read_file("OUT.DAT"), GetParam().on_disk);
}

INSTANTIATE_TEST_SUITE_P(Cases, PartialWrite, ::testing::ValuesIn(kPartialWriteCases), CaseName());

// --- the console and standard output ---------------------------------------

// Stands for the console: "CONIN$" and "CONOUT$" open files of the current
// directory, and flushing the input writes a mark into its file.
void swap_console_for_files() {
  windows_system_calls.create_file = [](LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                        DWORD disposition, DWORD flags, HANDLE template_file) {
    if (strcmp(name, "CONIN$") == 0 || strcmp(name, "CONOUT$") == 0) {
      const char* file = strcmp(name, "CONIN$") == 0 ? "keyboard.txt" : "screen.txt";
      return real_calls.create_file(file, access, share, security, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    return real_calls.create_file(name, access, share, security, disposition, flags, template_file);
  };
  windows_system_calls.flush_console_input = [](HANDLE input) {
    DWORD written = 0;
    return real_calls.write_file(input, "flushed", 7, &written, nullptr);
  };
}

class Console : public HostTest {};

TEST_F(Console, BreakEndFlushesTheKeyboardAndShowsCtrlCOnTheScreen) {
  swap_console_for_files();
  windows_host.show_break_end();
  EXPECT_EQ(files_here(), (Files{{"keyboard.txt", "flushed"}, {"screen.txt", "^C\r\n"}}));
}

TEST_F(Console, BreakEndWithoutAConsoleShowsNothing) {
  windows_system_calls.create_file = [](LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
  };
  windows_system_calls.flush_console_input = [](HANDLE) -> BOOL {
    ADD_FAILURE() << "flushed without a console";
    return FALSE;
  };
  windows_host.show_break_end();
  EXPECT_EQ(files_here(), Files{});
}

HANDLE standard_output = INVALID_HANDLE_VALUE;

TEST_F(Console, OutputGoesToTheStandardOutputHandle) {
  standard_output = CreateFileA("stdout.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  windows_system_calls.get_std_handle = [](DWORD which) {
    return which == STD_OUTPUT_HANDLE ? standard_output : INVALID_HANDLE_VALUE;
  };
  windows_host.write_output("Runtime error\r\n", 15);
  CloseHandle(standard_output);
  EXPECT_EQ(read_file("stdout.txt"), "Runtime error\r\n");
}

TEST_F(Console, OutputWithoutAHandleIsDropped) {
  for (HANDLE missing : {INVALID_HANDLE_VALUE, HANDLE{nullptr}}) {
    standard_output = missing;
    windows_system_calls.get_std_handle = [](DWORD) { return standard_output; };
    windows_system_calls.write_file = [](HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) -> BOOL {
      ADD_FAILURE() << "wrote without a handle";
      return FALSE;
    };
    windows_host.write_output("x", 1);
  }
}

// --- start and the console control handler ----------------------------------

struct StartCalls {
  UINT error_mode = 0;
  PHANDLER_ROUTINE handler = nullptr;
  std::vector<UINT> exits;
} start_calls;

TEST_F(Console, StartFailsDeviceErrorsAtOnceAndInstallsTheHandler) {
  start_calls = {};
  windows_system_calls.set_error_mode = [](UINT mode) { return start_calls.error_mode = mode, UINT{0}; };
  windows_system_calls.set_console_ctrl_handler = [](PHANDLER_ROUTINE handler, BOOL add) {
    EXPECT_TRUE(add);
    start_calls.handler = handler;
    return TRUE;
  };
  windows_host.start();
  EXPECT_EQ(start_calls.error_mode & SEM_FAILCRITICALERRORS, UINT{SEM_FAILCRITICALERRORS});
  EXPECT_EQ(start_calls.handler, &on_console_control);
}

// Wine turns SIGINT into CTRL_C_EVENT (tested on the running programs) but
// cannot raise CTRL_BREAK_EVENT: the handler is called here directly.
TEST_F(Console, CtrlCEndsAtOnceWith255) {
  start_calls = {};
  windows_system_calls.exit_process = [](UINT status) { start_calls.exits.push_back(status); };
  EXPECT_TRUE(on_console_control(CTRL_C_EVENT));
  EXPECT_EQ(start_calls.exits, std::vector<UINT>{255});
}

TEST_F(Console, OtherEventsAreLeftToWindows) {
  windows_system_calls.exit_process = [](UINT) { ADD_FAILURE() << "ended the process"; };
  for (DWORD event : {DWORD{CTRL_CLOSE_EVENT}, DWORD{CTRL_LOGOFF_EVENT}, DWORD{CTRL_SHUTDOWN_EVENT}}) {
    EXPECT_FALSE(on_console_control(event)) << event;
  }
  EXPECT_FALSE(windows_host.break_noted());
}

TEST_F(Console, CtrlBreakIsOnlyNoted) {
  windows_system_calls.exit_process = [](UINT) { ADD_FAILURE() << "ended the process"; };
  EXPECT_TRUE(on_console_control(CTRL_BREAK_EVENT));
  EXPECT_TRUE(windows_host.break_noted());
}

// --- a console window of its own --------------------------------------------

// The console as the swapped calls show it: standard output is screen.txt,
// standard input a handle of its own; the keyboard gives a mouse event, a key
// going up and a key going down, in that order.
struct OwnWindowCase {
  const char* name;
  bool output_is_console;
  bool input_is_console;
  DWORD processes;  // what GetConsoleProcessList reports
  bool keyboard_fails;
  UINT status;
  const char* screen;  // what the window shows; nullptr: it does not wait
};

const HANDLE kKeyboard = reinterpret_cast<HANDLE>(0x1234);

struct OwnWindowCalls {
  HANDLE screen = INVALID_HANDLE_VALUE;
  bool output_is_console = false, input_is_console = false, keyboard_fails = false;
  DWORD processes = 0;
  unsigned reads = 0;
  bool flushed = false;
  bool ctrl_c_while_waiting = false;
  std::vector<UINT> exits;
} own;

void swap_console_for_own_window(const OwnWindowCase& c) {
  own = {};
  own.screen = CreateFileA("screen.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  own.output_is_console = c.output_is_console;
  own.input_is_console = c.input_is_console;
  own.processes = c.processes;
  own.keyboard_fails = c.keyboard_fails;
  windows_system_calls.get_std_handle = [](DWORD which) { return which == STD_OUTPUT_HANDLE ? own.screen : kKeyboard; };
  windows_system_calls.get_console_mode = [](HANDLE console, LPDWORD mode) -> BOOL {
    *mode = 0;
    return console == own.screen ? own.output_is_console : own.input_is_console;
  };
  windows_system_calls.get_console_process_list = [](LPDWORD processes, DWORD count) -> DWORD {
    for (DWORD i = 0; i < count && i < own.processes; ++i) processes[i] = 100 + i;
    return own.processes;
  };
  windows_system_calls.flush_console_input = [](HANDLE input) -> BOOL {
    EXPECT_EQ(input, kKeyboard);
    return own.flushed = true;
  };
  windows_system_calls.read_console_input = [](HANDLE input, PINPUT_RECORD record, DWORD count, LPDWORD read) -> BOOL {
    EXPECT_EQ(input, kKeyboard);
    EXPECT_EQ(count, 1u);
    if (own.ctrl_c_while_waiting) on_console_control(CTRL_C_EVENT);
    if (own.keyboard_fails || own.reads >= 3) return FALSE;
    *record = INPUT_RECORD{};
    record->EventType = own.reads == 0 ? WORD{MOUSE_EVENT} : WORD{KEY_EVENT};
    record->Event.KeyEvent.bKeyDown = own.reads == 2;
    ++own.reads;
    *read = 1;
    return TRUE;
  };
  windows_system_calls.exit_process = [](UINT status) { own.exits.push_back(status); };
}

const OwnWindowCase kOwnWindowCases[] = {
    {"normal_end", true, true, 1, false, 0, "\r\nThe program ended without error.\r\nPress any key to close this window."},
    {"error_stop", true, true, 1, false, 5, "\r\nThe program stopped with code 005.\r\nPress any key to close this window."},
    {"code_of_its_own", true, true, 1, false, 110,
     "\r\nThe program stopped with code 110.\r\nPress any key to close this window."},
    {"interrupted", true, true, 1, false, 255, "\r\nThe program was interrupted.\r\nPress any key to close this window."},
    {"keyboard_fails", true, true, 1, true, 0, "\r\nThe program ended without error.\r\nPress any key to close this window."},
    {"console_shared_with_cmd", true, true, 2, false, 0, nullptr},
    {"console_shared_by_many", true, true, 5, false, 2, nullptr},
    {"no_console", false, false, 0, false, 0, nullptr},
    {"output_redirected", false, true, 1, false, 0, nullptr},
    {"input_redirected", true, false, 1, false, 0, nullptr},
};

class OwnWindow : public HostTest, public ::testing::WithParamInterface<OwnWindowCase> {};

TEST_P(OwnWindow, SaysHowItEndedAndWaitsForAKeyOnlyInAWindowOfItsOwn) {
  const OwnWindowCase& c = GetParam();
  swap_console_for_own_window(c);
  windows_host.exit(static_cast<int>(c.status));
  CloseHandle(own.screen);
  EXPECT_EQ(own.exits, std::vector<UINT>{c.status});
  EXPECT_EQ(read_file("screen.txt"), c.screen == nullptr ? "" : c.screen);
  bool waits = c.screen != nullptr;
  EXPECT_EQ(own.flushed, waits);
  // Up to the key going down, or the first failed read.
  EXPECT_EQ(own.reads, !waits || c.keyboard_fails ? 0u : 3u);
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnWindow, ::testing::ValuesIn(kOwnWindowCases), CaseName());

class OwnWindowCtrlC : public HostTest {};

TEST_F(OwnWindowCtrlC, CtrlCWaitsTooAndCtrlCWhileWaitingClosesWithTheStatus) {
  swap_console_for_own_window(kOwnWindowCases[0]);
  own.ctrl_c_while_waiting = true;
  own.keyboard_fails = true;
  EXPECT_TRUE(on_console_control(CTRL_C_EVENT));
  CloseHandle(own.screen);
  // Ctrl-C: said and waited; the second Ctrl-C, while waiting, closed with 255.
  EXPECT_EQ(own.exits, (std::vector<UINT>{255, 255}));
  EXPECT_EQ(read_file("screen.txt"), "\r\nThe program was interrupted.\r\nPress any key to close this window.");
}

// --- the end of the process ------------------------------------------------

// A child process (this program with --process-end NAME) ends as the case
// says; its standard output and console are files of its directory.
struct ProcessEndCase {
  const char* name;
  DWORD event;  // given to the handler after start; 0: none
  Code code;    // kSuccess: the normal end
  Files after;  // standard output, and the console's files
  DWORD status;
};

constexpr DWORD kNoEvent = 0xFFFF;

const ProcessEndCase kProcessEndCases[] = {
    {"error_stop", kNoEvent, kFileNotFound, {{"stdout.txt", "Runtime error 002 at 0121:002A.\r\n"}}, 2},
    {"normal_end", kNoEvent, kSuccess, {{"stdout.txt", ""}}, 0},
    {"error_stop_after_ctrl_break", CTRL_BREAK_EVENT, kFileNotFound,
     {{"stdout.txt", ""}, {"keyboard.txt", "flushed"}, {"screen.txt", "^C\r\n"}}, 255},
    {"normal_end_after_ctrl_break", CTRL_BREAK_EVENT, kSuccess,
     {{"stdout.txt", ""}, {"keyboard.txt", "flushed"}, {"screen.txt", "^C\r\n"}}, 255},
    {"ctrl_c_ends_at_once", CTRL_C_EVENT, kFileNotFound, {{"stdout.txt", ""}}, 255},
};

[[noreturn]] void end_process_as(const char* name) {
  for (const ProcessEndCase& c : kProcessEndCases) {
    if (strcmp(c.name, name) != 0) continue;
    real_calls = windows_system_calls;
    swap_console_for_files();
    host = &windows_host;
    host->start();
    if (c.event != kNoEvent) on_console_control(c.event);
    if (c.code == kSuccess) normal_end();
    error_stop(c.code, Place{0x0121, 0x002A});
  }
  ExitProcess(99);
}

std::string this_program() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, length);
}

class ProcessEnd : public HostTest, public ::testing::WithParamInterface<ProcessEndCase> {};

TEST_P(ProcessEnd, GivesTheOutputAndTheStatus) {
  const ProcessEndCase& c = GetParam();
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE output = CreateFileA("stdout.txt", GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(output, INVALID_HANDLE_VALUE);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::string command = "\"";
  command.append(this_program()).append("\" --process-end ").append(c.name);
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process));
  CloseHandle(output);
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  DWORD status = 0;
  ASSERT_TRUE(GetExitCodeProcess(process.hProcess, &status));
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(files_here(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessEnd, ::testing::ValuesIn(kProcessEndCases), CaseName());

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--process-end") == 0) end_process_as(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The contract's tests (host_contract_test.cpp) on the Windows host, on real
// files.
namespace host_contract {
const HostUnderTest& host_under_test() {
  static const HostUnderTest kWindows{&windows_host,     fresh_directory_on_disk, leave_directory_on_disk,
                                      put_file_on_disk, put_directory_on_disk,   files_on_disk,
                                      system_refuses_read_only, false};
  return kWindows;
}
}  // namespace host_contract
