#include "write_fully.h"

Code write_fully(WriteRequest request, HostHandle target, const unsigned char* bytes, unsigned count,
                 unsigned* moved) {
  *moved = 0;
  while (*moved < count) {
    unsigned now = 0;
    Code code = request(target, bytes + *moved, count - *moved, &now);
    *moved += now;
    if (code != kSuccess) return code;
    if (now == 0) break;
  }
  return kSuccess;
}
