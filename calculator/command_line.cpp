#include "calculator/command_line.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "calculator/questions.h"
#include "calculator/version.h"
#include "console/number_syntax.h"

namespace {

// What --help prints: a screenful, the rest is the manual page's (on Windows, the README's, which
// comes beside the program in its zip). Every statement here is one the program keeps; on POSIX
// systems doc/tuplets.1 says the same at more length, and tests/documentation_test.cpp keeps the
// two in step.
constexpr std::string_view usage_forms = R"usage(Usage: tuplets
  or:  tuplets ROWS NOTES TICKS [ROWS NOTES TICKS]...
  or:  tuplets -h | --help | --version
Where N notes spread evenly over R rows of T ticks fall in a tracker pattern.

Without arguments it asks Rows? (3 to 256), Notes? (2 to rows - 1) and Ticks
per row? (1 to 256), writes a line of each note's row and tick (in hexadecimal)
)usage";

// A terminal has a key that ends the input; the Windows console has none.
#ifdef _WIN32
constexpr std::string_view usage_input = R"usage(and asks Another? (y/n). From a file or a pipe it reads the numbers without
asking.
)usage";
#else
constexpr std::string_view usage_input = R"usage(and asks Another? (y/n). Ctrl+D on an empty answer ends the input. From a file
or a pipe it reads the numbers without asking.
)usage";
#endif

constexpr std::string_view usage_rest = R"usage(With arguments it writes such a line for every three numbers, and nothing else
(tuplets 13 4 6 prints 0:0 3:2 6:3 9:4).

Options:
  -h, --help   print this text and exit
  --version    print the version and exit
  --           end the options: every argument after it is a number

Exit status:
  0  the answer n, the input ended at "Another? (y/n)", or arguments answered
  1  the input ended at a number, or reading or writing failed; stderr says why
  2  a mistake on the command line; stderr says which

)usage";

// Where the rest is told: the manual page installed with the program, or the README beside it.
#ifdef _WIN32
constexpr std::string_view usage_see_also =
    "See README.txt beside tuplets.exe for the numbers, the keys and piped use.\n";
#else
constexpr std::string_view usage_see_also =
    "See tuplets(1) for the numbers, the keys, resizing and piped use.\n";
#endif

constexpr std::string_view try_help = "Try 'tuplets --help' for more information.\n";

CommandLine mistake(std::string line, bool try_help_too) {
  CommandLine result;
  result.request = CommandLineRequest::mistake;
  result.mistake = std::string(message_prefix) + line + "\n";
  if (try_help_too) result.mistake += try_help;
  return result;
}

CommandLine request(CommandLineRequest what) {
  CommandLine result;
  result.request = what;
  return result;
}

// An argument as it goes into a message: control bytes as C escapes, so that the message stays one
// line whatever the argument holds.
std::string shown(std::string_view argument) {
  constexpr char hex_digits[] = "0123456789abcdef";
  std::string text;
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      text += "\\n";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\t') {
      text += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      text += "\\x";
      text += hex_digits[byte >> 4];
      text += hex_digits[byte & 15];
    } else {
      text += c;
    }
  }
  return text;
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// --- Options.

// A long option: a whole name or the start of one ("--vers"), as GNU tools take them.
CommandLine long_option(std::string_view argument) {
  const std::string_view given = argument.substr(2);
  const std::size_t equals = given.find('=');
  const std::string_view name = given.substr(0, equals);
  for (const auto& [option, what] :
       {std::pair{std::string_view("help"), CommandLineRequest::usage},
        std::pair{std::string_view("version"), CommandLineRequest::version}}) {
    if (name.empty() || option.substr(0, name.size()) != name) continue;
    if (equals != std::string_view::npos) {
      return mistake("option '--" + std::string(option) + "' doesn't allow an argument", true);
    }
    return request(what);
  }
  return mistake("unrecognized option '" + shown(argument) + "'", true);
}

// Short options after one "-", which may stand together as in "-hx": only -h is known, and the
// first decides.
CommandLine short_options(std::string_view argument) {
  const std::string_view first = argument.substr(1, 1);
  if (first == "h") return request(CommandLineRequest::usage);
  return mistake("invalid option -- '" + shown(first) + "'", true);
}

// An argument of "-" and a digit or a point is a negative number: no option begins that way.
bool is_negative_number(std::string_view argument) {
  return argument.size() >= 2 && argument[0] == '-' &&
         ((argument[1] >= '0' && argument[1] <= '9') || argument[1] == '.');
}

// --- The numbers.

// A question's name as messages use it, inside a sentence: "Ticks per row" as "ticks per row".
// The names are ASCII, whatever the locale.
std::string named(std::string_view question_name) {
  std::string name(question_name);
  if (!name.empty() && name[0] >= 'A' && name[0] <= 'Z')
    name[0] = static_cast<char>(name[0] - 'A' + 'a');
  return name;
}

std::string whole_text(float value) {
  return std::to_string(static_cast<long>(value));
}

// `condition` says what the range depends on, when it depends on an earlier answer.
std::string range_text(const Question& question, std::string_view condition) {
  return whole_text(question.lowest) + " to " + whole_text(question.highest) +
         std::string(condition);
}

// The value of one argument, rounded as the questions round it and tested against the range; the
// message when it cannot be taken.
struct Answer {
  float value = 0;
  std::string mistake;  // empty when the value is taken
};

Answer take_number(std::string_view argument, const Question& question,
                   std::string_view condition = {}) {
  const std::optional<float> typed = whole_number(argument);
  if (!typed) {
    // A number that only its length keeps out says so: its digits alone look right.
    const std::string why = trimmed(argument).size() > item_limit
                                ? ", longer than " + std::to_string(item_limit) + " characters"
                                : "";
    return {0, named(question.name) + " must be a number from " + range_text(question, condition) +
                   " (got '" + shown(argument) + "'" + why + ")"};
  }
  const auto value = static_cast<float>(round_to_int16(*typed));
  if (in_range(value, question)) return {value, {}};

  std::string got = shown(trimmed(argument));
  // Say what a number within the 16-bit range came to, when the text does not show it; beyond
  // that range there is no whole number to name.
  if (std::fabs(*typed) < 32767.5f && got != whole_text(value)) {
    const bool whole = static_cast<float>(static_cast<int>(*typed)) == *typed;
    got += (whole ? ", which is " : ", which rounds to ") + whole_text(value);
  }
  return {0, named(question.name) + " must be " + range_text(question, condition) + " (got " + got +
                 ")"};
}

// Checks one calculation's three arguments; the message of the first that cannot be taken.
Answer take_tuplet(const std::string_view* arguments, Tuplet& tuplet) {
  const Answer rows = take_number(arguments[0], rows_question);
  if (!rows.mistake.empty()) return rows;
  tuplet.rows = rows.value;
  const std::string condition =
      " when " + named(rows_question.name) + " is " + whole_text(rows.value);
  const Answer notes = take_number(arguments[1], notes_question(rows.value), condition);
  if (!notes.mistake.empty()) return notes;
  tuplet.notes = notes.value;
  const Answer ticks = take_number(arguments[2], ticks_question);
  if (!ticks.mistake.empty()) return ticks;
  tuplet.ticks = ticks.value;
  return {};
}

}  // namespace

CommandLine read_command_line(int argc, const char* const* argv) {
  std::vector<std::string_view> numbers;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (options_ended || argument.size() < 2 || argument[0] != '-' ||
        is_negative_number(argument)) {
      numbers.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else {
      return argument[1] == '-' ? long_option(argument) : short_options(argument);
    }
  }
  if (numbers.empty()) return request(CommandLineRequest::dialogue);

  const std::size_t left_over = numbers.size() % 3;
  if (left_over != 0) {
    std::string given;
    for (std::size_t i = numbers.size() - left_over; i < numbers.size(); ++i) {
      if (!given.empty()) given += ' ';
      given += shown(numbers[i]);
    }
    const std::string missing = left_over == 1
                                    ? named(notes_name) + " and " + named(ticks_question.name)
                                    : named(ticks_question.name);
    return mistake("missing " + missing + " after '" + given + "'", true);
  }

  CommandLine result = request(CommandLineRequest::answers);
  const std::size_t count = numbers.size() / 3;
  result.tuplets.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Answer checked = take_tuplet(&numbers[3 * i], result.tuplets[i]);
    if (checked.mistake.empty()) continue;
    // Among several calculations, say which one.
    return mistake(count == 1 ? checked.mistake
                              : "calculation " + std::to_string(i + 1) + ": " + checked.mistake,
                   false);
  }
  return result;
}

std::string_view usage_text() {
  static const std::string usage = std::string(usage_forms) + std::string(usage_input) +
                                   std::string(usage_rest) + std::string(usage_see_also);
  return usage;
}

std::string version_text() {
  return "tuplets " + std::string(tuplets_version) + "\n";
}

void append_answer(std::string& text, const Tuplet& tuplet, PositionLineBuffer& buffer) {
  std::string_view line = write_position_line(tuplet.rows, tuplet.notes, tuplet.ticks, buffer);
  // Every token ends in a blank; the line on its own has none at its end.
  if (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  text += line;
  text += '\n';
}
