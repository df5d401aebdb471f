#include "string255.h"

void String255::append(unsigned char character) {
  if (length < kCapacity) chars[length++] = character;
}

void String255::append(const char* text) {
  while (*text != '\0') append(static_cast<unsigned char>(*text++));
}

void String255::insert(unsigned index, const char* text) {
  if (index >= length) {
    append(text);
    return;
  }
  unsigned inserted = 0;
  while (text[inserted] != '\0') ++inserted;
  // Move the tail right, dropping what falls past the capacity, then fill the gap.
  unsigned new_length = length + inserted > kCapacity ? kCapacity : length + inserted;
  for (unsigned to = new_length; to-- > index + inserted;) chars[to] = chars[to - inserted];
  for (unsigned i = 0; i < inserted && index + i < kCapacity; ++i) {
    chars[index + i] = static_cast<unsigned char>(text[i]);
  }
  length = static_cast<unsigned char>(new_length);
}
