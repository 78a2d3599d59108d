#include "calculator/dialogue.h"

#include <optional>
#include <string>
#include <string_view>

#include "calculator/placement.h"
#include "calculator/questions.h"

namespace {

using Kind = Outcome::Kind;

// `kind`, unless a standard stream has failed: the failure ends the dialogue whatever else
// happened, and a question that got no answer got none for that reason.
Outcome unless_failed(const Console& console, Kind kind) {
  switch (console.failure.stream) {
    case FailedStream::input:
      return {Kind::input_failed, console.failure.error};
    case FailedStream::output:
      return {Kind::output_failed, console.failure.error};
    case FailedStream::none:
      break;
  }
  return {kind};
}

// Asks until the typed value, rounded to a whole number, lies in the question's range; a rejected
// value brings the same question again with nothing else written. None when no answer came.
std::optional<float> ask_whole_number(Console& console, const Question& question) {
  for (;;) {
    const std::optional<float> typed = read_number(console, question.name);
    if (!typed) return std::nullopt;
    const auto value = static_cast<float>(round_to_int16(*typed));
    if (in_range(value, question)) return value;
  }
}

// Upper-cases the ASCII letters byte by byte; every other byte stays as it is, whatever the locale
// or code page, so that an answer means the same on every system.
std::string upper_cased(std::string text) {
  for (char& byte : text) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  return text;
}

// Asks "Another? (y/n) " until the answer is y, Y, n or N; true for yes. None when no answer came.
std::optional<bool> ask_another(Console& console) {
  for (;;) {
    const std::optional<std::string> answer =
        read_line(console, "Another? (y/n) ", QuestionSuffix::no, LineEnd::yes);
    if (!answer) return std::nullopt;
    const std::string upper = upper_cased(*answer);
    if (upper == "Y") return true;
    if (upper == "N") return false;
  }
}

}  // namespace

void show_title(Console& console) {
  clear_screen(console);
  write_text(console, "QUV's tuplet calculator for trackers", LineEnd::yes);
}

Outcome run_calculation(Console& console) {
  write_text(console, "", LineEnd::yes);
  const std::optional<float> rows = ask_whole_number(console, rows_question);
  if (!rows) return unless_failed(console, Kind::input_ended);
  const std::optional<float> notes = ask_whole_number(console, notes_question(*rows));
  if (!notes) return unless_failed(console, Kind::input_ended);
  const std::optional<float> ticks = ask_whole_number(console, ticks_question);
  if (!ticks) return unless_failed(console, Kind::input_ended);
  write_text(console, position_line(*rows, *notes, *ticks), LineEnd::no);
  write_text(console, "", LineEnd::yes);
  // No answer here is the input's end, which leaves nothing undone; and output that failed after
  // the answer ends the dialogue all the same.
  const std::optional<bool> another = ask_another(console);
  return unless_failed(console, another == true ? Kind::another : Kind::done);
}

Outcome run_dialogue(Console& console) {
  show_title(console);
  Outcome outcome;
  do {
    outcome = run_calculation(console);
  } while (outcome.kind == Kind::another);
  return outcome;
}
