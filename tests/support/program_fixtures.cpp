/*
 * Runs the program for tests in two ways. In memory, typed_input turns calculations into the lines
 * the dialogue reads, and program_screen runs the dialogue on a MemoryConsole. On a
 * pseudo-terminal, PtySession runs it in a UTF-8 locale, and input goes one of two ways. It can go
 * on a pipe that is closed once sent. Or it is typed after wait_for_first_question comes true:
 * type_slowly splits it with keys_of and sends each key only after the previous key changed the
 * screen.
 */
#include "tests/support/program_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "calculator/dialogue.h"
#include "console/console.h"
#include "tests/support/terminal_settings.h"

using platform::Coord;

const std::string title = "QUV's tuplet calculator for trackers";

// Each answer ends in \r, the Enter key of a terminal; session_lines shows the program asking
// Rows? again after 2 and Another? again after maybe.
const std::string_view session_keys = "3\r2\r6\ry\r2\r4\r3\r6\rmaybe\rn\r";
const std::vector<std::string> session_lines = {title,
                                                "",
                                                "Rows? 3",
                                                "Notes? 2",
                                                "Ticks per row? 6",
                                                "0:0 1:3 ",
                                                "Another? (y/n) y",
                                                "",
                                                "Rows? 2",
                                                "Rows? 4",
                                                "Notes? 3",
                                                "Ticks per row? 6",
                                                "0:0 1:2 2:4 ",
                                                "Another? (y/n) maybe",
                                                "Another? (y/n) n"};

std::string typed_input(const std::vector<Calculation>& calculations) {
  std::string input;
  for (std::size_t i = 0; i < calculations.size(); ++i) {
    const Calculation& calculation = calculations[i];
    // For {3,2,6} then {4,3,6} this gives "3\n2\n6\ny\n4\n3\n6\nn\n": only the last calculation
    // answers n, so the dialogue ends there.
    input += std::to_string(calculation.rows) + "\n" + std::to_string(calculation.notes) + "\n" +
             std::to_string(calculation.ticks) + "\n" + (i + 1 < calculations.size() ? "y" : "n") +
             "\n";
  }
  return input;
}

platform::MemoryConsole program_screen(Coord size, const std::vector<Calculation>& calculations) {
  platform::MemoryConsole screen(size);
  screen.set_stream_input(typed_input(calculations));
  Console console;
  console.device = &screen;
  // EXPECT rather than ASSERT, so a dialogue ending some other way still returns the screen for
  // the test to inspect.
  EXPECT_EQ(run_dialogue(console).kind, Outcome::Kind::done);
  finish_output(console);  // the last screen shown, as at the program's end
  return screen;
}

PtyOptions utf8_terminal(Coord size) {
  PtyOptions options = PtyOptions::sized(size.column, size.row);
  options.environment = {"LC_ALL=C.UTF-8"};
  return options;
}

std::unique_ptr<PtySession> run_program_on(Coord size, const std::string& input,
                                           const std::string& earlier_output,
                                           const std::optional<termios>& settings) {
  PtyOptions options = utf8_terminal(size);
  // The pipe is closed right after sending, so the program reads all of input and then end of
  // input.
  options.input_on_pipe = true;
  options.earlier_output = earlier_output;
  options.settings = settings;
  auto session = PtySession::run_program(options);
  session->send(input);
  session->close_input();
  return session;
}

bool wait_for_first_question(PtySession& session) {
  constexpr std::string_view first_question = "Rows? ";
  // Only a row wider than "Rows? " holds the whole question. On a narrower screen the wait is for
  // key-by-key settings and any output at all.
  if (session.columns() > static_cast<int>(first_question.size()))
    return session.wait_for_text(first_question);
  return session.wait_until(
      [&] { return key_by_key(settings_of(session)) && !session.received().empty(); });
}

std::unique_ptr<PtySession> program_at_first_question(Coord size) {
  auto session = PtySession::run_program(utf8_terminal(size));
  EXPECT_TRUE(wait_for_first_question(*session));
  return session;
}

std::vector<std::string_view> keys_of(std::string_view typed) {
  std::vector<std::string_view> keys;
  for (std::size_t start = 0; start < typed.size();) {
    std::size_t end = start + 1;
    if (typed[start] == '\x1b') {
      // ESC, "[" or "O", parameters, and the final byte.
      end = std::min(start + 2, typed.size());
      while (end < typed.size() && (typed[end] < 0x40 || typed[end] > 0x7e))
        ++end;
      end = std::min(end + 1, typed.size());
    }
    keys.push_back(typed.substr(start, end - start));
    start = end;
  }
  return keys;
}

bool type_slowly(PtySession& session, std::string_view typed) {
  for (const std::string_view key : keys_of(typed)) {
    const ScreenShot before = session.screen_shot();
    session.send(key);
    // Any change of rows or cursor counts as the echo, as does the program ending. Otherwise
    // wait_until gives up after its default timeout.
    const bool echoed = session.wait_until([&] {
      const ScreenShot now = session.screen_shot();
      return now.rows != before.rows || now.cursor.column != before.cursor.column ||
             now.cursor.row != before.cursor.row || session.ended();
    });
    if (!echoed) return false;
  }
  return true;
}
