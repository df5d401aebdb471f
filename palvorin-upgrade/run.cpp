// palvorin-upgrade: the program users are told to run. It tells the layout of
// "PALVORIN.INI" and "PALVORIN.DAT" (common/layout_check.h), says in one line
// what it found and what it does, and runs the conversions of upgradeold and
// upgrade121 that the layout needs, from their own code: the same steps,
// checks, places and codes. Every line it writes is 7-bit ASCII ended by CR LF,
// the same bytes on every host.

#include "palvorin_upgrade.h"

#include "check.h"
#include "host.h"
#include "upgrade121.h"
#include "upgradeold.h"

namespace {

constexpr char kName[] = "palvorin-upgrade: ";

constexpr char kHelp[] =
    "Brings PALVORIN.INI and PALVORIN.DAT in the current directory to the\r\n"
    "sectioned layout: tells which layout they are in, then runs upgradeold and\r\n"
    "upgrade121, or upgrade121 alone, as the layout needs. The files read are\r\n"
    "kept as backups (PV_OLD.*, PV_121.*). Quit the dialer first.\r\n"
    "  no argument     tell the layout and convert the files\r\n"
    "  --check or /C   tell the layout only; change nothing\r\n"
    "  --help or /?    show this text\r\n";

unsigned length_of(const char* text) {
  unsigned length = 0;
  while (text[length] != 0) ++length;
  return length;
}

void write_text(const char* text) { host->write_output(text, length_of(text)); }

void write_line(const char* text) {
  write_text(text);
  write_text("\r\n");
}

// Whether `word` is `expected`, letters in any case.
bool same_word(const char* word, const char* expected) {
  for (;; ++word, ++expected) {
    char a = *word >= 'a' && *word <= 'z' ? static_cast<char>(*word - 'a' + 'A') : *word;
    if (a != *expected) return false;
    if (a == 0) return true;
  }
}

// A line being put together in a buffer of kFindingLineSize bytes.
struct LineBuilder {
  char* line;
  unsigned length;

  void add(const char* text) {
    while (*text != 0 && length + 1 < kFindingLineSize) line[length++] = *text++;
    line[length] = 0;
  }
  void add_code(Code code) {
    char digits[] = "000";
    digits[0] = static_cast<char>('0' + code / 100);
    digits[1] = static_cast<char>('0' + code / 10 % 10);
    digits[2] = static_cast<char>('0' + code % 10);
    add(digits);
  }
};

const char* reason(Unknown why) {
  switch (why) {
    case Unknown::no_settings_file: return "there is no PALVORIN.INI here";
    case Unknown::settings_unreadable: return "PALVORIN.INI cannot be read, code ";
    case Unknown::no_phone_book: return "there is no PALVORIN.DAT here";
    case Unknown::phone_book_unreadable: return "PALVORIN.DAT cannot be read, code ";
    case Unknown::phone_book_empty: return "PALVORIN.DAT is empty";
    case Unknown::phone_book_neither:
    case Unknown::none: break;
  }
  return "PALVORIN.DAT is neither a text phone book (old layout) nor a binary one (121 layout)";
}

}  // namespace

Request request_of(unsigned count, const char* const* arguments) {
  if (count == 0) return Request::convert;
  if (count > 1) return Request::unknown;
  const char* word = arguments[0];
  if (same_word(word, "--CHECK") || same_word(word, "/C")) return Request::check;
  if (same_word(word, "--HELP") || same_word(word, "/?")) return Request::help;
  return Request::unknown;
}

unsigned finding_line(const LayoutFinding& finding, Request request, char* line) {
  LineBuilder text{line, 0};
  text.add(kName);
  bool checking = request == Request::check;
  switch (finding.layout) {
    case Layout::old_layout:
      text.add("PALVORIN.INI and PALVORIN.DAT are in the old layout: ");
      text.add(checking ? "palvorin-upgrade would run upgradeold, then upgrade121. Nothing was changed."
                        : "running upgradeold, then upgrade121.");
      break;
    case Layout::layout121:
      text.add("PALVORIN.INI and PALVORIN.DAT are in the 121 layout: ");
      text.add(checking ? "palvorin-upgrade would run upgrade121. Nothing was changed." : "running upgrade121.");
      break;
    case Layout::sectioned:
      text.add("PALVORIN.INI is already in the sectioned layout: nothing to do.");
      break;
    case Layout::cannot_tell:
      text.add("cannot tell which layout PALVORIN.INI and PALVORIN.DAT are in: ");
      text.add(reason(finding.why));
      if (finding.code != kSuccess) text.add_code(finding.code);
      text.add(". Nothing was changed.");
      break;
  }
  return text.length;
}

void run_palvorin_upgrade(unsigned count, const char* const* arguments) {
  Request request = request_of(count, arguments);
  if (request == Request::help || request == Request::unknown) {
    if (request == Request::unknown) {
      write_text(kName);
      write_line("unknown argument. Nothing was changed.");
    }
    write_text(kHelp);
    end_with_status(request == Request::help ? kSuccess : kUnknownArgument);
  }
  LayoutFinding finding = check_layout();
  char line[kFindingLineSize];
  host->write_output(line, finding_line(finding, request, line));
  write_text("\r\n");
  if (finding.layout == Layout::cannot_tell) end_with_status(kLayoutUnknown);
  if (request == Request::check || finding.layout == Layout::sectioned) end_with_status(kSuccess);

  if (finding.layout == Layout::old_layout) {
    stop_message_preface = "palvorin-upgrade: upgradeold stopped:";
    convert_old_to_121();
    // A Ctrl-Break noted during upgradeold ends the program as upgradeold's
    // own end would.
    if (host->break_noted()) normal_end();
  }
  stop_message_preface = "palvorin-upgrade: upgrade121 stopped:";
  convert_121_to_sectioned();
  if (!host->break_noted()) {
    write_text(kName);
    write_line(finding.layout == Layout::old_layout
                   ? "done. PALVORIN.INI is now in the sectioned layout; the old files are kept as "
                     "PV_OLD.INI and PV_OLD.DAT, the 121 files made from them as PV_121.INI and PV_121.DAT."
                   : "done. PALVORIN.INI is now in the sectioned layout; the 121 files are kept as "
                     "PV_121.INI and PV_121.DAT.");
  }
  normal_end();
}
