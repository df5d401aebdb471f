#include "rename.h"

#include "host.h"

Code rename_file(const char* old_name, const char* new_name) { return host->rename(old_name, new_name); }
