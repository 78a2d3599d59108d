// The three numbers of a calculation: each question's name and the range that its answer, rounded
// to a whole number, must lie in. The dialogue asks by these names, the command line names them in
// its messages, and the position line is written for answers in these ranges.
#pragma once

#include <string_view>

struct Question {
  std::string_view name;  // the prompt, without the question suffix
  float lowest;
  float highest;
};

inline constexpr Question rows_question{"Rows", 3, 256};
// Its range depends on the rows just accepted: fewer notes than rows.
inline constexpr std::string_view notes_name = "Notes";
constexpr Question notes_question(float rows) {
  return {notes_name, 2, rows - 1};
}
inline constexpr Question ticks_question{"Ticks per row", 1, 256};

// Whether a whole number answers the question.
constexpr bool in_range(float whole, const Question& question) {
  return whole >= question.lowest && whole <= question.highest;
}
