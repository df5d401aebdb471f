// Every code a host's error mapping can give has a row in the table of codes
// that users read (docs/codes.txt): a code without one would leave them with
// a number and no advice. The Windows host's mapping is checked the same way
// in host_windows_test.cpp; the memory host's codes by scripts/codes.py check.

#include <errno.h>
#include <gtest/gtest.h>

#include "codes.h"
#include "documented_codes.h"
#include "host_linux.h"

namespace {

TEST(DocumentedCodes, HoldEveryCodeOfTheLinuxMapping) {
  for (LinuxRequest request : {LinuxRequest::name, LinuxRequest::read, LinuxRequest::write}) {
    for (int error = 0; error < 4096; ++error) {
      Code code = code_for_errno(error, request);
      EXPECT_TRUE(documented(code, "linux")) << "errno " << error << " gives code " << int{code};
    }
  }
}

// The DOS host passes DOS's error numbers on as they are (1 to 90, up to
// "required system component not installed" of DOS 5), and a critical error
// as 150 plus its number (0 to 31 in the register that carries it).
TEST(DocumentedCodes, HoldEveryCodeOfTheDosHost) {
  for (unsigned error = 1; error <= 90; ++error) EXPECT_TRUE(documented(error, "dos")) << "DOS error " << error;
  for (unsigned critical = 0; critical <= 31; ++critical) {
    EXPECT_TRUE(documented(kDeviceErrorBase + critical, "dos")) << "critical error " << critical;
  }
}

// The codes every program gives itself, on every system.
TEST(DocumentedCodes, HoldTheProgramsOwnCodes) {
  for (const char* system : {"linux", "dos", "windows", "web"}) {
    for (unsigned code : {2u, 3u, 4u, 5u, 100u, 101u, 102u, 103u, 104u, 105u, 106u, 110u}) {
      EXPECT_TRUE(documented(code, system)) << code << " on " << system;
    }
  }
  for (const char* system : {"linux", "dos", "windows"}) {
    EXPECT_TRUE(documented(kKeyboardInterrupt, system)) << system;
    EXPECT_TRUE(documented(111, system)) << system;
  }
}

}  // namespace
