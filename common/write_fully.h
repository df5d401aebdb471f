#pragma once
// The loop that every host's writes share: a system may move fewer bytes than
// asked (a signal, a pipe, a console), so the rest is asked for again.

#include "codes.h"
#include "host.h"

// One write request of a host's system: moves up to count bytes to the target
// and sets *moved to how many; kSuccess or the failure's code.
using WriteRequest = Code (*)(HostHandle target, const unsigned char* bytes, unsigned count, unsigned* moved);

// Makes requests until all count bytes have moved, a request moves none (a
// full disk, or an output that takes no more: *moved tells how far it got) or
// one fails (its code). *moved is the bytes moved in all.
Code write_fully(WriteRequest request, HostHandle target, const unsigned char* bytes, unsigned count,
                 unsigned* moved);
