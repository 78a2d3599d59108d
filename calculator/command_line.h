// The two command-line arguments the program answers before the calculator starts: --help (or -h)
// and --version. Every other argument is ignored.
#pragma once

#include <string>
#include <string_view>

enum class CommandLineRequest {
  calculate,  // no --help, -h or --version: run the calculator
  usage,      // --help or -h
  version,    // --version
};

// The first of --help, -h and --version among the arguments decides; without any of them the
// calculator runs. argv[0] is the program's name and is not looked at.
CommandLineRequest command_line_request(int argc, const char* const* argv);

// The usage that --help prints, with "\n" line ends.
std::string_view usage_text();

// "tuplets X.Y.Z\n", the version that CMake's project() names.
std::string version_text();
