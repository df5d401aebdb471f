#pragma once
// palvorin-upgrade: tells the layout of the dialer's files and runs the
// program that layout needs, upgradeold then upgrade121 or upgrade121 alone,
// in one process. Stops exactly as the program that stopped.

#include "codes.h"
#include "layout_check.h"

// Codes of this program's own, which neither of the two others gives.
constexpr Code kLayoutUnknown = 110;    // the layout cannot be told; nothing was changed
constexpr Code kUnknownArgument = 111;  // an argument it does not know; help shown; nothing was changed

// What the program was asked to do.
enum class Request : unsigned char { convert, check, help, unknown };

// The arguments after the program's name: none, "--check" or "/C", "--help"
// or "/?" (the same words on every host; the slash forms in any case).
Request request_of(unsigned count, const char* const* arguments);

// The line the program writes for a finding, without its line end: what it
// found and what it does (check: would do), or why it cannot tell. Returns
// its length; `line` gets the text and a closing zero.
constexpr unsigned kFindingLineSize = 256;
unsigned finding_line(const LayoutFinding& finding, Request request, char* line);

// The whole program; ends it.
[[noreturn]] void run_palvorin_upgrade(unsigned count, const char* const* arguments);
