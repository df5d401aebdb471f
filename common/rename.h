#pragma once

#include "codes.h"

// Gives the file called old_name the name new_name. Never replaces a file: a
// new name that exists already fails with 5 and leaves both files as they are.
Code rename_file(const char* old_name, const char* new_name);
