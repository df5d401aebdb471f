#pragma once
// The Windows host makes every Win32 call through this table, so that a test
// can fail any of them with a chosen error (a swapped call sets the error with
// SetLastError, as the real one does).

#include <windows.h>

#include "host.h"

struct WindowsSystemCalls {
  HANDLE(WINAPI* create_file)(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE template_file);
  BOOL(WINAPI* read_file)(HANDLE file, LPVOID buffer, DWORD count, LPDWORD moved, LPOVERLAPPED overlapped);
  BOOL(WINAPI* write_file)(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD moved, LPOVERLAPPED overlapped);
  BOOL(WINAPI* set_file_pointer)(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position, DWORD method);
  BOOL(WINAPI* close_handle)(HANDLE handle);
  BOOL(WINAPI* move_file)(LPCSTR old_name, LPCSTR new_name, DWORD flags);
  BOOL(WINAPI* delete_file)(LPCSTR name);
  HANDLE(WINAPI* get_std_handle)(DWORD which);
  UINT(WINAPI* set_error_mode)(UINT mode);
  BOOL(WINAPI* set_console_ctrl_handler)(PHANDLER_ROUTINE handler, BOOL add);
  BOOL(WINAPI* flush_console_input)(HANDLE console_input);
  BOOL(WINAPI* get_console_mode)(HANDLE console, LPDWORD mode);
  DWORD(WINAPI* get_console_process_list)(LPDWORD processes, DWORD count);
  BOOL(WINAPI* read_console_input)(HANDLE console_input, PINPUT_RECORD records, DWORD count, LPDWORD read);
  void(WINAPI* exit_process)(UINT status);
};

extern WindowsSystemCalls windows_system_calls;
extern const Host windows_host;

// The code for a failed call's error. A full disk is 101 when writing and
// access denied (5) when making a name.
enum class WindowsRequest { name, read, write };
Code code_for_windows_error(DWORD error, WindowsRequest request);

// Whether the program has a console window of its own, made for it alone as
// when it is started from Explorer: standard input and output are that
// console, and no other process uses it.
bool console_is_own();

// The console control handler that `start` installs: Ctrl-C ends the program
// at once with 255, Ctrl-Break is only noted. True for the events it handles.
BOOL WINAPI on_console_control(DWORD event);
