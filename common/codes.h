#pragma once
// The codes with which a failed file operation ends a program. 0 is success.
// Below 100: the DOS file system's error numbers; 100 to 106: failures the
// operations detect themselves; 150 to 181: device errors (150 + the number of
// the DOS critical-error interface); 255: a keyboard interrupt.

using Code = unsigned char;

constexpr Code kSuccess = 0;
constexpr Code kFileNotFound = 2;
constexpr Code kPathNotFound = 3;
constexpr Code kTooManyOpenFiles = 4;
constexpr Code kAccessDenied = 5;
constexpr Code kNotSameDevice = 17;
constexpr Code kReadPastEnd = 100;
constexpr Code kDiskWriteShort = 101;
constexpr Code kFileNotSetUp = 102;  // cannot arise: every file object has its kind
constexpr Code kFileNotOpen = 103;
constexpr Code kFileNotOpenForReading = 104;
constexpr Code kFileNotOpenForWriting = 105;
constexpr Code kInvalidNumber = 106;
constexpr Code kDeviceErrorBase = 150;
constexpr Code kWriteProtected = kDeviceErrorBase + 0;
constexpr Code kDriveNotReady = kDeviceErrorBase + 2;
constexpr Code kGeneralFailure = kDeviceErrorBase + 12;
constexpr Code kKeyboardInterrupt = 255;

// Writes a code as three decimal digits with leading zeros (2 is "002"), as
// every message that names a code shows it.
void write_code_digits(Code code, char* digits);
