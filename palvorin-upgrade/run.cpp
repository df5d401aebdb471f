// palvorin-upgrade: the program users are told to run. Its run:
//
//  1. What the user asks for: convert, check, help or the version.
//  2. A conversion that stopped part-way left its backups beside the files it
//     made: which one, by the names in the folder, and the proof of which
//     files it made (common/proof.h), which goes on in after_the_look().
//  3. Such a run is picked up: the files it made are removed once proven, and
//     its backups renamed back (common/put_back.h); then the folder is looked
//     at again, for the conversion before it.
//  4. The layout of the dialer's files (common/layout_check.h), said in one
//     line.
//  5. No backup the conversion makes may stand in the folder already.
//  6. The conversions the layout needs, from upgradeold's and upgrade121's own
//     code: the same steps, checks, places and codes, every change noted; a
//     stop puts the folder back as it was and says so.
//  7. Done.
//
// Every line it writes is 7-bit ASCII ended by CR LF, the same bytes on every
// host.

#include "palvorin_upgrade.h"

#include "check.h"
#include "code_words.h"
#include "host.h"
#include "layout121.h"
#include "layout_check.h"
#include "proof.h"
#include "put_back.h"
#include "run_state.h"
#include "upgrade121.h"
#include "upgradeold.h"
#include "version.h"

namespace {

constexpr const char* kSettings = layout121::kSettingsFileName;
constexpr const char* kPhoneBook = layout121::kPhoneBookFileName;

// ---- Lines

void put(const char* text) {
  unsigned length = 0;
  while (text[length] != 0) ++length;
  host->write_output(text, length);
}

void put_code(Code code) {
  char digits[3];
  write_code_digits(code, digits);
  host->write_output(digits, sizeof digits);
}

void end_line() { host->write_output("\r\n", 2); }

void say(const char* text) {
  put(text);
  end_line();
}

// What the code means, `between`, and what to do next, as one line.
void say_words_for(Code code, const char* between) {
  const CodeWords& words = words_for(code);
  put(words.meaning);
  put(between);
  put(words.next);
  say(".");
}

// ---- 1. The request

#include "help_text.h"  // kHelp, written by scripts/codes.py from docs/help.txt

bool same(const char* word, const char* expected) {
  while (*word == *expected && *word != 0) ++word, ++expected;
  return *word == *expected;
}

Request request() { return request_of(run_state.argument_count, run_state.arguments); }

bool only_checking() { return request() == Request::check; }

// ---- 2. A stopped conversion

// The names a conversion reads or makes, in the order of the Name values.
enum Name : unsigned char {
  settings,
  phone_book,
  old_settings_backup,
  old_phone_book_backup,
  settings_backup_121,
  phone_book_backup_121,
  name_count,
};
constexpr const char* kNames[name_count] = {kSettings,           kPhoneBook,           kOldSettingsBackupName,
                                            kOldPhoneBookBackupName, kSettingsBackupName, kPhoneBookBackupName};

// Whether a name stands in the folder: a name that cannot be opened (a
// directory, a file in use) stands there all the same.
bool stands(unsigned name) {
  HostHandle handle = 0;
  Code code = host->open_for_reading(kNames[name], &handle);
  if (code == kSuccess) host->close(handle);
  return code != kFileNotFound;
}

// The conversions that can stop part-way, by what they have done: renamed
// the dialer's files to their backups, and made new files under the dialer's
// names, in that order.
enum class Stopped : unsigned char {
  none,
  // upgrade121: PALVORIN.INI renamed; both renamed; the new PALVORIN.INI made.
  settings_renamed_121,
  both_renamed_121,
  settings_made_121,
  // upgradeold: PALVORIN.INI renamed; the new PALVORIN.INI made; PALVORIN.DAT
  // renamed; the new PALVORIN.DAT made.
  settings_renamed_old,
  settings_made_old,
  phone_book_renamed_old,
  phone_book_made_old,
};

// (None counts as the 121 step; it makes no difference to any caller.)
bool in_121_step(Stopped stopped) { return stopped <= Stopped::settings_made_121; }

// Which conversion stopped where, told by the names in the folder. A name a
// stopped run would not have left, or one it would have, missing, means no
// run stopped there: the folder is taken as it is (step 4).
Stopped stopped_here() {
  bool has[name_count];
  for (unsigned name = 0; name < name_count; ++name) has[name] = stands(name);
  if (has[settings_backup_121]) {
    if (!has[phone_book_backup_121]) {
      return !has[settings] && has[phone_book] ? Stopped::settings_renamed_121 : Stopped::none;
    }
    if (has[phone_book]) return Stopped::none;
    return has[settings] ? Stopped::settings_made_121 : Stopped::both_renamed_121;
  }
  if (!has[old_settings_backup]) return Stopped::none;
  if (has[old_phone_book_backup]) {
    if (!has[settings]) return Stopped::none;
    return has[phone_book] ? Stopped::phone_book_made_old : Stopped::phone_book_renamed_old;
  }
  if (!has[phone_book]) return Stopped::none;
  if (!has[settings]) return Stopped::settings_renamed_old;
  // Before its phone book is renamed, upgradeold leaves the old one.
  return check_layout().layout == Layout::old_layout ? Stopped::settings_made_old : Stopped::none;
}

[[noreturn]] void after_the_look();

// Proves the files the stopped conversion made, if it made any; goes on in
// after_the_look() either way, with what it looked at.
[[noreturn]] void prove_what_it_made(Stopped stopped) {
  static const char* const kMade[] = {kSettings, kPhoneBook};
  unsigned subject = static_cast<unsigned>(stopped);
  if (stopped == Stopped::settings_made_121) prove(convert_121_to_sectioned, kMade, 1, subject, after_the_look);
  if (stopped >= Stopped::settings_made_old) {
    prove(convert_old_to_121, kMade, stopped == Stopped::phone_book_made_old ? 2 : 1, subject, after_the_look);
  }
  prove(nullptr, kMade, 0, subject, after_the_look);
}

// ---- 3. Picking up

// What the proof says of the stopped conversion's files.
enum class Verdict : unsigned char {
  pick_up,       // put its files back, then convert
  as_it_is,      // no run stopped here after all: take the folder as it is
  converted,     // PALVORIN.INI is a whole sectioned file: nothing to do
  cannot_prove,  // a file under the dialer's names is not the stopped run's
  unreadable,    // a file the proof reads cannot be read
};

Verdict verdict_on(Stopped stopped) {
  const Proof& proof = run_state.proof;
  if (stopped == Stopped::none) return Verdict::as_it_is;
  // Only renames to undo: nothing can be lost.
  if (stopped < Stopped::settings_made_121 || stopped == Stopped::settings_renamed_old) return Verdict::pick_up;
  if (proof.failure != kSuccess) return Verdict::unreadable;
  bool settings_made = proven(kSettings).matches;
  if (stopped == Stopped::settings_made_121) {
    // Whole and all upgrade121 makes: converted. Any other whole sectioned
    // file is the dialer's own since (it rewrites its settings).
    if (proven(kSettings).whole && proof.stop_code == kSuccess) return Verdict::converted;
    if (settings_made) return Verdict::pick_up;
    // With no PALVORIN.DAT beside it, only a whole sectioned file is told.
    return check_layout().why == Unknown::none ? Verdict::converted : Verdict::cannot_prove;
  }
  if (stopped == Stopped::settings_made_old) return settings_made ? Verdict::pick_up : Verdict::as_it_is;
  if (stopped == Stopped::phone_book_renamed_old) return settings_made ? Verdict::pick_up : Verdict::cannot_prove;
  // The new phone book made: upgradeold may have finished (and the dialer
  // may have written its 121 files since), unless a file it made is cut short.
  const ProvenFile& phone_book_made = proven(kPhoneBook);
  bool cut_short = (settings_made && !proven(kSettings).whole) || (phone_book_made.matches && !phone_book_made.whole);
  if (!cut_short) return Verdict::as_it_is;
  return settings_made && phone_book_made.matches ? Verdict::pick_up : Verdict::cannot_prove;
}

// What each conversion changes, in order; a stopped one made the first of
// them, one for each Stopped value of its own up to where it stopped.
const Change kChanges121[] = {
    {kSettingsBackupName, kSettings}, {kPhoneBookBackupName, kPhoneBook}, {kSettings, nullptr}};
const Change kChangesOld[] = {{kOldSettingsBackupName, kSettings},
                              {kSettings, nullptr},
                              {kOldPhoneBookBackupName, kPhoneBook},
                              {kPhoneBook, nullptr}};

void note_stopped_changes(Stopped stopped) {
  bool step_121 = in_121_step(stopped);
  unsigned made = static_cast<unsigned>(stopped) -
                  static_cast<unsigned>(step_121 ? Stopped::settings_renamed_121 : Stopped::settings_renamed_old) + 1;
  for (unsigned i = 0; i < made; ++i) {
    const Change& change = (step_121 ? kChanges121 : kChangesOld)[i];
    note_change(change.name, change.old_name);
  }
}

void say_change(const Change& change) {
  put(change.old_name == nullptr ? "  remove " : "  rename ");
  put(change.name);
  if (change.old_name != nullptr) {
    put(" to ");
    put(change.old_name);
  }
  end_line();
}

// After a failed put back: which change failed and every one still standing,
// last first, in words, for the user to finish by hand.
[[noreturn]] void say_what_is_left(Code code, Code status) {
  const Journal& journal = run_state.journal;
  put("Putting the files back stopped, code ");
  put_code(code);
  say(". Still to do, in this order:");
  for (unsigned i = journal.change_count; i-- > 0;) say_change(journal.changes[i]);
  host->exit(status);
  __builtin_trap();  // never reached: the host's exit does not return
}

constexpr char kNothingChanged[] = " Nothing was changed.";

[[noreturn]] void say_unreadable(const char* name, Code code) {
  put(name != nullptr ? name : "A file");
  put(" cannot be read, code ");
  put_code(code);
  put(".");
  say(kNothingChanged);
  say_words_for(code, ". ");
  end_with_status(code);
}

// ---- 4 to 7

// A stop under the journal: after the step's own stop message, the folder is
// put back as it was before the run, and one line says so.
[[noreturn]] void stopped_converting(Code code) {
  Code failure = put_back();
  if (failure != kSuccess) say_what_is_left(failure, code);
  if (!host->break_noted()) say_words_for(code, ". Your files are as they were. ");
  host->exit(code);
  __builtin_trap();  // never reached: the host's exit does not return
}

// 5. The backups the conversion makes: none may stand in the folder.
void refuse_backups_in_the_way(bool from_old_layout) {
  bool in_the_way = false;
  for (unsigned name = from_old_layout ? old_settings_backup : settings_backup_121; name < name_count; ++name) {
    if (stands(name)) {
      put(kNames[name]);
      say(" is in the way: converting keeps a backup of that name.");
      in_the_way = true;
    }
  }
  if (!in_the_way) return;
  say("Nothing was changed. Move that file to another folder and run again; if an earlier conversion "
      "succeeded, there is nothing to do.");
  end_with_status(kAccessDenied);
}

// 4. The line for the layout found: what it is and what is done (check:
// would be done), or why it cannot be told.
void say_finding(const LayoutFinding& finding, Request request) {
  bool check = request == Request::check;
  if (finding.layout == Layout::old_layout || finding.layout == Layout::layout121) {
    bool old = finding.layout == Layout::old_layout;
    put(old ? "PALVORIN.INI and PALVORIN.DAT are in the old layout: "
            : "PALVORIN.INI and PALVORIN.DAT are in the 121 layout: ");
    put(check ? "converting would take them to " : "converting them to ");
    put(old ? "the 121 layout, then to the sectioned layout." : "the sectioned layout.");
    say(check ? kNothingChanged : "");
    return;
  }
  if (finding.layout == Layout::sectioned) {
    say(finding.why == Unknown::cut_short
            ? "PALVORIN.INI is sectioned but cut short, and no backups are left. Nothing was changed."
            : "PALVORIN.INI is already in the sectioned layout: nothing to do.");
    return;
  }
  static const char* const kWhy[] = {"no PALVORIN.INI.", "no PALVORIN.DAT.",
                                      "PALVORIN.DAT is neither text (old layout) nor binary (121 layout)."};
  put("Cannot tell the layout: ");
  put(kWhy[static_cast<unsigned>(finding.why) - static_cast<unsigned>(Unknown::no_settings_file)]);
  say(kNothingChanged);
}

[[noreturn]] void convert_the_folder() {
  // 4.
  LayoutFinding finding = check_layout();
  if (finding.why == Unknown::unreadable) say_unreadable(finding.unreadable_name, finding.code);
  say_finding(finding, request());
  if (finding.layout == Layout::cannot_tell || finding.why == Unknown::cut_short) end_with_status(kLayoutUnknown);
  if (finding.layout == Layout::sectioned) end_with_status(kSuccess);
  // 5.
  bool old = finding.layout == Layout::old_layout;
  refuse_backups_in_the_way(old);
  if (only_checking()) end_with_status(kSuccess);
  // 6. A Ctrl-Break noted meanwhile lets the whole run finish.
  start_journal(stopped_converting);
  if (old) convert_old_to_121();
  convert_121_to_sectioned();
  stop_journal();
  // 7.
  if (!host->break_noted()) {
    put("Done: PALVORIN.INI is in the sectioned layout; the originals are kept as ");
    say(old ? "PV_OLD.INI and PV_OLD.DAT, the 121 files as PV_121.INI and PV_121.DAT." : "PV_121.INI and PV_121.DAT.");
  }
  normal_end();
}

[[noreturn]] void after_the_look() {
  Stopped stopped = static_cast<Stopped>(run_state.proof.subject);
  Verdict verdict = verdict_on(stopped);
  if (verdict == Verdict::as_it_is) convert_the_folder();
  if (verdict == Verdict::converted) {
    say("PALVORIN.INI is already in the sectioned layout: nothing to do.");
    end_with_status(kSuccess);
  }
  if (verdict == Verdict::unreadable) say_unreadable(nullptr, run_state.proof.failure);
  // 3. The line that says which conversion stopped, and what is done.
  put(in_121_step(stopped) ? "A conversion to the sectioned layout stopped part-way"
                           : "A conversion to the 121 layout stopped part-way");
  if (verdict == Verdict::cannot_prove) {
    say(", but PALVORIN.INI is not a file it made.");
    say("Nothing was changed: put your own files back under their names by hand.");
    end_with_status(kLayoutUnknown);
  }
  if (only_checking()) {
    say(": converting would put its files back, then convert. Nothing was changed.");
    end_with_status(kSuccess);
  }
  say(": putting its files back, then converting.");
  note_stopped_changes(stopped);
  Code failure = put_back();
  if (failure != kSuccess) say_what_is_left(failure, failure);
  // What was put back may be what an earlier conversion left: the one to the
  // 121 layout, which the one to the sectioned layout followed. Each is
  // picked up once at most.
  Stopped before = in_121_step(stopped) ? stopped_here() : Stopped::none;
  prove_what_it_made(in_121_step(before) ? Stopped::none : before);
}

}  // namespace

Request request_of(unsigned count, const char* const* arguments) {
  if (count == 0) return Request::convert;
  if (count > 1) return Request::unknown;
  struct Word {
    const char* word;
    Request request;
  };
  static const Word kWords[] = {
      {"--check", Request::check},     {"/C", Request::check},   {"/c", Request::check},
      {"--version", Request::version}, {"/V", Request::version}, {"/v", Request::version},
      {"--help", Request::help},       {"/?", Request::help},
  };
  for (const Word& word : kWords) {
    if (same(arguments[0], word.word)) return word.request;
  }
  return Request::unknown;
}

void run_palvorin_upgrade(unsigned count, const char* const* arguments) {
  run_state.argument_count = count;
  run_state.arguments = arguments;
  // 1.
  switch (request()) {
    case Request::unknown:
      say("Unknown argument. Nothing was changed.");
      say(kHelp);
      end_with_status(kUnknownArgument);
    case Request::help:
      say(kHelp);
      end_with_status(kSuccess);
    case Request::version:
      put("palvorin-upgrade ");
      say(kVersion);
      end_with_status(kSuccess);
    default:
      break;
  }
  // 2.
  prove_what_it_made(stopped_here());
}
