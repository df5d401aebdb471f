#pragma once

#include "text_file.h"

// Takes the dialer's 121-layout files to the sectioned layout; ends the
// program, by the normal end or by an error stop.
[[noreturn]] void run_upgrade121();

// Writes the entry lines of the phone book backup under "[Page 1]".
void write_phone_book_section(TextFile& sectioned);

constexpr char kSettingsBackupName[] = "PV_121.INI";
constexpr char kPhoneBookBackupName[] = "PV_121.DAT";
