// The command line: --help, --version, and calculations given as arguments, for scripts. Without
// arguments the dialogue runs. Pure: reading the arguments writes nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "calculator/placement.h"

// One calculation given on the command line; every value is a whole number in its range.
struct Tuplet {
  float rows = 0;
  float notes = 0;
  float ticks = 0;
};

enum class CommandLineRequest {
  dialogue,  // no arguments (or only "--"): run the calculator's dialogue
  usage,     // --help or -h
  version,   // --version
  answers,   // ROWS NOTES TICKS ...: write one position line for each
  mistake,   // an option or an argument that cannot be taken: say why and end with status 2
};

struct CommandLine {
  CommandLineRequest request = CommandLineRequest::dialogue;
  std::vector<Tuplet> tuplets;  // answers: all of them, each already checked
  std::string mistake;          // mistake: what goes to standard error, whole lines
};

// Options first, in the order given, wherever they stand: the first of --help, -h, --version and an
// unknown option decides. "--" ends the options. An argument of "-" and a digit or a point (-3,
// -.5) is a number, not an option. Then the numbers, in threes, each one whole number in the
// syntax of the questions, rounded and tested for its range as the questions do; every one is
// checked before any answer is written. argv[0] is the program's name and is not looked at.
CommandLine read_command_line(int argc, const char* const* argv);

// The exit status of a mistake on the command line.
inline constexpr int command_line_mistake_status = 2;
// What begins every line the program writes to standard error.
inline constexpr std::string_view message_prefix = "tuplets: ";

// The usage that --help prints, with "\n" line ends.
std::string_view usage_text();

// "tuplets X.Y.Z\n", the version that CMake's project() names.
std::string version_text();

// Appends the answer to one calculation given on the command line: its position line without the
// last blank, and "\n". The buffer is the position line's working room.
void append_answer(std::string& text, const Tuplet& tuplet, PositionLineBuffer& buffer);
