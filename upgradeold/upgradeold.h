#pragma once

#include <stdint.h>

// The first group of the place of every check of upgradeold.
constexpr uint16_t kUpgradeOldSegment = 0x01D0;

// Takes the dialer's old-layout files to the 121 layout; ends the program, by
// the normal end or by an error stop.
[[noreturn]] void run_upgradeold();

// The run up to its normal end: returns with every file closed; an error stop
// ends the program.
void convert_old_to_121();

inline constexpr char kOldSettingsBackupName[] = "PV_OLD.INI";
inline constexpr char kOldPhoneBookBackupName[] = "PV_OLD.DAT";
