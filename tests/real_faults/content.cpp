#include "content.h"

namespace faults {

namespace {

constexpr size_t kSlotSize = 30;
constexpr size_t kSlotCount = 20;

std::string flag(bool on) { return on ? "True" : "False"; }

// A number written into a 14-character zone of a settings line 1.
std::string zone(const std::string& number) { return number + std::string(14 - number.size(), ' '); }

// The fixed ending that upgradeold gives line 1.
constexpr char kLineOneEnding[] = "            1 ";

}  // namespace

Bytes whole_blocks(const Bytes& text, size_t room) {
  return text.substr(0, std::min(room, text.size()) / kBlock * kBlock);
}

Bytes phone_book_121(const std::vector<std::string>& texts) {
  Bytes bytes;
  for (size_t slot = 0; slot < kSlotCount; ++slot) {
    std::string text = slot < texts.size() ? texts[slot] : "";
    if (text.size() > kSlotSize - 2) ADD_FAILURE() << "no room in a slot for " << text;
    bytes.resize(slot * kSlotSize, '\0');
    bytes += static_cast<char>(text.size());
    bytes += '\0';
    bytes += text;
  }
  return bytes;
}

Bytes entry_lines(const Bytes& phone_book) {
  Bytes bytes;
  for (size_t slot = 0; slot < kSlotCount; ++slot) {
    size_t offset = slot * kSlotSize;
    size_t length = static_cast<unsigned char>(phone_book.at(offset));
    std::string text = phone_book.substr(offset + 2, length);
    if (!text.empty()) bytes += lines({(slot % 2 == 0 ? "Name" : "Number") + std::to_string(slot / 2) + "=" + text});
  }
  return bytes;
}

Bytes settings_section(const Settings& s) {
  return lines({"[Settings]", "MiniChecked=" + flag(s.mini_checked), "RedialChecked=" + flag(s.redial_checked),
                "Port=" + s.port, "Sound=" + flag(s.sound), "RedialDelay=" + std::to_string(s.redial_delay),
                "RedialNumber=" + std::to_string(s.redial_number), "InitString=" + s.init,
                "HangupString=" + s.hangup, "DialString=" + s.dial, "SoundString=" + s.sound_string, "",
                "[Page 1]"});
}

Bytes sectioned(const Settings& settings, const Bytes& phone_book) {
  return settings_section(settings) + entry_lines(phone_book);
}

Bytes settings_121() {
  return settings_121_from_old(zone(" 0") + zone(" 0") + zone("-1") + zone("-1") + zone(" 2") + zone("-1") +
                               kLineOneEnding);
}

Settings settings_121_values() {
  return Settings{.mini_checked = true,
                  .redial_checked = true,
                  .port = "2",
                  .sound = true,
                  .redial_delay = 30,
                  .redial_number = 3,
                  .init = "ATZ",
                  .hangup = "ATH0",
                  .dial = "ATDT",
                  .sound_string = "ATM0"};
}

std::vector<std::string> phone_book_texts() {
  return {"Ann Archer", "555-0101",   "Bert Brown",  "555-0102", "Cecil Clay", "555-0103", "Dora Dunn",
          "555-0104",   "",           "",            "Ed Eames", "",           "",         "555-0107",
          "Fay Fox",    "555-0108",   "Gus Gray",    "555-0109", "Hermione Halvorsen-Hartmann.", "+49 30 1234567 ext. 89012345"};
}

Bytes old_settings() {
  // Zones 1 to 3, the port and the start of the sound flag's zone: 59 characters.
  return lines({zone(" 0") + zone(" 0") + zone("-1") + zone(" 2") + "-1 ", " 45            5 ", "AT&F"});
}

Bytes old_settings_converted() {
  // The old line with RedialChecked on inserted as zone 4: 87 characters.
  return settings_121_from_old(zone(" 0") + zone(" 0") + zone("-1") + zone("-1") + zone(" 2") + "-1 " +
                               kLineOneEnding);
}

std::string converted_line_1(const std::string& old_line_1) {
  std::string line = old_line_1;
  line.insert(std::min<size_t>(42, line.size()), zone("-1"));
  return (line + kLineOneEnding).substr(0, 255);
}

Bytes settings_121_from_old(const std::string& line_1) {
  return lines({line_1, " 30            3 ", "ATZ", "ATH0", "ATDT", "ATM0"});
}

Bytes old_phone_book() {
  Bytes bytes;
  for (const std::string& text : phone_book_texts()) bytes += lines({text});
  return bytes;
}

Listing inputs_121() {
  return {{"PALVORIN.INI", file(settings_121())}, {"PALVORIN.DAT", file(phone_book_121(phone_book_texts()))}};
}

Listing converted_121() {
  Bytes phone_book = phone_book_121(phone_book_texts());
  return {{"PALVORIN.INI", file(sectioned(settings_121_values(), phone_book))},
          {"PV_121.INI", file(settings_121())},
          {"PV_121.DAT", file(phone_book)}};
}

Listing inputs_old() { return {{"PALVORIN.INI", file(old_settings())}, {"PALVORIN.DAT", file(old_phone_book())}}; }

Listing converted_old() {
  return {{"PALVORIN.INI", file(old_settings_converted())},
          {"PALVORIN.DAT", file(phone_book_121(phone_book_texts()))},
          {"PV_OLD.INI", file(old_settings())},
          {"PV_OLD.DAT", file(old_phone_book())}};
}

}  // namespace faults
