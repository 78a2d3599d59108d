// Runs of the real program on pipes whose every byte is known: the POSIX tests check them, and
// the Windows build is compared byte for byte with the POSIX one on the same runs.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct KnownRun {
  std::string name;
  std::vector<std::string> arguments;
  std::string input;   // standard input: a pipe that holds this, then ends
  std::string output;  // standard output, exactly
  std::string errors;  // standard error, exactly
  int status = 0;
};
// A run's name in GoogleTest's messages.
void PrintTo(const KnownRun& run, std::ostream* out);

// A calculation that takes these values, as piped output shows it: the empty line, the position
// line, and the question asked `asks` times. With the input a pipe nothing is echoed and no prompt
// is written for the numbers.
struct Accepted {
  int rows;
  int notes;
  int ticks;
  int asks = 1;
};
// The title, then the calculations.
std::string shown(const std::vector<Accepted>& calculations);

// The answer to one calculation on the command line: the position line without its last blank.
std::string answer_line(float rows, float notes, float ticks);

// The command line: answers, mistakes and options. The input holds a calculation that the dialogue
// would take, had it started.
std::vector<KnownRun> command_line_runs();
// The dialogue on pipes: each input ends with an accepted "n", so every run ends with status 0 and
// nothing on standard error.
std::vector<KnownRun> piped_dialogue_runs();
// How piped input can end, and what the program does then. Standard output always ends with a whole
// line: a question the input ended at has its line ended, as after an answer. The status tells
// whether the last calculation was done.
std::vector<KnownRun> piped_ending_runs();
