# documented_codes.h in the build folder: the rows of docs/codes.txt, the table
# of codes that users read, for the tests that check that every code a host's
# error mapping can give is in it. Configuring again follows the file.
set(upgrade_codes_file ${PROJECT_SOURCE_DIR}/docs/codes.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${upgrade_codes_file})
file(STRINGS ${upgrade_codes_file} upgrade_codes_fields REGEX "^(Code|Systems):")
set(upgrade_documented_codes "")
foreach(field IN LISTS upgrade_codes_fields)
  if(field MATCHES "^Code: *([0-9]+)(-([0-9]+))?$")
    set(low ${CMAKE_MATCH_1})
    set(high "${CMAKE_MATCH_3}")
    if("${high}" STREQUAL "")
      set(high ${low})
    endif()
  elseif(field MATCHES "^Systems: *(.*)$")
    string(APPEND upgrade_documented_codes "    {${low}, ${high}, \" ${CMAKE_MATCH_1} \"},\n")
  else()
    message(FATAL_ERROR "docs/codes.txt: a field this build does not read: ${field}")
  endif()
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/documented_codes.h CONTENT [[
#pragma once
// The rows of docs/codes.txt, written by cmake/DocumentedCodes.cmake.

#include <string.h>

struct DocumentedCodes {
  unsigned low, high;
  const char* systems;  // " linux dos windows web ", those where a run can end with these codes
};

inline constexpr DocumentedCodes kDocumentedCodes[] = {
@upgrade_documented_codes@};

// True when the table has a row for `code` on `system` (linux, dos, windows, web).
inline bool documented(unsigned code, const char* system) {
  char word[16] = " ";
  strncat(word, system, sizeof word - 3);
  strcat(word, " ");
  for (const DocumentedCodes& row : kDocumentedCodes) {
    if (row.low <= code && code <= row.high && strstr(row.systems, word) != nullptr) return true;
  }
  return false;
}
]] @ONLY)
