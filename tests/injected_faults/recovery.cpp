#include "recovery.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace sweep {

namespace {

std::vector<std::string> cells(const std::string& row) {
  std::vector<std::string> result;
  std::stringstream in(row);
  std::string cell;
  std::getline(in, cell, '|');  // before the first bar
  while (std::getline(in, cell, '|')) result.push_back(cell);
  if (!result.empty() && result.back().find_first_not_of(" \t") == std::string::npos) result.pop_back();
  return result;
}

unsigned place_number(const std::string& place) { return static_cast<unsigned>(std::stoul(place.substr(0, 4) + place.substr(5, 4), nullptr, 16)); }

std::vector<std::string> quoted(const std::string& text, const std::string& before) {
  std::vector<std::string> found;
  std::regex pattern(before + "`([^`]+)`");
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) found.push_back((*it)[1]);
  return found;
}

RecoveryRow parse_row(const std::string& when, const std::string& renames) {
  RecoveryRow row;
  // The conditions are alternatives joined by ", or ".
  std::string rest = when;
  for (size_t from = 0;;) {
    size_t to = rest.find(", or ", from);
    std::string alternative = rest.substr(from, to == std::string::npos ? std::string::npos : to - from);
    size_t start = alternative.find_first_not_of(" \t");
    alternative = start == std::string::npos ? "" : alternative.substr(start);
    if (alternative.starts_with("at any other place")) {
      row.any_other_place = true;
    } else if (alternative.starts_with("at ")) {
      std::vector<std::string> places = quoted(alternative, "");
      if (alternative.find("` to `") != std::string::npos && places.size() == 2) {
        row.places.emplace_back(place_number(places[0]), place_number(places[1]));
      } else {
        for (const std::string& place : places) row.places.emplace_back(place_number(place), place_number(place));
      }
    } else if (alternative.starts_with("with status 255")) {
      row.after_interrupt = true;
      row.made = quoted(alternative, "a new ");
      row.not_made = quoted(alternative, "no new ");
    }
    if (to == std::string::npos) break;
    from = to + 5;
  }
  std::regex rename("`([^`]+)` to `([^`]+)`");
  for (std::sregex_iterator it(renames.begin(), renames.end(), rename), end; it != end; ++it) {
    row.renames.emplace_back((*it)[1], (*it)[2]);
  }
  return row;
}

std::optional<std::string> stop_place(const std::string& output) {
  static const std::regex message("Runtime error [0-9]{3} at ([0-9A-F]{4}:[0-9A-F]{4})\\.\r\n");
  std::smatch match;
  if (!std::regex_match(output, match, message)) return std::nullopt;
  return match[1].str();
}

bool made_by_run(const std::string& name, const Disk& before, const Disk& after) {
  return after.count(name) == 1 && before.count(name) == 0;
}

}  // namespace

std::string recovery_table_text(const std::string& markdown, const std::string& program) {
  size_t start = markdown.find("\n| `" + program + "` ");
  if (start == std::string::npos) return "";
  size_t end = markdown.find("\n\n", start + 1);
  return markdown.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

std::vector<RecoveryRow> read_recovery_table(const std::string& markdown, const std::string& program,
                                             std::string* error) {
  std::vector<RecoveryRow> table;
  std::stringstream in(recovery_table_text(markdown, program));
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    if (line.starts_with("|---")) continue;
    std::vector<std::string> row = cells(line);
    if (row.size() != 2) {
      *error = "a row of the " + program + " table without two cells: " + line;
      return {};
    }
    table.push_back(parse_row(row[0], row[1]));
  }
  if (table.empty()) *error = "no recovery table for " + program;
  return table;
}

std::vector<std::string> recovery_words(const std::string& text) {
  static const std::regex word(
      "[0-9A-F]{4}:[0-9A-F]{4}|(?:PALVORIN|PV_121|PV_OLD|FAILED)\\.(?:INI|DAT)|any other place|status 255|"
      "no new|a new|nothing");
  std::vector<std::string> words;
  for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it) words.push_back(it->str());
  return words;
}

namespace {

// The row of a stop at `place`: the one that names it, else the one for any
// other place.
const RecoveryRow* row_for_place(const std::vector<RecoveryRow>& table, const std::string& place) {
  unsigned number = place_number(place);
  for (const RecoveryRow& row : table) {
    for (auto [first, last] : row.places) {
      if (first <= number && number <= last) return &row;
    }
  }
  for (const RecoveryRow& row : table) {
    if (row.any_other_place) return &row;
  }
  return nullptr;
}

// The row of an interrupted run, by the backups it made; none where two fit.
const RecoveryRow* row_for_interrupt(const std::vector<RecoveryRow>& table, const Disk& before, const Disk& after) {
  const RecoveryRow* chosen = nullptr;
  for (const RecoveryRow& row : table) {
    if (!row.after_interrupt) continue;
    bool fits = true;
    for (const std::string& name : row.made) fits = fits && made_by_run(name, before, after);
    for (const std::string& name : row.not_made) fits = fits && !made_by_run(name, before, after);
    if (!fits) continue;
    if (chosen != nullptr) return nullptr;
    chosen = &row;
  }
  return chosen;
}

}  // namespace

std::string check_recovery(const std::vector<RecoveryRow>& table, const Disk& before, const Outcome& outcome) {
  std::optional<std::string> place = stop_place(outcome.output);
  bool interrupted = outcome.status == 255 && outcome.output.empty();
  if (!place && !interrupted) return "the run neither stopped with a message nor was interrupted";
  const RecoveryRow* chosen = place ? row_for_place(table, *place) : row_for_interrupt(table, before, outcome.disk);
  if (chosen == nullptr) return std::string("the table has no single row for an end ") + (place ? "at " + *place : "with 255");
  Disk disk = outcome.disk;
  for (const auto& [from, to] : chosen->renames) {
    if (disk.count(from) == 0) continue;  // not there: skipped
    if (disk.count(to) != 0) return "renaming " + from + " to " + to + " would replace " + to;
    disk[to] = disk[from];
    disk.erase(from);
  }
  disk.erase("FAILED.INI");
  disk.erase("FAILED.DAT");
  std::string changed = difference(before, disk);
  return changed.empty() ? "" : "after the renames of the table: " + changed;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string& readme() {
  static const std::string text = read_text(std::string(PROJECT_SOURCE_DIR) + "/README.md");
  return text;
}

}  // namespace sweep
