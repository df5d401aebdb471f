#pragma once
// The dialer's 121 layout, which upgradeold writes and upgrade121 reads.

#include <stdint.h>

namespace layout121 {

// The dialer's own file names in its working directory.
inline constexpr char kSettingsFileName[] = "PALVORIN.INI";
inline constexpr char kPhoneBookFileName[] = "PALVORIN.DAT";

// Settings file, line 1: a row of 14-character zones; zone k covers the
// character positions 14(k-1)+1 to 14k, counting from 1. Each zone holds one
// number written from its first position, a sign place first ("-1" and twelve
// spaces fill a zone), so the second position holds the first digit.
constexpr unsigned kZoneWidth = 14;
constexpr unsigned kMiniCheckedZone = 3;
constexpr unsigned kRedialCheckedZone = 4;
constexpr unsigned kPortZone = 5;
constexpr unsigned kSoundZone = 6;

// The number of characters before a zone.
constexpr unsigned zone_start_index(unsigned zone) { return kZoneWidth * (zone - 1); }
// The position (counting from 1) of a zone's first digit.
constexpr unsigned zone_digit_position(unsigned zone) { return zone_start_index(zone) + 2; }

// Phone book file: 20 slots of 30 bytes. Entry k keeps its name in slot 2k and
// its number in slot 2k+1. A slot holds the text's length, a byte written as
// 0 and never read, and the text.
constexpr unsigned kEntryCount = 10;
constexpr unsigned kSlotCount = 2 * kEntryCount;
constexpr unsigned kSlotSize = 30;
constexpr unsigned kSlotTextOffset = 2;
constexpr unsigned kSlotTextCapacity = kSlotSize - kSlotTextOffset;

constexpr uint32_t slot_offset(unsigned slot) { return static_cast<uint32_t>(kSlotSize) * slot; }

}  // namespace layout121
