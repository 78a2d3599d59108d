// The terminal as the keyboard: bytes become key codes, whatever the terminal would otherwise keep
// for itself, and however the program takes them in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "platform/posix/terminal.h"
#include "tests/support/pty_session.h"
#include "tests/support/terminal_child.h"

namespace {

using platform::Coord;

// A program that shows every key code it reads, taking at most `portion` at a time, as decimal
// numbers row after row of a terminal `columns` wide.
TerminalChild show_key_codes(int portion, int columns) {
  return [portion, columns](platform::Terminal& terminal, ChildLink& link) {
    link.report();
    std::string shown;
    for (;;) {
      std::vector<platform::KeyCode> codes(static_cast<std::size_t>(portion));
      const platform::Transfer read = terminal.read_keys(codes.data(), portion);
      if (read.stop != platform::Stop::none) return 0;
      const int count = static_cast<int>(read.count);
      if (count > portion) {
        terminal.write_cells({0, 0}, "more codes than room", grey);
        return 4;
      }
      for (int i = 0; i < count; ++i)
        shown += std::to_string(codes[static_cast<std::size_t>(i)]) + " ";
      for (int row = 0; row * columns < static_cast<int>(shown.size()); ++row)
        terminal.write_cells({0, row}, shown.substr(static_cast<std::size_t>(row * columns)),
                             grey);
    }
  };
}

std::string screen_text(const PtySession& session) {
  std::string text;
  for (const std::string& row : session.screen())
    text += row;
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string codes_text(const std::vector<platform::KeyCode>& codes) {
  std::string text;
  for (const platform::KeyCode code : codes)
    text += std::to_string(code) + " ";
  return text.substr(0, text.size() - 1);
}

TEST(TerminalKeyboard, KeysArriveAsTheirCodes) {
  const auto session = run_terminal_child(show_key_codes(3, 80), PtyOptions::sized(80, 10));
  ASSERT_TRUE(session->wait_for_report());
  std::vector<platform::KeyCode> expected;
  auto typed = [&](std::string_view bytes, std::vector<platform::KeyCode> codes) {
    session->send(bytes);
    expected.insert(expected.end(), codes.begin(), codes.end());
    return session->wait_until([&] { return screen_text(*session) == codes_text(expected); });
  };
  EXPECT_TRUE(typed("a", {'a'}));
  // Keys the terminal would otherwise keep for itself: flow control, literal next, discard; Enter
  // and Ctrl+J stay apart. (Ctrl+Z suspends the program, as the system's own key.)
  EXPECT_TRUE(typed("\x13\x11\x16\x0f", {19, 17, 22, 15}));
  EXPECT_TRUE(typed("\r\n", {platform::key_enter, platform::key_line_feed}));
  EXPECT_TRUE(typed("\x7f", {platform::key_backspace}));
  EXPECT_TRUE(typed("\xc3\xa9", {0x82}));  // é in code page 437
  EXPECT_TRUE(typed("\x1b[D\x1bOH", {platform::key_left, platform::key_home}));
  // A lone Esc: its code comes once the keyboard has been quiet a moment, with no further key.
  EXPECT_TRUE(typed("\x1b", {platform::key_escape}));
  EXPECT_TRUE(typed("b", {'b'}));
}

TEST(TerminalKeyboard, APasteLosesNothingWhenTakenInPortions) {
  const auto session = run_terminal_child(show_key_codes(7, 200), PtyOptions::sized(200, 60));
  ASSERT_TRUE(session->wait_for_report());
  std::string paste;
  std::vector<platform::KeyCode> expected;
  for (int i = 0; i < 600; ++i) {
    const char byte = static_cast<char>('!' + i % 90);
    paste.push_back(byte);
    expected.push_back(static_cast<unsigned char>(byte));
  }
  session->send(paste);
  EXPECT_TRUE(session->wait_until([&] { return screen_text(*session) == codes_text(expected); }))
      << screen_text(*session);
}

}  // namespace
