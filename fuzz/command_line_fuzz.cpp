// The command line: any arguments give exactly one request; a mistake is one line on standard
// error (two with the pointer to --help); answers come only for a count of numbers that is a
// multiple of three, every value in its range, and each answer is one line without a blank at its
// end.
//
// Input: the arguments, each ended by a zero byte (a last one without it counts too).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/command_line.h"

namespace {

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "command line: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments = {"tuplets"};
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    arguments.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  argv.push_back(nullptr);

  const CommandLine command_line =
      read_command_line(static_cast<int>(arguments.size()), argv.data());
  switch (command_line.request) {
    case CommandLineRequest::mistake: {
      const std::string& message = command_line.mistake;
      require(message.rfind("tuplets: ", 0) == 0, "a mistake without the program's name");
      require(!message.empty() && message.back() == '\n', "a mistake without its line end");
      const std::size_t first_line_end = message.find('\n');
      const bool one_line = first_line_end + 1 == message.size();
      const bool with_pointer =
          message.substr(first_line_end + 1) == "Try 'tuplets --help' for more information.\n";
      require(one_line || with_pointer, "a mistake of more than one line");
      require(command_line.tuplets.empty(), "answers beside a mistake");
      break;
    }
    case CommandLineRequest::answers: {
      require(!command_line.tuplets.empty(), "no answer to give");
      require(command_line.tuplets.size() * 3 <= arguments.size() - 1, "more answers than numbers");
      PositionLineBuffer buffer;
      for (const Tuplet& tuplet : command_line.tuplets) {
        require(tuplet.rows >= 3 && tuplet.rows <= 256, "rows out of range");
        require(tuplet.notes >= 2 && tuplet.notes <= tuplet.rows - 1, "notes out of range");
        require(tuplet.ticks >= 1 && tuplet.ticks <= 256, "ticks out of range");
        std::string answer;
        append_answer(answer, tuplet, buffer);
        require(answer.size() >= 2 && answer.rfind("0:0", 0) == 0, "an answer without 0:0");
        require(answer.back() == '\n' && answer[answer.size() - 2] != ' ',
                "an answer with a blank at its end");
        require(answer.find('\n') == answer.size() - 1, "an answer of more than one line");
      }
      break;
    }
    case CommandLineRequest::dialogue:
    case CommandLineRequest::usage:
    case CommandLineRequest::version:
      require(command_line.tuplets.empty() && command_line.mistake.empty(),
              "answers or a mistake beside another request");
      break;
  }
  return 0;
}
