#pragma once
// palvorin-upgrade: tells the layout of the dialer's files and runs the
// conversions that layout needs, those of upgradeold then upgrade121 or
// upgrade121 alone, in one process, all or nothing: a stop of either puts the
// folder back as it was. It also picks up after any stopped conversion,
// putting back the files that conversion left once it has proven which of
// them it made.

#include "codes.h"

// Codes of this program's own, which neither of the two others gives.
constexpr Code kLayoutUnknown = 110;    // the layout or a stopped run's files cannot be told; nothing was changed
constexpr Code kUnknownArgument = 111;  // an argument it does not know; help shown; nothing was changed

// What the program was asked to do.
enum class Request : unsigned char { convert, check, help, version, unknown };

// The arguments after the program's name: none, "--check" or "/C",
// "--version" or "/V", "--help" or "/?" (the same words on every host; the
// slash forms in either case). Anything else, or more than one, is unknown.
Request request_of(unsigned count, const char* const* arguments);

// The whole program; ends it.
[[noreturn]] void run_palvorin_upgrade(unsigned count, const char* const* arguments);
