#pragma once

#include <stdint.h>

#include "text_file.h"

// The first group of the place of every check of upgrade121.
constexpr uint16_t kUpgrade121Segment = 0x0121;

// Takes the dialer's 121-layout files to the sectioned layout; ends the
// program, by the normal end or by an error stop.
[[noreturn]] void run_upgrade121();

// The run up to its normal end: returns with every file closed; an error stop
// ends the program.
void convert_121_to_sectioned();

// Writes the entry lines of the phone book backup under "[Page 1]".
void write_phone_book_section(TextFile& sectioned);

inline constexpr char kSettingsBackupName[] = "PV_121.INI";
inline constexpr char kPhoneBookBackupName[] = "PV_121.DAT";
