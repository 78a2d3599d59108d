// The real program in tests: its title, a typed session, the input for calculations, its dialogue
// on a screen in memory, and the program on a pseudo-terminal.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/memory_console.h"
#include "tests/support/pty_session.h"

struct Calculation {
  int rows;
  int notes;
  int ticks;
};

extern const std::string title;

// The session of fifteen lines: the keys typed, and the lines the screen then holds as the program
// wrote them (position lines end in a blank).
extern const std::string_view session_keys;
extern const std::vector<std::string> session_lines;

// The numbers of the calculations, one a line, and y to each question but the last.
std::string typed_input(const std::vector<Calculation>& calculations);
// The program's dialogue on a screen of `size` in memory, its input a stream that holds
// typed_input(calculations) and ends.
platform::MemoryConsole program_screen(platform::Coord size,
                                       const std::vector<Calculation>& calculations);
// A terminal of `size` for the real program, in a UTF-8 locale.
PtyOptions utf8_terminal(platform::Coord size);
// The real program on a terminal of `size` (with `settings`, or the system's defaults), its input
// on a pipe that holds `input` and ends.
std::unique_ptr<PtySession> run_program_on(platform::Coord size, const std::string& input,
                                           const std::string& earlier_output = {},
                                           const std::optional<termios>& settings = {});
// Waits until the real program is at its first question, where typing may begin: keys typed before
// it has taken the terminal would meet the terminal's own line editing. The question shows then;
// a screen too narrow for "Rows? " on one row shows only the end of it, and there it is enough that
// the program has taken the terminal and written to it.
[[nodiscard]] bool wait_for_first_question(PtySession& session);
// The real program on a terminal of `size` in a UTF-8 locale, waiting at its first question.
std::unique_ptr<PtySession> program_at_first_question(platform::Coord size);

// The keys in `typed`: every character is a key, and so is every escape sequence.
std::vector<std::string_view> keys_of(std::string_view typed);
// Types the keys one write at a time, each after the echo of the one before has begun to come in;
// false when an echo never came.
[[nodiscard]] bool type_slowly(PtySession& session, std::string_view typed);
