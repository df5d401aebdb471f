// The text reader on any file, with any sequence of reads, through reads of
// any chunk size: every line and number must be what the plain model reads,
// and the reader's invariants hold.
//
// Input: byte 0 the largest read the host serves (0: whole blocks), byte 1 the
// number n of reads, then n bytes each choosing a read (line, integer, integer
// and end of line), then the file.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>

#include "fuzz_host.h"
#include "reference.h"
#include "require.h"
#include "text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  unsigned chunk = data[0] % 129;
  size_t read_count = data[1];
  if (size < 2 + read_count) return 0;
  const uint8_t* reads = data + 2;
  std::string_view bytes(reinterpret_cast<const char*>(reads + read_count), size - 2 - read_count);

  fuzz_host::reset();
  if (chunk != 0) fuzz_host::wrapper().read_limit = chunk;
  fuzz_host::put_file("TEXT.TXT", fuzz_host::Bytes(bytes.begin(), bytes.end()));
  host = &fuzz_host::wrapper().table();

  TextFile file{};
  REQUIRE(file.open_for_reading("TEXT.TXT") == kSuccess);
  reference::TextReader model(bytes);
  for (size_t i = 0; i < read_count; ++i) {
    bool was_at_end = model.at_end();
    switch (reads[i] % 3) {
      case 0: {
        String255 line;
        REQUIRE(file.read_line(line) == kSuccess);
        std::string_view text(reinterpret_cast<const char*>(line.chars), line.length);
        REQUIRE(text.size() <= 255);
        REQUIRE(text.find('\r') == std::string_view::npos);
        REQUIRE(text.find('\x1A') == std::string_view::npos);
        REQUIRE(!was_at_end || text.empty());
        REQUIRE(text == model.read_line());
        break;
      }
      case 1:
      case 2: {
        bool end_line = reads[i] % 3 == 2;
        int32_t value = -1;
        Code code = end_line ? file.read_integer_and_end_line(value) : file.read_integer(value);
        std::optional<int32_t> expected = end_line ? model.read_integer_and_end_line() : model.read_integer();
        REQUIRE(code == (expected ? kSuccess : kInvalidNumber));
        REQUIRE(value == expected.value_or(0));
        REQUIRE(!was_at_end || (code == kSuccess && value == 0));
        break;
      }
    }
  }
  REQUIRE(file.close() == kSuccess);
  REQUIRE(fuzz_host::open_files() == 0);
  return 0;
}
