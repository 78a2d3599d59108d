// The command line on Windows. Windows keeps it as UTF-16 and hands a plain main() a copy in the
// ANSI code page, where characters the code page lacks turn into look-alikes ("１３" into "13") or
// "?". The program takes the UTF-16 arguments instead and reads them as UTF-8, the bytes a POSIX
// system passes, so that every argument means the same, and is named the same in a message, on
// both.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The arguments of wmain() in UTF-8; a lone surrogate becomes U+FFFD.
std::vector<std::string> utf8_arguments(int argc, const wchar_t* const* argv);

}  // namespace platform
