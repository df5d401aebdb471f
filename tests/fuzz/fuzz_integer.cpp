// parse_integer on any token, judged by the plain 64-bit model: the same
// verdict, the same value, and 0 when the token is no number.

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <string_view>

#include "reference.h"
#include "require.h"
#include "text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t value = -1;
  bool accepted = parse_integer(data, static_cast<unsigned>(size), value);
  std::optional<int32_t> expected = reference::parse_integer(std::string_view(reinterpret_cast<const char*>(data), size));
  REQUIRE(accepted == expected.has_value());
  REQUIRE(value == expected.value_or(0));
  return 0;
}
