// tuplets: where the notes of a tuplet fall in a tracker pattern.
#include <unistd.h>

#include <cfenv>
#include <clocale>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/command_line.h"
#include "calculator/dialogue.h"
#include "console/console.h"
#include "platform/stream_io.h"
#include "platform/terminal.h"

namespace {

// --help, --version and the answers: the text on standard output, before anything of the terminal
// is touched. Output that cannot be written ends the program as any failed output does.
int print(std::string_view text) {
  if (const int error = platform::write_all(STDOUT_FILENO, text))
    platform::end_for_failed_output(error);
  return 0;
}

// The answers to the calculations given on the command line, in pieces of about 64 KiB: a long
// table needs neither one write per line nor all of its text at once.
int print_answers(const std::vector<Tuplet>& tuplets) {
  constexpr std::size_t piece = std::size_t{1} << 16;
  std::string text;
  text.reserve(piece + max_position_line_size + 1);
  PositionLineBuffer buffer;
  for (const Tuplet& tuplet : tuplets) {
    append_answer(text, tuplet, buffer);
    if (text.size() >= piece) {
      print(text);
      text.clear();
    }
  }
  return print(text);
}

// Whether every argument is plain ASCII, whose white space is the same in every locale.
bool arguments_are_ascii(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    for (const char* c = argv[i]; *c != '\0'; ++c) {
      if (static_cast<unsigned char>(*c) > 127) return false;
    }
  }
  return true;
}

// Character classification and case mapping follow the user's locale; nothing else does.
void take_character_locale() {
  std::setlocale(LC_CTYPE, "");
}

}  // namespace

int main(int argc, char** argv) {
  // Ties go to the even neighbour in every rounding the placement and the range tests rely on.
  std::fesetround(FE_TONEAREST);
  // Numbers on the command line are read under the locale too, as at the questions; but reading it
  // takes as long as the rest of an answer, and only a byte above 127 could be classified
  // differently, so plain arguments are read without it.
  const bool ascii_arguments = arguments_are_ascii(argc, argv);
  if (!ascii_arguments) take_character_locale();

  const CommandLine command_line = read_command_line(argc, argv);
  switch (command_line.request) {
    case CommandLineRequest::usage:
      return print(usage_text());
    case CommandLineRequest::version:
      return print(version_text());
    case CommandLineRequest::mistake:
      // Nothing is left to try when standard error cannot be written.
      platform::write_all(STDERR_FILENO, command_line.mistake);
      return command_line_mistake_status;
    case CommandLineRequest::answers:
      return print_answers(command_line.tuplets);
    case CommandLineRequest::dialogue:
      break;
  }
  if (ascii_arguments) take_character_locale();

  platform::Terminal terminal;
  Console console;
  console.device = &terminal;
  clear_screen(console);
  write_text(console, "QUV's tuplet calculator for trackers", true);
  for (;;)
    run_calculation(console);
}
