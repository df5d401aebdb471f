#pragma once
// The recovery tables that README and the manual pages give users: after a run
// that ended early, which files to rename, in which order, to have every
// original file back under its own name. The tests read the tables from the
// documents themselves and follow them.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sweep_support.h"

namespace sweep {

// One row of a program's table: when it applies, and the renames it asks for.
struct RecoveryRow {
  std::vector<std::pair<unsigned, unsigned>> places;  // ranges of stop places, as numbers SSSSOOOO
  bool any_other_place = false;
  bool after_interrupt = false;          // applies to an end with status 255 and no message
  std::vector<std::string> made;         // ... when the run made these files
  std::vector<std::string> not_made;     // ... and not these
  std::vector<std::pair<std::string, std::string>> renames;  // old name, new name
};

// The lines of the program's table in a Markdown text, header first.
std::string recovery_table_text(const std::string& markdown, const std::string& program);

// The table of the program in a Markdown text: its header row begins with the
// program's name in backquotes. Empty, with `error` set, when there is none.
std::vector<RecoveryRow> read_recovery_table(const std::string& markdown, const std::string& program,
                                             std::string* error);

// The words that carry a table's meaning (places, file names, conditions) in
// the order they stand, so that two documents can be compared.
std::vector<std::string> recovery_words(const std::string& text);

// Follows the table after a run that ended with `outcome` on a directory that
// held `before`: "" when every file of `before` stands again under its own
// name, byte for byte, and nothing else is left but files renamed to FAILED.*;
// otherwise what went wrong.
std::string check_recovery(const std::vector<RecoveryRow>& table, const Disk& before, const Outcome& outcome);

// The README of the project.
const std::string& readme();
std::string read_text(const std::string& path);

}  // namespace sweep
