// The real program on a pseudo-terminal, answered key by key as a person would type: the screen,
// seen through a terminal emulator, shows the dialogue row by row, and the line editor's keys work
// in the forms terminals send them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/posix/key_decoder.h"
#include "tests/support/program_fixtures.h"
#include "tests/support/pty_session.h"
#include "tests/support/screen_rows.h"

namespace {

constexpr std::string_view left = "\x1b[D";

std::unique_ptr<PtySession> start_program() {
  return program_at_first_question({80, 24});
}

TEST(Typing, ASessionOfFifteenLines) {
  const auto session = start_program();
  ASSERT_TRUE(type_slowly(*session, session_keys));
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->exit_status(), 0);

  std::vector<std::string> expected = trimmed(session_lines);
  expected.resize(24);
  EXPECT_EQ(trimmed(session->screen()), expected);
  EXPECT_EQ(session->cursor().row, 15);
  EXPECT_EQ(session->cursor().column, 0);
  EXPECT_TRUE(session->cursor().visible);
}

// "1", "3", Left, "2", Enter is 123 rows; "1", "9", Left, "1" is 119 notes, where 191 would be
// refused.
// A lone Esc is told from the start of a sequence only by the quiet after it; whenever that comes,
// the line is blanked, and keys typed after it are typed as usual.
TEST(Typing, EscAloneBlanksTheLine) {
  const auto session = start_program();
  session->send("123");
  ASSERT_TRUE(session->wait_for_text("Rows? 123"));
  session->send("\x1b");
  ASSERT_TRUE(session->wait_until([&] { return trimmed(session->screen())[2] == "Rows?"; }))
      << trimmed(session->screen())[2];
  session->send("4\r");
  EXPECT_TRUE(session->wait_for_text("Notes? "));
  EXPECT_EQ(trimmed(session->screen())[2], "Rows? 4");
}

// A key whose bytes a loaded machine or a slow link holds apart is still one key: the rest of a
// sequence or of a character is waited for up to most of a second, and only a lone Esc has a short
// wait. Each key comes in two pieces some time apart, after "13" and before "2".
TEST(Typing, AKeyWhoseBytesComeApartIsOneKey) {
  using std::chrono::milliseconds;
  // The gaps below lie within the wait for the rest of a key, and the one after a lone Esc beyond
  // its own wait.
  static_assert(platform::sequence_quiet_ms > 900 && platform::escape_quiet_ms < 300);
  const struct {
    const char* name;
    std::string first;
    milliseconds gap;
    std::string rest;
    std::string row;  // the answer's row then
    int column;       // and the cursor's column
  } cases[] = {
      {"Left, D 100 ms after Esc [", "\x1b[", milliseconds(100), "D", "Rows? 123", 8},
      {"Left, D 300 ms after Esc [", "\x1b[", milliseconds(300), "D", "Rows? 123", 8},
      {"Left, D 900 ms after Esc [", "\x1b[", milliseconds(900), "D", "Rows? 123", 8},
      {"Left, D 100 ms after Esc O", "\x1bO", milliseconds(100), "D", "Rows? 123", 8},
      {"Left, D 300 ms after Esc O", "\x1bO", milliseconds(300), "D", "Rows? 123", 8},
      {"Left, D 900 ms after Esc O", "\x1bO", milliseconds(900), "D", "Rows? 123", 8},
      {"Home, ~ 900 ms after Esc [ 1", "\x1b[1", milliseconds(900), "~", "Rows? 213", 7},
      {"Alt+Up from rxvt, [A 900 ms after Esc Esc", "\x1b\x1b", milliseconds(900), "[A",
       "Rows? 132", 9},
      {"e acute, its second byte 900 ms after the first", "\xC3", milliseconds(900), "\xA9",
       "Rows? 13\u00E92", 10},
      {"a lone Esc, 300 ms before the next key", "\x1b", milliseconds(300), "", "Rows? 2", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto session = start_program();
    session->send("13");
    ASSERT_TRUE(session->wait_for_text("Rows? 13"));
    session->send(c.first);
    const auto first_sent = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(c.gap);
    const auto apart =
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - first_sent);
    session->send(c.rest + "2");
    EXPECT_TRUE(session->wait_until([&] {
      const ScreenCursor cursor = session->cursor();
      return trimmed({session->row_text(2)})[0] == c.row && cursor.column == c.column;
    })) << trimmed({session->row_text(2)})[0]
        << ", the cursor in column " << session->cursor().column << ", the pieces sent "
        << apart.count() << " ms apart";
  }
}

TEST(Typing, InsertingBeforeTheLastCharacter) {
  const auto session = start_program();
  ASSERT_TRUE(type_slowly(*session, std::string("13") + std::string(left) + "2"));
  // The echo of one key may come in several writes: wait for the last of them.
  EXPECT_TRUE(session->wait_until([&] {
    const ScreenCursor cursor = session->cursor();
    return session->row_text(2).starts_with("Rows? 123 ") && cursor.visible && cursor.column == 8;
  })) << "the 3 redrawn one cell to the right, the cursor standing on it";

  ASSERT_TRUE(type_slowly(*session, std::string("\r19") + std::string(left) + "1\r6\r"));
  ASSERT_TRUE(session->wait_for_text("Another? (y/n) "));
  EXPECT_EQ(trimmed({session->row_text(2), session->row_text(3), session->row_text(4)}),
            (std::vector<std::string>{"Rows? 123", "Notes? 119", "Ticks per row? 6"}));
}

TEST(Typing, BackspaceAsTheTerminalSendsIt) {
  for (const std::string_view backspace : {"\x7f", "\x08"}) {
    SCOPED_TRACE(backspace == "\x7f" ? "DEL" : "Ctrl+H");
    const auto session = start_program();
    ASSERT_TRUE(type_slowly(*session, std::string("45") + std::string(backspace) + "\r3\r"));
    ASSERT_TRUE(session->wait_for_text("Ticks per row? "));
    EXPECT_EQ(trimmed({session->row_text(2), session->row_text(3)}),
              (std::vector<std::string>{"Rows? 4", "Notes? 3"}));
  }
}

// Home and End in every form terminals send: "2", Home, "1", End, "0" is 120.
TEST(Typing, HomeAndEndInEachForm) {
  const std::vector<std::pair<std::string_view, std::string_view>> forms = {
      {"\x1b[H", "\x1b[F"}, {"\x1bOH", "\x1bOF"}, {"\x1b[1~", "\x1b[4~"}, {"\x1b[7~", "\x1b[8~"}};
  for (const auto& [home, end] : forms) {
    SCOPED_TRACE(std::string(home.substr(1)) + " and " + std::string(end.substr(1)));
    const auto session = start_program();
    session->send(std::string("2") + std::string(home) + "1" + std::string(end) + "0\r");
    ASSERT_TRUE(session->wait_for_text("Notes? "));
    EXPECT_EQ(trimmed({session->row_text(2)}), std::vector<std::string>{"Rows? 120"});
  }
}

// Keys typed before a question is asked wait for it: a paste answers the questions in turn.
TEST(Typing, APasteAnswersTheQuestionsInTurn) {
  const auto session = start_program();
  session->send("4\r3\r6\rn\r");
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->exit_status(), 0);
  EXPECT_EQ(trimmed({session->row_text(2), session->row_text(3), session->row_text(4),
                     session->row_text(5), session->row_text(6)}),
            (std::vector<std::string>{"Rows? 4", "Notes? 3", "Ticks per row? 6", "0:0 1:2 2:4",
                                      "Another? (y/n) n"}));
}

}  // namespace
