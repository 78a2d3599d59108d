// What a screen shows, row by row as text, for comparing in tests.
#pragma once

#include <string>
#include <vector>

#include "tests/support/memory_console.h"

using Rows = std::vector<std::string>;

// Rows with their trailing blanks dropped.
Rows trimmed(Rows rows);

// Every buffer row as its bytes, trailing blanks dropped.
Rows screen_rows(const platform::MemoryConsole& screen);
