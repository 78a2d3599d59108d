// tuplets: where the notes of a tuplet fall in a tracker pattern.
#include <unistd.h>

#include <cfenv>
#include <clocale>
#include <string_view>

#include "calculator/command_line.h"
#include "calculator/dialogue.h"
#include "console/console.h"
#include "platform/stream_io.h"
#include "platform/terminal.h"

namespace {

// --help and --version: the text on standard output, before anything of the terminal is touched.
// Output that cannot be written ends the program as any failed output does.
int print(std::string_view text) {
  if (const int error = platform::write_all(STDOUT_FILENO, text))
    platform::end_for_failed_output(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  switch (command_line_request(argc, argv)) {
    case CommandLineRequest::usage:
      return print(usage_text());
    case CommandLineRequest::version:
      return print(version_text());
    case CommandLineRequest::calculate:
      break;
  }

  // Ties go to the even neighbour in every rounding the placement and the range tests rely on.
  std::fesetround(FE_TONEAREST);
  // Character classification and case mapping follow the user's locale; nothing else does.
  std::setlocale(LC_CTYPE, "");

  platform::Terminal terminal;
  Console console;
  console.device = &terminal;
  clear_screen(console);
  write_text(console, "QUV's tuplet calculator for trackers", true);
  for (;;)
    run_calculation(console);
}
