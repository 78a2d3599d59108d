// The Windows console itself behind the platform interface, on a real console: the screen tests
// start it in Wine's console with console_driver.exe. Cells written, filled and scrolled are read
// back with the console's own calls once a wait has shown them; keys are written into the console's
// input and read as key codes, only as many as there is room for; the close event queues the close
// key; the input mode is set outright and given back.
#include "platform/windows/windows_console.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/key_codes.h"

namespace {

using platform::Coord;
using platform::KeyCode;
using platform::WindowsConsole;

std::string cells_at(Coord at, int count) {
  std::string text(static_cast<std::size_t>(count), '?');
  DWORD read = 0;
  ReadConsoleOutputCharacterA(GetStdHandle(STD_OUTPUT_HANDLE), text.data(),
                              static_cast<DWORD>(count),
                              {static_cast<SHORT>(at.column), static_cast<SHORT>(at.row)}, &read);
  text.resize(read);
  return text;
}

void type_keys(const std::vector<INPUT_RECORD>& events) {
  DWORD written = 0;
  ASSERT_TRUE(WriteConsoleInputA(GetStdHandle(STD_INPUT_HANDLE), events.data(),
                                 static_cast<DWORD>(events.size()), &written));
  ASSERT_EQ(written, events.size());
}

INPUT_RECORD key(bool down, WORD virtual_key, WORD scan_code, char character, DWORD state) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  record.Event.KeyEvent.wVirtualScanCode = scan_code;
  record.Event.KeyEvent.uChar.AsciiChar = character;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

// Presses and releases of the letter keys for `letters`.
std::vector<INPUT_RECORD> letters(const std::string& text) {
  std::vector<INPUT_RECORD> events;
  for (const char c : text) {
    const WORD virtual_key = static_cast<WORD>(c - 'a' + 'A');
    events.push_back(key(true, virtual_key, 0x1E, c, 0));
    events.push_back(key(false, virtual_key, 0x1E, c, 0));
  }
  return events;
}

DWORD events_waiting() {
  DWORD count = 0;
  GetNumberOfConsoleInputEvents(GetStdHandle(STD_INPUT_HANDLE), &count);
  return count;
}

CONSOLE_SCREEN_BUFFER_INFO screen_now() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info);
  return info;
}

bool cursor_shown_now() {
  CONSOLE_CURSOR_INFO info{};
  GetConsoleCursorInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info);
  return info.bVisible != FALSE;
}

class OnTheConsole : public testing::Test {
 protected:
  void SetUp() override {
    const platform::Start start = console.start();
    ASSERT_EQ(start.input, platform::Input::keyboard) << "standard input is not a console";
    ASSERT_TRUE(start.screen.has_value()) << "standard output is not a console";
    EXPECT_FALSE(start.blank_after_resize) << "the console keeps its buffer";
    screen = *start.screen;
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
  }
  std::vector<KeyCode> read(int room) {
    std::vector<KeyCode> codes(static_cast<std::size_t>(room));
    const platform::Transfer moved = console.read_keys(codes.data(), room);
    EXPECT_EQ(moved.stop, platform::Stop::none);
    codes.resize(moved.count);
    return codes;
  }
  WindowsConsole console;
  platform::ScreenInfo screen;
};

// The mode is set outright, whatever a program before left on (virtual-terminal input would turn
// Left into Esc [ D), and given back at the end.
TEST(ConsoleMode, IsSetOutrightAndGivenBack) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD before = 0;
  ASSERT_TRUE(GetConsoleMode(input, &before));
  const DWORD left_on = ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT | ENABLE_MOUSE_INPUT | 0x0200;
  SetConsoleMode(input, left_on);
  DWORD found = 0;
  GetConsoleMode(input, &found);
  {
    WindowsConsole console;
    console.start();
    DWORD running = 0;
    ASSERT_TRUE(GetConsoleMode(input, &running));
    EXPECT_EQ(running & ~static_cast<DWORD>(ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE |
                                            ENABLE_INSERT_MODE),
              static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT));
  }
  DWORD after = 0;
  GetConsoleMode(input, &after);
  EXPECT_EQ(after, found);
  SetConsoleMode(input, before);
}

// What the console is told reaches it at the next wait, not before: the cells, the cursor and its
// visibility, in as few calls as they can.
TEST_F(OnTheConsole, TheScreenShowsAtTheNextWait) {
  ASSERT_GE(screen.size.column, 20);
  ASSERT_GE(screen.size.row, 6);
  const std::string row_before = cells_at({0, 2}, 8);
  console.fill_cells({0, 2}, 3 * screen.size.column, ' ', platform::default_attribute);
  console.write_cells({2, 2}, "abc\x07\xff", platform::default_attribute);
  console.set_cursor({3, 1}, false);
  EXPECT_EQ(cells_at({0, 2}, 8), row_before) << "shown before a wait";
  type_keys(letters("k"));
  EXPECT_EQ(read(10), std::vector<KeyCode>{'k'});
  EXPECT_EQ(cells_at({0, 2}, 8), row_before) << "a key waiting: no wait, nothing shown yet";
  std::thread typist([] {
    Sleep(100);
    type_keys(letters("m"));
  });
  EXPECT_EQ(read(10), std::vector<KeyCode>{'m'});  // a wait
  typist.join();
  EXPECT_EQ(cells_at({0, 2}, 8), "  abc\x07\xff ");
  EXPECT_EQ(screen_now().dwCursorPosition.X, 3);
  EXPECT_EQ(screen_now().dwCursorPosition.Y, 1);
  EXPECT_FALSE(cursor_shown_now());
  console.set_cursor({screen.size.column, 0}, true);  // outside: the cursor stays, and shows
  console.finish();
  EXPECT_EQ(screen_now().dwCursorPosition.X, 3);
  EXPECT_TRUE(cursor_shown_now());
}

TEST_F(OnTheConsole, CellsAreWrittenFilledAndScrolledInTheBuffer) {
  ASSERT_GE(screen.size.column, 20);
  ASSERT_GE(screen.size.row, 6);
  console.fill_cells({0, 2}, 3 * screen.size.column, ' ', platform::default_attribute);
  console.write_cells({2, 2}, "abc", platform::default_attribute);
  // Cells past the right edge are dropped, not wrapped.
  console.write_cells({screen.size.column - 2, 3}, "wxyz", platform::default_attribute);
  console.fill_cells({4, 4}, 3, '#', platform::default_attribute);
  console.finish();
  EXPECT_EQ(cells_at({0, 2}, 6), "  abc ");
  EXPECT_EQ(cells_at({screen.size.column - 2, 3}, 3), "wx ");
  EXPECT_EQ(cells_at({3, 4}, 5), " ### ");
  // Row 3 onto row 2: the row it left is filled. Cells told just before move with their rows.
  console.write_cells({0, 3}, "new", platform::default_attribute);
  console.scroll_cells({0, 3, screen.size.column - 1, 3}, {0, 2}, '.', platform::default_attribute);
  // Part of a row over cells just told: they are written before the console moves them.
  console.write_cells({0, 4}, "abcd", platform::default_attribute);
  console.scroll_cells({0, 4, 3, 4}, {5, 4}, '-', platform::default_attribute);
  console.finish();
  EXPECT_EQ(cells_at({0, 2}, 3), "new");
  EXPECT_EQ(cells_at({screen.size.column - 2, 2}, 2), "wx");
  EXPECT_EQ(cells_at({0, 3}, 4), "....");
  EXPECT_EQ(cells_at({0, 4}, 9), "----#abcd");
}

TEST_F(OnTheConsole, KeysAreTakenOnlyWhileThereIsRoom) {
  type_keys(letters("abcde"));
  EXPECT_EQ(read(3), (std::vector<KeyCode>{'a', 'b', 'c'}));
  EXPECT_GT(events_waiting(), 0u) << "the rest stays in the console";
  EXPECT_EQ(read(10), (std::vector<KeyCode>{'d', 'e'}));
  EXPECT_EQ(events_waiting(), 0u);
}

// Nothing comes of the keypad digits while Alt is held: the first code is the character, once Alt
// is let go.
TEST_F(OnTheConsole, AltWithKeypadDigitsComesWhenAltIsLetGo) {
  const DWORD held = LEFT_ALT_PRESSED | NUMLOCK_ON;
  type_keys({key(true, VK_MENU, 0x38, 0, held), key(true, VK_NUMPAD6, 0x4D, 0, held),
             key(false, VK_NUMPAD6, 0x4D, 0, held), key(true, VK_NUMPAD5, 0x4C, 0, held),
             key(false, VK_NUMPAD5, 0x4C, 0, held)});
  std::thread typist([] {
    Sleep(100);
    type_keys({key(false, VK_MENU, 0x38, 0, NUMLOCK_ON)});
  });
  EXPECT_EQ(read(10), std::vector<KeyCode>{'A'});
  typist.join();
}

TEST_F(OnTheConsole, TheCloseEventQueuesTheCloseKeyAndCtrlCIsLeftToTheSystem) {
  EXPECT_EQ(platform::on_console_control(CTRL_C_EVENT), FALSE);
  EXPECT_EQ(platform::on_console_control(CTRL_BREAK_EVENT), FALSE);
  EXPECT_EQ(platform::on_console_control(CTRL_CLOSE_EVENT), TRUE);
  type_keys(letters("a"));
  EXPECT_EQ(read(10), (std::vector<KeyCode>{platform::key_close, 'a'}));
}

// A read with nothing waiting sleeps until a key comes, or the close event does.
TEST_F(OnTheConsole, TheWaitEndsWhenAKeyComesOrTheCloseEventDoes) {
  std::thread typist([] {
    Sleep(100);
    type_keys(letters("q"));
  });
  EXPECT_EQ(read(10), std::vector<KeyCode>{'q'});
  typist.join();
  std::thread closer([] {
    Sleep(100);
    platform::on_console_control(CTRL_CLOSE_EVENT);
  });
  EXPECT_EQ(read(10), std::vector<KeyCode>{platform::key_close});
  closer.join();
}

}  // namespace
