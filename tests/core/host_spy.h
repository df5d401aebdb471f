#pragma once
// The file access runs on real files through a host table of the test's own:
// every call goes on to the Linux host, and the table notes the size of each
// read and write request and can shorten writes, fail reads and fail closes.

#include <limits>
#include <vector>

#include "host.h"
#include "host_linux.h"
#include "test_support.h"

struct HostSpy {
  std::vector<unsigned> reads;   // the byte count of every read request
  std::vector<unsigned> writes;  // the byte count of every write request
  unsigned write_limit = std::numeric_limits<unsigned>::max();  // a write moves at most this many bytes
  Code read_code = kSuccess;   // a read reports this instead of reading
  Code close_code = kSuccess;  // a close closes the file, then reports this
};

inline HostSpy spy;

class CoreTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    spy = HostSpy{};
    table_ = linux_host;
    table_.read = [](HostHandle handle, unsigned char* buffer, unsigned count, unsigned* moved) {
      spy.reads.push_back(count);
      *moved = 0;
      return spy.read_code != kSuccess ? spy.read_code : linux_host.read(handle, buffer, count, moved);
    };
    table_.write = [](HostHandle handle, const unsigned char* buffer, unsigned count, unsigned* moved) {
      spy.writes.push_back(count);
      return linux_host.write(handle, buffer, count < spy.write_limit ? count : spy.write_limit, moved);
    };
    table_.close = [](HostHandle handle) {
      Code code = linux_host.close(handle);
      return spy.close_code != kSuccess ? spy.close_code : code;
    };
    host = &table_;
  }

  void TearDown() override {
    host = &linux_host;
    TempDirTest::TearDown();
  }

  Host table_{};
};
