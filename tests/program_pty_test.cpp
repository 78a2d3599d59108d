// The real program on a terminal: what the screen shows, and what it costs on the line.
#include <gtest/gtest.h>
#include <termios.h>

#include <csignal>

#include <string>
#include <vector>

#include "calculator/placement.h"
#include "tests/support/memory_console.h"
#include "tests/support/expected_screens.h"
#include "tests/support/program_fixtures.h"
#include "tests/support/pty_session.h"
#include "tests/support/screen_rows.h"
#include "tests/support/terminal_settings.h"

namespace {

using platform::Coord;
using platform::MemoryConsole;

// --- Its input on a pipe.

TEST(TerminalProgram, StartsOnABlankWindowWithTheTitle) {
  const auto session = run_program_on({80, 24}, "", "$ ls\r\nfiles of an earlier program\r\n$ ");
  ASSERT_TRUE(session->wait_for_exit());
  // The input ended at "Rows": status 1, and standard error (the terminal here) says so on row 2,
  // where the calculation's opening empty line left the cursor, under an empty row 1.
  EXPECT_EQ(session->exit_status(), 1);
  EXPECT_EQ(session->row_text(0), padded(title, 80));
  EXPECT_EQ(session->row_text(1), std::string(80, ' '));
  EXPECT_EQ(session->row_text(2),
            padded("tuplets: input ended before the calculation was done", 80));
  for (int row = 3; row < 24; ++row)
    EXPECT_EQ(session->row_text(row), std::string(80, ' ')) << "row " << row;
  EXPECT_EQ(session->cursor().row, 3);
  EXPECT_EQ(session->cursor().column, 0);
  EXPECT_TRUE(session->cursor().visible);
}

// A long position line goes out as one run of text, which the terminal wraps itself: it then
// knows the rows as one line, and selecting it copies it whole.
TEST(TerminalProgram, AWrappedLineIsSentWhole) {
  std::string line = position_line(256, 255, 256);
  line.erase(line.find_last_not_of(' ') + 1);
  const auto session = run_program_on({80, 24}, typed_input({{256, 255, 256}}));
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_NE(session->received().find(line), std::string::npos);
}

// --- Line ends, on a terminal of each output settings: the screen is right, and no line end
// reaches the terminal twice (a CR sent where the terminal driver adds one to the line feed).

class LineEnds : public testing::TestWithParam<OutputSettings> {};

TEST_P(LineEnds, CalculationsScrollIntoTheScrollBack) {
  const Coord size{80, 10};
  const std::vector<Calculation> calculations(6, Calculation{13, 4, 6});
  const auto session =
      run_program_on(size, typed_input(calculations), {}, users_settings(GetParam()));
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->exit_status(), 0);
  const MemoryConsole expected = program_screen(size, calculations);
  expect_same_screen(*session, expected.buffer(), true);
  // The title, then three rows per calculation (an empty row, the position line, the question),
  // then the cursor's row: all but the ten on view have gone to the scroll-back in order.
  const std::vector<std::string> rows_written = [&] {
    std::vector<std::string> rows = {title};
    for (int i = 0; i < 6; ++i) {
      rows.insert(rows.end(), {"", "0:0 3:2 6:3 9:4 ", "Another? (y/n) "});
    }
    return rows;
  }();
  ASSERT_EQ(session->scrollback().size(), rows_written.size() + 1 - 10);
  for (std::size_t row = 0; row < session->scrollback().size(); ++row)
    EXPECT_EQ(session->scrollback()[row], padded(rows_written[row], 80));
  EXPECT_EQ(session->received().find("\r\r\n"), std::string::npos);
}

TEST_P(LineEnds, LongPositionLinesWrap) {
  // "0:0 " and 254 tokens, 1659 bytes: 20 rows and a part at 80 columns, 21 full rows at 79; on 23
  // rows the first line ends exactly in the bottom-right cell.
  const std::vector<Calculation> calculations = {{256, 255, 256}, {256, 255, 256}};
  for (const Coord size : {Coord{80, 24}, Coord{79, 24}, Coord{79, 23}}) {
    SCOPED_TRACE(testing::Message() << size.column << "x" << size.row);
    const auto session =
        run_program_on(size, typed_input(calculations), {}, users_settings(GetParam()));
    ASSERT_TRUE(session->wait_for_exit());
    EXPECT_EQ(session->exit_status(), 0);
    const MemoryConsole expected = program_screen(size, calculations);
    expect_same_screen(*session, expected.buffer(), true);
    EXPECT_EQ(session->received().find("\r\r\n"), std::string::npos);
  }
}

// The session of fifteen lines, typed key by key.
TEST_P(LineEnds, ATypedSessionShowsItsLines) {
  PtyOptions options = utf8_terminal({80, 25});
  options.settings = users_settings(GetParam());
  const auto session = PtySession::run_program(options);
  ASSERT_TRUE(wait_for_first_question(*session));
  ASSERT_TRUE(type_slowly(*session, session_keys));
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->exit_status(), 0);
  Rows shown(session_lines.begin(), session_lines.end());
  shown.resize(25);
  EXPECT_EQ(trimmed(session->screen()), trimmed(shown));
  EXPECT_EQ(session->cursor(), (ScreenCursor{0, static_cast<int>(session_lines.size()), true}));
  EXPECT_EQ(session->received().find("\r\r\n"), std::string::npos)
      << testing::PrintToString(session->received());
  expect_same_settings(settings_of(*session), *options.settings);
}

// On a terminal that cannot move the cursor the text goes out as it is, but for the CR of its line
// ends where the driver adds one.
TEST_P(LineEnds, PlainTextStartsEveryLineInTheFirstColumn) {
  PtyOptions options = utf8_terminal({60, 12});
  options.environment.push_back("TERM=dumb");
  options.input_on_pipe = true;
  options.settings = users_settings(GetParam());
  const auto session = PtySession::run_program(options);
  session->send(typed_input({{13, 4, 6}, {4, 3, 6}}));
  session->close_input();
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->exit_status(), 0);
  // The title, then each calculation: an empty line, its position line, the question.
  Rows shown = {title};
  for (const char* line : {"0:0 3:2 6:3 9:4", "0:0 1:2 2:4"})
    shown.insert(shown.end(), {"", line, "Another? (y/n)"});
  shown.resize(12);
  EXPECT_EQ(trimmed(session->screen()), shown);
  EXPECT_EQ(session->cursor(), (ScreenCursor{0, 7, true}));
  EXPECT_EQ(session->received().find("\r\r\n"), std::string::npos)
      << testing::PrintToString(session->received());
}

INSTANTIATE_TEST_SUITE_P(Terminal, LineEnds, testing::ValuesIn(output_settings),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Typed at the keyboard.

// Bytes that reach the terminal while `key` is typed and echoed, until the program waits for the
// next key.
std::string bytes_of_echo(PtySession& session, std::string_view key) {
  EXPECT_TRUE(session.wait_until_idle()) << "before the key";
  const std::size_t before = session.received().size();
  session.send(key);
  EXPECT_TRUE(session.wait_until([&] { return session.received().size() > before; })) << "no echo";
  EXPECT_TRUE(session.wait_until_idle()) << "after the echo";
  return session.received().substr(before);
}

TEST(TerminalProgram, ACharacterTypedAtTheEndOfTheTextIsOneByte) {
  const auto session = program_at_first_question({80, 24});
  EXPECT_EQ(bytes_of_echo(*session, "1"), "1");
  EXPECT_EQ(bytes_of_echo(*session, "2"), "2");
  EXPECT_EQ(trimmed({session->row_text(2)})[0], "Rows? 12");
  EXPECT_EQ(session->cursor().column, 8);
  EXPECT_TRUE(session->cursor().visible);
}

// The session of fifteen lines, typed key by key at 80 x 25: from the title on, the terminal gets
// little more than the text itself.
TEST(TerminalProgram, ATypedSessionCostsLittleMoreThanItsText) {
  const auto session = program_at_first_question({80, 25});
  ASSERT_TRUE(type_slowly(*session, session_keys));
  ASSERT_TRUE(session->wait_for_exit());
  std::size_t text = 0;
  for (const std::string& line : session_lines)
    text += line.size() + 2;
  const std::size_t title_at = session->received().find(title);
  ASSERT_NE(title_at, std::string::npos);
  const std::size_t sent = session->received().size() - title_at;
  EXPECT_LE(static_cast<double>(sent), 1.15 * static_cast<double>(text))
      << sent << " bytes for " << text << " bytes of text";
}

// Ctrl+D on an empty answer ends the input as the end of piped input does: at a number the
// calculation was not done (status 1, and the message on the row after the question), at
// "Another? (y/n) " it was (status 0); the question's row is ended either way. On a line with text
// it is ignored. A terminal whose end-of-file key is another (stty eof ^X) has that key do it.
TEST(TerminalProgram, CtrlDOnAnEmptyAnswerEndsTheInput) {
  const std::string ended = "tuplets: input ended before the calculation was done";
  const struct {
    const char* name;
    std::string before;  // typed first, the end-of-file key ignored after it
    std::string ending;  // then typed to end the input
    int status;
    Rows shown;
    unsigned char end_of_file = 0x04;
  } cases[] = {
      {"at the rows", "", "\x04", 1, {title, "", "Rows?", ended}},
      {"at the notes, once the text is gone",
       "13\r4",
       "\x7f\x04",
       1,
       {title, "", "Rows? 13", "Notes?", ended}},
      {"at the yes/no question",
       "13\r4\r6\ry",
       "\x7f\x04",
       0,
       {title, "", "Rows? 13", "Notes? 4", "Ticks per row? 6", "0:0 3:2 6:3 9:4",
        "Another? (y/n)"}},
      {"the terminal's own end-of-file key, Ctrl+D a control code",
       "13\r\x04"
       "4",
       "\x7f\x18",
       1,
       {title, "", "Rows? 13", "Notes?", ended},
       0x18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options = utf8_terminal({80, 24});
    options.settings = users_settings();
    options.settings->c_cc[VEOF] = c.end_of_file;
    const auto session = PtySession::run_program(options);
    ASSERT_TRUE(session->wait_for_text("Rows? "));
    if (!c.before.empty()) {
      session->send(c.before);
      ASSERT_TRUE(session->wait_until_idle());
      const ScreenShot before = session->screen_shot();
      session->send(std::string(1, static_cast<char>(c.end_of_file)));
      ASSERT_TRUE(session->wait_until_idle());
      EXPECT_FALSE(session->ended()) << "the end-of-file key on a line with text";
      EXPECT_EQ(session->screen_shot(), before);
    }
    session->send(c.ending);
    ASSERT_TRUE(session->wait_for_exit());
    EXPECT_EQ(session->exit_status(), c.status);
    Rows shown = c.shown;
    shown.resize(24);
    EXPECT_EQ(trimmed(session->screen()), shown);
    EXPECT_EQ(session->cursor(), (ScreenCursor{0, static_cast<int>(c.shown.size()), true}));
    expect_same_settings(settings_of(*session), *options.settings);
  }
}

// --- A terminal that cannot move the cursor.

struct PlainCase {
  const char* name;
  std::string
      term;  // the TERM entry: "TERM=dumb", "TERM=" empty, or "TERM" alone to leave it unset
};

void PrintTo(const PlainCase& test, std::ostream* out) {
  *out << test.name;
}

class PlainTerminal : public testing::TestWithParam<PlainCase> {
 protected:
  // The program on a 60 x 12 terminal of this TERM, with a user's own settings.
  static std::unique_ptr<PtySession> start_program() {
    PtyOptions options = utf8_terminal({60, 12});
    options.environment.push_back(GetParam().term);
    options.settings = users_settings();
    return PtySession::run_program(options);
  }
};

// The dialogue as plain text: no escape sequence, answers typed with the terminal's own line
// editing and echo, and the terminal's settings never touched.
TEST_P(PlainTerminal, GetsPlainTextAndKeepsItsOwnLineEditing) {
  const auto session = start_program();
  ASSERT_TRUE(session->wait_for_text("Rows? "));
  expect_same_settings(settings_of(*session), users_settings());
  // A correction with the terminal's erase key, then the answers line by line.
  const std::string erase(1, static_cast<char>(users_settings().c_cc[VERASE]));
  const std::pair<std::string, std::string> lines[] = {
      {"12" + erase + "3\r", "Notes? "}, {"4\r", "Ticks per row? "}, {"6\r", "Another? (y/n) "}};
  for (const auto& [typed, next_question] : lines) {
    session->send(typed);
    ASSERT_TRUE(session->wait_for_text(next_question));
  }
  session->send("n\r");
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->exit_status(), 0);
  EXPECT_EQ(session->received().find('\x1b'), std::string::npos);
  EXPECT_EQ(session->received().find("\r\r\n"), std::string::npos);
  EXPECT_EQ(trimmed(session->screen()),
            (std::vector<std::string>{title, "", "Rows? 13", "Notes? 4", "Ticks per row? 6",
                                      "0:0 3:2 6:3 9:4", "Another? (y/n) n", "", "", "", "", ""}));
  expect_same_settings(settings_of(*session), users_settings());
}

TEST_P(PlainTerminal, CtrlCEndsTheProgramAndTheTerminalIsAsItWas) {
  const auto session = start_program();
  ASSERT_TRUE(session->wait_for_text("Rows? "));
  session->send("1\x03");
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->end_signal(), SIGINT);
  EXPECT_EQ(session->received().find('\x1b'), std::string::npos);
  expect_same_settings(settings_of(*session), users_settings());
}

INSTANTIATE_TEST_SUITE_P(Term, PlainTerminal,
                         testing::Values(PlainCase{"Dumb", "TERM=dumb"},
                                         PlainCase{"Empty", "TERM="}, PlainCase{"Unset", "TERM"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
