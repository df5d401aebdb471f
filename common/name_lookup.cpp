#include "name_lookup.h"

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

int compare_names(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b) {
    if (*a == '\0') return 0;
  }
  return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b) ? -1 : 1;
}

bool same_in_any_case(const char* a, const char* b) {
  for (; upper(*a) == upper(*b); ++a, ++b) {
    if (*a == '\0') return true;
  }
  return false;
}

bool NameLookup::consider(const char* entry_name) {
  if (compare_names(entry_name, name) == 0) {
    exact = true;
    return false;
  }
  if (!same_in_any_case(entry_name, name) || (variant && compare_names(entry_name, variant_name) >= 0)) return false;
  // A variant has the asked name's length, which fits.
  unsigned i = 0;
  for (; entry_name[i] != '\0' && i + 1 < kNameSize; ++i) variant_name[i] = entry_name[i];
  variant_name[i] = '\0';
  variant = true;
  return true;
}
