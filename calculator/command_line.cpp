#include "calculator/command_line.h"

#include "calculator/version.h"

namespace {

// What --help prints. Every statement here is one the program keeps; doc/tuplets.1 says the same
// at more length.
constexpr std::string_view usage = R"usage(Usage: tuplets [--help | -h | --version]

tuplets works out where the notes of a tuplet fall in a tracker pattern: N notes
spread evenly over R rows of T ticks each. It asks three questions, each again
until the answer is in range:

  Rows?            rows the tuplet spans, 3 to 256
  Notes?           notes of the tuplet, 2 to rows - 1
  Ticks per row?   ticks of one row (the speed), 1 to 256

and answers with one line: each note's row in decimal, a colon, and the tick in
that row in hexadecimal. For 13 rows, 4 notes and 6 ticks per row it prints

  0:0 3:2 6:3 9:4

the first note on row 0 at tick 0, the second on row 3 at tick 2, the third on
row 6 at tick 3, the fourth on row 9 at tick 4. Then "Another? (y/n)" asks: y
for another calculation, n to stop.

Numbers: decimals, rounded to the nearest whole number with halves to the even
one (2.5 gives 2, 3.5 gives 4); an exponent with E or D (1e2 and 1d2 give 100);
&H, &O and &B for hexadecimal, octal and binary (&HFF is 255, &O17 is 15, &B101
is 5). A line without a number counts as 0.

Keys while typing: Left, Right, Home and End move along the line; Up and Down
move by a row of the screen; Backspace and Delete remove a character; Tab
inserts spaces up to the next multiple of eight; Esc clears the line; Enter
ends it. Ctrl+C or Ctrl+\ stops the calculator at once.

Piped use: when standard input is a file or a pipe, no prompts are written and
the numbers are read from it, several to a line if you like, separated by
blanks or commas; the answer to "Another? (y/n)" is what follows the last
number on its line, or the next line when nothing does:

  printf '13 4 6\nn\n' | tuplets

Exit status:
  0  the answer n, or the input ended at "Another? (y/n)"; also after --help
     and --version
  1  the input ended while a number was asked for (the calculation was not
     done), or standard output could not be written; a line on standard
     error says which

Options:
  -h, --help   print this text and exit
  --version    print the version and exit
Any other argument is ignored.
)usage";

}  // namespace

CommandLineRequest command_line_request(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") return CommandLineRequest::usage;
    if (argument == "--version") return CommandLineRequest::version;
  }
  return CommandLineRequest::calculate;
}

std::string_view usage_text() {
  return usage;
}

std::string version_text() {
  return "tuplets " + std::string(tuplets_version) + "\n";
}
