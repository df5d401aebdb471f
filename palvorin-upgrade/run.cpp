// palvorin-upgrade: the program users are told to run. It tells the layout of
// "PALVORIN.INI" and "PALVORIN.DAT" (common/layout_check.h), says in one line
// what it found and what it does, and runs the conversions of upgradeold and
// upgrade121 that the layout needs, from their own code: the same steps,
// checks, places and codes. Every line it writes is 7-bit ASCII ended by CR LF,
// the same bytes on every host.

#include "palvorin_upgrade.h"

#include "check.h"
#include "host.h"
#include "run_state.h"
#include "upgrade121.h"
#include "upgradeold.h"

namespace {

// The texts are put together from pieces, to keep the DOS program, which
// holds both conversions, within 10 KiB: a byte from 1 to 8 (the escapes \1
// to \10) in a text stands for the piece of that number; pieces may hold
// pieces.
constexpr const char* kPieces[] = {
    "",
    "PALVORIN.INI",                                                  // \1
    "PALVORIN.DAT",                                                  // \2
    "upgrade121",                                                    // \3
    ". Nothing was changed.",                                        // \4
    " layout",                                                       // \5
    "\1 and \2 are in the ",                                         // \6
    "Cannot tell the\5: ",                                           // \7
    "Done: \1 is in the sectioned\5; the originals are kept as ",    // \10
};

// The line for each finding: old and 121 layout, each running and when only
// checking; already sectioned; then cannot tell, by Unknown, to which the
// code of an unreadable file and "\4" are added.
constexpr const char* kFindingTexts[] = {
    "\6old\5: running upgradeold, then \3.",
    "\6old\5: would run upgradeold, then \3\4",
    "\6" "121\5: running \3.",
    "\6" "121\5: would run \3\4",
    "\1 is already in the sectioned\5: nothing to do.",
    "\7no \1",
    "\7\1 cannot be read, code ",
    "\7no \2",
    "\7\2 cannot be read, code ",
    "\7\2 is empty",
    "\7\2 is neither text (old\5) nor binary (121\5)",
};

constexpr char kHelp[] =
    "Converts \1 and \2 here to the sectioned\5.\r\n"
    "  --check or /C  only tell the\5\r\n"
    "  --help or /?   show this text";

// The line being put together, with a closing zero; what would not fit is
// dropped.
char* line_start;
unsigned line_length;

void add(const char* text) {
  for (; *text != 0; ++text) {
    unsigned char byte = static_cast<unsigned char>(*text);
    if (byte < sizeof kPieces / sizeof kPieces[0]) {
      add(kPieces[byte]);
    } else if (line_length + 1 < kFindingLineSize) {
      line_start[line_length++] = static_cast<char>(byte);
    }
  }
  line_start[line_length] = 0;
}

unsigned text_of(const char* text, char* line) {
  line_start = line;
  line_length = 0;
  add(text);
  return line_length;
}

char line[kFindingLineSize];

// Writes the text as a line of its own, with CR LF.
void write_line(const char* text) {
  text_of(text, line);
  add("\r\n");
  host->write_output(line, line_length);
}

bool same(const char* word, const char* expected) {
  while (*word == *expected && *word != 0) ++word, ++expected;
  return *word == *expected;
}

}  // namespace

Request request_of(unsigned count, const char* const* arguments) {
  if (count == 0) return Request::convert;
  if (count > 1) return Request::unknown;
  // The words of the options: first those of a check, then those of help.
  static const char* const kWords[] = {"--check", "/C", "/c", "--help", "/?"};
  for (unsigned i = 0; i < sizeof kWords / sizeof kWords[0]; ++i) {
    if (same(arguments[0], kWords[i])) return i < 3 ? Request::check : Request::help;
  }
  return Request::unknown;
}

unsigned finding_line(const LayoutFinding& finding, Request request, char* text) {
  unsigned layout = static_cast<unsigned>(finding.layout);
  if (layout < static_cast<unsigned>(Layout::sectioned)) {
    return text_of(kFindingTexts[(layout - 1) * 2 + (request == Request::check ? 1 : 0)], text);
  }
  text_of(kFindingTexts[4 + static_cast<unsigned>(finding.why)], text);
  if (finding.code != kSuccess) {
    char digits[] = {static_cast<char>('0' + finding.code / 100), static_cast<char>('0' + finding.code / 10 % 10),
                     static_cast<char>('0' + finding.code % 10), 0};
    add(digits);
  }
  if (finding.layout == Layout::cannot_tell) add("\4");
  return line_length;
}

void run_palvorin_upgrade(unsigned count, const char* const* arguments) {
  Request request = request_of(count, arguments);
  if (request == Request::help || request == Request::unknown) {
    if (request == Request::unknown) write_line("Unknown argument\4");
    write_line(kHelp);
    end_with_status(request == Request::help ? kSuccess : kUnknownArgument);
  }
  LayoutFinding finding = check_layout();
  char found[kFindingLineSize];
  finding_line(finding, request, found);
  write_line(found);
  if (finding.layout == Layout::cannot_tell) end_with_status(kLayoutUnknown);
  if (request == Request::check || finding.layout == Layout::sectioned) end_with_status(kSuccess);

  bool old = finding.layout == Layout::old_layout;
  if (old) {
    run_state.stop_message_preface = "upgradeold stopped:";
    convert_old_to_121();
    // A Ctrl-Break noted during upgradeold ends the program as upgradeold's
    // own end would.
    if (host->break_noted()) normal_end();
  }
  run_state.stop_message_preface = "upgrade121 stopped:";
  convert_121_to_sectioned();
  if (!host->break_noted()) {
    write_line(old ? "\10PV_OLD.INI and PV_OLD.DAT, the 121 files as PV_121.INI and PV_121.DAT."
                   : "\10PV_121.INI and PV_121.DAT.");
  }
  normal_end();
}
