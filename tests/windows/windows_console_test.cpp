// The Windows console itself behind the platform interface, on a real console: the screen tests
// start it in Wine's console with console_driver.exe. Cells written, filled and scrolled are read
// back with the console's own calls; keys are written into the console's input and read as key
// codes, only as many as there is room for; the close event queues the close key.
#include "platform/windows/windows_console.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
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

class OnTheConsole : public testing::Test {
 protected:
  void SetUp() override {
    console.start();
    ASSERT_EQ(console.input(), platform::Input::keyboard) << "standard input is not a console";
    ASSERT_TRUE(console.screen_info().has_value()) << "standard output is not a console";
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
};

TEST_F(OnTheConsole, StartLeavesProcessedInputOn) {
  DWORD mode = 0;
  ASSERT_TRUE(GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode));
  EXPECT_NE(mode & ENABLE_PROCESSED_INPUT, 0u);
}

TEST_F(OnTheConsole, CellsAreWrittenFilledAndScrolledInTheBuffer) {
  const platform::ScreenInfo screen = *console.screen_info();
  ASSERT_GE(screen.size.column, 20);
  ASSERT_GE(screen.size.row, 6);
  console.fill_cells({0, 2}, 3 * screen.size.column, ' ', platform::default_attribute);
  EXPECT_EQ(console.write_cells({2, 2}, "abc\x07\xff", platform::default_attribute), 0);
  EXPECT_EQ(cells_at({0, 2}, 8), "  abc\x07\xff ");
  // Cells past the right edge are dropped, not wrapped.
  EXPECT_EQ(console.write_cells({screen.size.column - 2, 3}, "wxyz", platform::default_attribute),
            0);
  EXPECT_EQ(cells_at({screen.size.column - 2, 3}, 3), "wx ");
  console.fill_cells({4, 4}, 3, '#', platform::default_attribute);
  EXPECT_EQ(cells_at({3, 4}, 5), " ### ");
  // Row 3 onto row 2: the row it left is filled.
  console.scroll_cells({0, 3, screen.size.column - 1, 3}, {0, 2}, '.', platform::default_attribute);
  EXPECT_EQ(cells_at({screen.size.column - 2, 2}, 2), "wx");
  EXPECT_EQ(cells_at({0, 3}, 4), "....");
}

TEST_F(OnTheConsole, CursorAndWindow) {
  const platform::ScreenInfo screen = *console.screen_info();
  EXPECT_EQ(console.set_cursor_position({3, 1}), 0);
  EXPECT_EQ(console.screen_info()->cursor, (Coord{3, 1}));
  EXPECT_EQ(console.set_cursor_position({screen.size.column, 0}), EINVAL);
  EXPECT_EQ(console.screen_info()->cursor, (Coord{3, 1}));
  console.set_cursor_visible(false);
  EXPECT_EQ(console.cursor_visible(), false);
  console.set_cursor_visible(true);
  EXPECT_EQ(console.cursor_visible(), true);
  EXPECT_EQ(console.set_window(screen.window), 0);
  EXPECT_EQ(console.set_window({0, 0, screen.size.column, screen.size.row}), EINVAL);
  EXPECT_FALSE(console.screen_resized());
}

TEST_F(OnTheConsole, KeysAreTakenOnlyWhileThereIsRoom) {
  type_keys(letters("abcde"));
  EXPECT_EQ(read(3), (std::vector<KeyCode>{'a', 'b', 'c'}));
  EXPECT_GT(events_waiting(), 0u) << "the rest stays in the console";
  EXPECT_EQ(read(10), (std::vector<KeyCode>{'d', 'e'}));
  EXPECT_EQ(read(10), std::vector<KeyCode>{});
  EXPECT_EQ(events_waiting(), 0u);
}

TEST_F(OnTheConsole, AltWithKeypadDigitsComesWhenAltIsLetGo) {
  const DWORD held = LEFT_ALT_PRESSED | NUMLOCK_ON;
  type_keys({key(true, VK_MENU, 0x38, 0, held), key(true, VK_NUMPAD6, 0x4D, 0, held),
             key(false, VK_NUMPAD6, 0x4D, 0, held), key(true, VK_NUMPAD5, 0x4C, 0, held),
             key(false, VK_NUMPAD5, 0x4C, 0, held)});
  EXPECT_EQ(read(10), std::vector<KeyCode>{});
  type_keys({key(false, VK_MENU, 0x38, 0, NUMLOCK_ON)});
  EXPECT_EQ(read(10), std::vector<KeyCode>{'A'});
}

TEST_F(OnTheConsole, TheCloseEventQueuesTheCloseKeyAndCtrlCIsLeftToTheSystem) {
  EXPECT_EQ(platform::on_console_control(CTRL_C_EVENT), FALSE);
  EXPECT_EQ(platform::on_console_control(CTRL_BREAK_EVENT), FALSE);
  EXPECT_EQ(read(10), std::vector<KeyCode>{});
  EXPECT_EQ(platform::on_console_control(CTRL_CLOSE_EVENT), TRUE);
  type_keys(letters("a"));
  EXPECT_EQ(read(10), (std::vector<KeyCode>{platform::key_close, 'a'}));
  EXPECT_EQ(read(10), std::vector<KeyCode>{});
}

TEST_F(OnTheConsole, TheWaitEndsWhenAKeyComesOrTheCloseEventDoes) {
  console.wait_for_keys(50);  // nothing comes: it returns once the time is up
  std::thread typist([] {
    Sleep(100);
    type_keys(letters("q"));
  });
  console.wait_for_keys(-1);
  typist.join();
  EXPECT_EQ(read(10), std::vector<KeyCode>{'q'});
  std::thread closer([] {
    Sleep(100);
    platform::on_console_control(CTRL_CLOSE_EVENT);
  });
  console.wait_for_keys(-1);
  closer.join();
  EXPECT_EQ(read(10), std::vector<KeyCode>{platform::key_close});
}

}  // namespace
