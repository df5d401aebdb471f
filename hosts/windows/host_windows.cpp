// The Windows host, on the Win32 file API. Windows finds names in any case
// and refuses every change to a file with the read-only attribute, whoever
// runs the program, so names need no look-up of their own. Ctrl-C and
// Ctrl-Break come as console control events; the console stands for the
// keyboard and the screen.

#include "host_windows.h"

#include "write_fully.h"

namespace {

// ExitProcess is declared as never returning; the table's pointer is not.
void WINAPI exit_process_call(UINT status) { ExitProcess(status); }

}  // namespace

WindowsSystemCalls windows_system_calls = {
    .create_file = CreateFileA,
    .read_file = ReadFile,
    .write_file = WriteFile,
    .set_file_pointer = SetFilePointerEx,
    .close_handle = CloseHandle,
    .move_file = MoveFileExA,
    .delete_file = DeleteFileA,
    .get_std_handle = GetStdHandle,
    .set_error_mode = SetErrorMode,
    .set_console_ctrl_handler = SetConsoleCtrlHandler,
    .flush_console_input = FlushConsoleInputBuffer,
    .get_console_mode = GetConsoleMode,
    .get_console_process_list = GetConsoleProcessList,
    .read_console_input = ReadConsoleInputA,
    .exit_process = exit_process_call,
};

// Windows keeps the DOS numbers for the errors that DOS has, and the device
// errors 19 (write-protected) to 31 (general failure) are DOS's critical
// errors 0 to 12 plus 19. A full disk is one only for a write: making a name
// on it is refused, as when a directory is full. The rest go to the nearest
// condition.
Code code_for_windows_error(DWORD error, WindowsRequest request) {
  constexpr DWORD kFirstDeviceError = ERROR_WRITE_PROTECT;  // 19
  constexpr DWORD kLastDeviceError = ERROR_GEN_FAILURE;     // 31
  constexpr DWORD kFirstWindowsOnlyError = 89;
  constexpr DWORD kDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack
  switch (error) {
    case ERROR_SUCCESS:  // a failure that gives no reason: refused
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return kAccessDenied;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case kDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE:
      return request == WindowsRequest::write ? kDiskWriteShort : kAccessDenied;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return kPathNotFound;
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_DEVICE_NOT_CONNECTED:
      return kDriveNotReady;
    case ERROR_IO_DEVICE:
    case ERROR_DISK_OPERATION_FAILED:
      return kGeneralFailure;
    default:
      break;
  }
  if (error >= kFirstDeviceError && error <= kLastDeviceError) {
    return static_cast<Code>(kDeviceErrorBase + (error - kFirstDeviceError));
  }
  if (error < kFirstWindowsOnlyError) return static_cast<Code>(error);
  return kAccessDenied;  // the rest of Windows' own numbers: refused
}

namespace {

WindowsSystemCalls& sys = windows_system_calls;

HANDLE handle_of(HostHandle handle) { return reinterpret_cast<HANDLE>(handle); }

Code failed(WindowsRequest request) { return code_for_windows_error(GetLastError(), request); }

// Others may read and write the file meanwhile, as under DOS.
Code open_file(const char* name, DWORD access, DWORD disposition, HostHandle* handle) {
  HANDLE file = sys.create_file(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failed(WindowsRequest::name);
  *handle = reinterpret_cast<HostHandle>(file);
  return kSuccess;
}

Code open_for_reading(const char* name, HostHandle* handle) {
  return open_file(name, GENERIC_READ, OPEN_EXISTING, handle);
}

Code open_for_update(const char* name, HostHandle* handle) {
  return open_file(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, handle);
}

// Creates the file or empties it; Windows refuses a read-only file or a
// directory before changing anything.
Code create(const char* name, HostHandle* handle) {
  return open_file(name, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, handle);
}

Code read(HostHandle handle, unsigned char* buffer, unsigned count, unsigned* moved) {
  DWORD got = 0;
  BOOL ok = sys.read_file(handle_of(handle), buffer, count, &got, nullptr);
  *moved = ok ? got : 0;
  return ok ? kSuccess : failed(WindowsRequest::read);
}

// One WriteFile; a partial write is asked on by write_fully, and a write that
// moves nothing leaves the rest unwritten: the short count reports the full disk.
Code write_request(HostHandle handle, const unsigned char* bytes, unsigned count, unsigned* moved) {
  DWORD written = 0;
  BOOL ok = sys.write_file(handle_of(handle), bytes, count, &written, nullptr);
  *moved = ok ? written : 0;
  return ok ? kSuccess : failed(WindowsRequest::write);
}

Code write(HostHandle handle, const unsigned char* buffer, unsigned count, unsigned* moved) {
  return write_fully(write_request, handle, buffer, count, moved);
}

Code seek(HostHandle handle, uint32_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  return sys.set_file_pointer(handle_of(handle), distance, nullptr, FILE_BEGIN) ? kSuccess
                                                                                : failed(WindowsRequest::read);
}

// Closing writes out what Windows still holds of the file.
Code close(HostHandle handle) {
  return sys.close_handle(handle_of(handle)) ? kSuccess : failed(WindowsRequest::write);
}

// Without MOVEFILE_REPLACE_EXISTING an existing new name is refused (183),
// and without MOVEFILE_COPY_ALLOWED a move to another drive is (17).
Code rename(const char* old_name, const char* new_name) {
  return sys.move_file(old_name, new_name, 0) ? kSuccess : failed(WindowsRequest::name);
}

// Windows refuses a read-only file and a directory (5), and a file another
// program holds open (32).
Code remove(const char* name) { return sys.delete_file(name) ? kSuccess : failed(WindowsRequest::name); }

volatile LONG break_pressed = 0;

void start() {
  // A device error fails the call at once instead of asking the user.
  sys.set_error_mode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  sys.set_console_ctrl_handler(on_console_control, TRUE);
}

// Standard output and the console: what cannot be written is dropped.
void write_all_to(HANDLE file, const char* bytes, unsigned count) {
  if (file == nullptr || file == INVALID_HANDLE_VALUE) return;  // no such handle: nothing to write to
  unsigned moved = 0;
  write_fully(write_request, reinterpret_cast<HostHandle>(file), reinterpret_cast<const unsigned char*>(bytes),
              count, &moved);
}

void write_output(const char* bytes, unsigned count) {
  write_all_to(sys.get_std_handle(STD_OUTPUT_HANDLE), bytes, count);
}

bool break_noted() { return break_pressed != 0; }

// The console's own input and screen, even when the standard handles are
// redirected; without a console there is nothing to show.
void show_break_end() {
  HANDLE input = sys.create_file("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
  if (input != INVALID_HANDLE_VALUE) {
    sys.flush_console_input(input);
    sys.close_handle(input);
  }
  HANDLE screen = sys.create_file("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (screen != INVALID_HANDLE_VALUE) {
    write_all_to(screen, "^C\r\n", 4);
    sys.close_handle(screen);
  }
}

// Set while the program waits for the key that closes its own window.
volatile LONG waiting_for_key = 0;
volatile LONG waiting_status = 0;

// In a console window of its own (started from Explorer), which closes when
// the program ends, the program says how it ended and waits for a key, so
// that its messages can be read. Never when the console is shared (cmd,
// PowerShell, a script) or not there, or standard input or output is
// redirected. A failed read of the keyboard ends the wait.
void keep_own_window_open(UINT status) {
  if (!console_is_own()) return;
  char stopped[] = "The program stopped with code 000.";
  write_code_digits(static_cast<Code>(status), stopped + 30);
  const char* how = status == kSuccess             ? "The program ended without error."
                    : status == kKeyboardInterrupt ? "The program was interrupted."
                                                   : stopped;
  HANDLE screen = sys.get_std_handle(STD_OUTPUT_HANDLE);
  write_all_to(screen, "\r\n", 2);
  write_all_to(screen, how, static_cast<unsigned>(lstrlenA(how)));
  static const char kPressAnyKey[] = "\r\nPress any key to close this window.";
  write_all_to(screen, kPressAnyKey, sizeof kPressAnyKey - 1);
  HANDLE keyboard = sys.get_std_handle(STD_INPUT_HANDLE);
  sys.flush_console_input(keyboard);  // keys pressed during the run do not count
  InterlockedExchange(&waiting_status, static_cast<LONG>(status));
  InterlockedExchange(&waiting_for_key, 1);
  INPUT_RECORD record;
  DWORD count = 0;
  while (sys.read_console_input(keyboard, &record, 1, &count) && count == 1) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
  InterlockedExchange(&waiting_for_key, 0);
}

void end_process(int status) {
  keep_own_window_open(static_cast<UINT>(status));
  sys.exit_process(static_cast<UINT>(status));
}

}  // namespace

bool console_is_own() {
  DWORD mode = 0;
  if (!sys.get_console_mode(sys.get_std_handle(STD_OUTPUT_HANDLE), &mode)) return false;
  if (!sys.get_console_mode(sys.get_std_handle(STD_INPUT_HANDLE), &mode)) return false;
  DWORD processes[2] = {};
  return sys.get_console_process_list(processes, 2) == 1;
}

// Runs on a thread of its own that Windows starts for the event.
BOOL WINAPI on_console_control(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      // While the program waits for the key that closes its window, Ctrl-C
      // closes it as a key would.
      if (waiting_for_key != 0) {
        sys.exit_process(static_cast<UINT>(waiting_status));
      } else {
        end_process(kKeyboardInterrupt);
      }
      return TRUE;
    case CTRL_BREAK_EVENT:
      InterlockedExchange(&break_pressed, 1);
      return TRUE;
    default:  // closing the console, logging off, shutting down: as Windows does
      return FALSE;
  }
}

const Host windows_host = {
    .open_for_reading = open_for_reading,
    .open_for_update = open_for_update,
    .create = create,
    .read = read,
    .write = write,
    .seek = seek,
    .close = close,
    .rename = rename,
    .remove = remove,
    .start = start,
    .write_output = write_output,
    .break_noted = break_noted,
    .show_break_end = show_break_end,
    .exit = end_process,
};

const Host* host = &windows_host;
