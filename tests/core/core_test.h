#pragma once
// The file access runs on real files through the Linux host, wrapped
// (tests/support/host_wrapper.h): a test reads the byte count of each read
// and write request from the wrapper's log, and shortens writes or fails
// reads and closes through it.

#include <vector>

#include "host.h"
#include "host_linux.h"
#include "host_wrapper.h"
#include "test_support.h"

class CoreTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    host = &wrapper.table();
  }

  void TearDown() override {
    host = &linux_host;
    TempDirTest::TearDown();
  }

  // The byte count of every read (or write) request so far.
  std::vector<unsigned> reads() const { return wrapper.counts(HostCall::read); }
  std::vector<unsigned> writes() const { return wrapper.counts(HostCall::write); }

  HostWrapper wrapper{linux_host};
};
