// tuplets: where the notes of a tuplet fall in a tracker pattern.
#include <unistd.h>

#include <cerrno>
#include <cfenv>
#include <clocale>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/command_line.h"
#include "calculator/dialogue.h"
#include "console/console.h"
#include "platform/stream_io.h"
#include "platform/system_console.h"
#ifdef _WIN32
#include "platform/windows/windows_arguments.h"
#endif

namespace {

constexpr int success_status = 0;
constexpr int failure_status = 1;

// One line on standard error, after the program's name. Nothing is left to try when standard
// error cannot be written.
void tell(std::string_view line) {
  platform::write_all(STDERR_FILENO, std::string(message_prefix) + std::string(line) + "\n");
}

// The words for an error, in the words of the GNU C library, so that one fault reads the same on
// every system: the C library of Windows words some of these otherwise, or not at all.
std::string error_text(int error) {
  switch (error) {
    case EBADF:
      return "Bad file descriptor";
    case EISDIR:
      return "Is a directory";
    case EPIPE:
      return "Broken pipe";
    case ENOSPC:
      return "No space left on device";
    case EIO:
      return "Input/output error";
    case EACCES:
      return "Permission denied";
    case EINVAL:
      return "Invalid argument";
    case ENOMEM:
      return "Cannot allocate memory";
    case EFBIG:
      return "File too large";
    case ECONNRESET:
      return "Connection reset by peer";
    default:
      return std::strerror(error);
  }
}

// A standard stream that failed leaves the program nothing to do, and its status must not say
// success: `what` could not be done, for the reason `error` names.
int failed(std::string_view what, int error) {
  tell("cannot " + std::string(what) + ": " + error_text(error));
  return failure_status;
}

// --help, --version and the answers: the text on standard output, before anything of the terminal
// is touched.
int print(std::string_view text) {
  if (const int error = platform::write_all(STDOUT_FILENO, text))
    return failed("write output", error);
  return success_status;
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
      if (const int status = print(text); status != success_status) return status;
      text.clear();
    }
  }
  return print(text);
}

// The status for the way the dialogue ended, told on standard error unless it is success.
int exit_status(const Outcome& outcome) {
  switch (outcome.kind) {
    case Outcome::Kind::another:
    case Outcome::Kind::done:
      return success_status;
    case Outcome::Kind::input_ended:
      tell("input ended before the calculation was done");
      return failure_status;
    case Outcome::Kind::input_failed:
      return failed("read input", outcome.error);
    case Outcome::Kind::output_failed:
      return failed("write output", outcome.error);
  }
  return failure_status;
}

// The terminal shows the screen's bytes, and reads typed characters, in the character set of the
// user's locale. Nothing else follows it: the program classifies bytes itself.
void take_character_locale() {
  std::setlocale(LC_CTYPE, "");
}

int run(int argc, const char* const* argv) {
  // Ties go to the even neighbour in every rounding the placement and the range tests rely on.
  std::fesetround(FE_TONEAREST);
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
  // Only the terminal needs the locale, and reading it takes as long as the rest of an answer.
  take_character_locale();

  platform::SystemConsole terminal;
  Console console;
  console.device = &terminal;
  Outcome outcome = run_dialogue(console);
  // The screen's last bytes go out before the status is decided: a terminal that cannot take them
  // has failed output too. The terminal is put back as the program returns.
  const int output_error = finish_output(console);
  if (outcome.kind == Outcome::Kind::done && output_error != 0)
    outcome = {Outcome::Kind::output_failed, output_error};
  return exit_status(outcome);
}

}  // namespace

#ifdef _WIN32
// Linked with -municode: the arguments as the user typed them, in UTF-16, read as UTF-8.
int wmain(int argc, wchar_t** wide_argv) {
  const std::vector<std::string> arguments = platform::utf8_arguments(argc, wide_argv);
  std::vector<const char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  return run(argc, argv.data());
}
#else
int main(int argc, char** argv) {
  return run(argc, argv);
}
#endif
