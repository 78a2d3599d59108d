// Screen output on an in-memory console: where text lands, how it wraps and scrolls, which control
// characters act, the owed line end at the bottom-right cell, the cursor operations, and the
// screen lost at a resize or that cannot be shown.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/journal.h"
#include "console/screen.h"
#include "platform/key_codes.h"
#include "tests/support/memory_console.h"
#include "tests/support/screen_rows.h"

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using platform::Coord;
using platform::MemoryConsole;
using platform::Rect;

// Whether the screen keeps what it holds when the user changes its window, as the Windows console
// keeps its buffer.
enum class Buffer { blank_after_resize, kept };

// The console layer on an in-memory screen, started the way the program starts: with clear_screen.
struct Screen {
  MemoryConsole device;
  Console console;

  // `attribute`: what the screen writes text in when the console starts.
  Screen(Coord size, Rect window, Buffer buffer = Buffer::blank_after_resize,
         platform::Attribute attribute = platform::default_attribute)
      : device(size, window) {
    if (buffer == Buffer::kept) device.keep_buffer_at_resize();
    device.set_attribute(attribute);
    start();
  }
  explicit Screen(Coord size, platform::Attribute attribute = platform::default_attribute)
      : device(size) {
    device.set_attribute(attribute);
    start();
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  void start() {
    console.device = &device;
    clear_screen(console);
  }

  Rows rows() const { return screen_rows(device); }
  // The cursor and the window as the screen shows them at the next wait, once it has been told
  // where the cursor is.
  Coord cursor() {
    send_cursor(console);
    return device.cursor();
  }
  bool cursor_shown() {
    send_cursor(console);
    return device.cursor_shown();
  }
  Rect window() {
    send_cursor(console);
    return device.window();
  }
  // The cursor put on a cell of the text area, as the line editor puts it.
  void place_cursor(Coord cell) {
    set_cursor(console, cell.row - console.area_top + 1, cell.column + 1, Visibility::keep);
  }
  // The user changes the window, and the console takes that up at its next wait.
  void change_window(Rect window) {
    device.change_window(window);
    take_resize(console);
  }

  // Text put into the buffer directly, as earlier output would have left it.
  void put(int row, std::string_view text) {
    device.write_cells({0, row}, text, platform::default_attribute);
  }
  void put_rows(const Rows& rows) {
    for (int row = 0; row < static_cast<int>(rows.size()); ++row)
      put(row, rows[static_cast<std::size_t>(row)]);
  }
};

// Written bytes as a C string literal would spell them, for test names.
std::string escaped(std::string_view bytes) {
  std::string text = "\"";
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (code >= 32 && code < 127 && byte != '"' && byte != '\\') {
      text.push_back(byte);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", code);
      text += escape;
    }
  }
  return text + "\"";
}

// --- Wrapping at the right edge of a row that is not the bottom row.

struct AfterFullRowCase {
  std::string_view then;  // written after text that exactly fills row 0
  Rows rows;
  Coord cursor;
};

void PrintTo(const AfterFullRowCase& test, std::ostream* out) {
  *out << escaped(test.then);
}

class AfterFullRow : public testing::TestWithParam<AfterFullRowCase> {};

TEST_P(AfterFullRow, ContinuesOnTheNextRow) {
  Screen screen({5, 4});
  write_text(screen.console, "abcde", LineEnd::no);
  write_raw(screen.console, GetParam().then);
  EXPECT_EQ(screen.rows(), GetParam().rows);
  EXPECT_EQ(screen.cursor(), GetParam().cursor);
}

INSTANTIATE_TEST_SUITE_P(Cases, AfterFullRow,
                         testing::Values(
                             // The cursor already shows in column 1 of the next row.
                             AfterFullRowCase{"", {"abcde", "", "", ""}, {0, 1}},
                             // A line end leaves one empty row between the text and the cursor.
                             AfterFullRowCase{"\r\n", {"abcde", "", "", ""}, {0, 2}},
                             // A carriage return keeps the new row.
                             AfterFullRowCase{"\r", {"abcde", "", "", ""}, {0, 1}},
                             AfterFullRowCase{"\rx", {"abcde", "x", "", ""}, {1, 1}}));

// A row goes on at the next (a copy of the screen takes them for one line) where text wrapped off
// its last cell, until a line end is written on it: an answer shortened by a row and ended there is
// a line of its own.
TEST(RowJoins, LastUntilALineEndOnTheRow) {
  Screen screen({5, 8});
  const auto wraps = [&](int row) {
    return screen.device.buffer().rows[static_cast<std::size_t>(row)].wraps;
  };
  // Text that fills its rows: the line end leaves an empty row (2) after it.
  write_text(screen.console, "abcdefghij", LineEnd::yes);
  EXPECT_TRUE(wraps(0));
  EXPECT_FALSE(wraps(1));
  write_text(screen.console, "klmnopq", LineEnd::no);
  EXPECT_TRUE(wraps(3));
  set_cursor(screen.console, 4, 4, Visibility::keep);  // back on the first row of that text
  write_text(screen.console, "", LineEnd::yes);
  EXPECT_FALSE(wraps(3));
  EXPECT_TRUE(wraps(0));
}

// --- The bottom row: text that fills it scrolls only when more follows.

class BottomRow : public testing::Test {
 protected:
  // "top" on row 0, the cursor in column 1 of the bottom row.
  BottomRow() {
    write_text(screen.console, "top", LineEnd::yes);
    write_text(screen.console, "", LineEnd::yes);
  }
  Screen screen{Coord{5, 3}};
};

TEST_F(BottomRow, FillingTheBottomRightCellOwesTheLineEnd) {
  write_text(screen.console, "abcde", LineEnd::no);
  EXPECT_EQ(screen.rows(), (Rows{"top", "", "abcde"}));
  EXPECT_EQ(screen.cursor(), (Coord{4, 2}));
  EXPECT_EQ(cursor_position(screen.console), (TextCell{5, 3}));

  // The next write first scrolls one row and goes on in column 1 of the bottom row.
  write_text(screen.console, "x", LineEnd::no);
  EXPECT_EQ(screen.rows(), (Rows{"", "abcde", "x"}));
  EXPECT_EQ(screen.cursor(), (Coord{1, 2}));
}

struct BottomRowLineCase {
  std::string_view text;  // written on the bottom row, then a line end
  Rows rows;
};

void PrintTo(const BottomRowLineCase& test, std::ostream* out) {
  *out << escaped(test.text);
}

class BottomRowLine : public BottomRow, public testing::WithParamInterface<BottomRowLineCase> {};

TEST_P(BottomRowLine, ScrollsAndEndsInColumnOneOfTheBottomRow) {
  write_text(screen.console, GetParam().text, LineEnd::yes);
  EXPECT_EQ(screen.rows(), GetParam().rows);
  EXPECT_EQ(screen.cursor(), (Coord{0, 2}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BottomRowLine,
    testing::Values(
        // One row of scrolling.
        BottomRowLineCase{"ab", {"", "ab", ""}},
        // The owed line end and the written one: two rows, an empty row after the full one.
        BottomRowLineCase{"abcde", {"abcde", "", ""}}));

TEST_F(BottomRow, ZeroCountWriteCarriesOutTheOwedLineEndOnlyWhenForced) {
  write_text(screen.console, "abcde", LineEnd::no);

  write_raw(screen.console, "", Force::no);
  EXPECT_EQ(screen.rows(), (Rows{"top", "", "abcde"}));
  EXPECT_EQ(cursor_position(screen.console), (TextCell{5, 3}));

  write_raw(screen.console, "", Force::yes);
  EXPECT_EQ(screen.rows(), (Rows{"", "abcde", ""}));
  EXPECT_EQ(screen.cursor(), (Coord{0, 2}));
  EXPECT_EQ(cursor_position(screen.console), (TextCell{1, 3}));

  // Nothing owed: a forced empty write leaves screen and cursor as they are.
  write_text(screen.console, "ab", LineEnd::no);
  write_raw(screen.console, "", Force::yes);
  EXPECT_EQ(screen.rows(), (Rows{"", "abcde", "ab"}));
  EXPECT_EQ(screen.cursor(), (Coord{2, 2}));
}

TEST_F(BottomRow, SetCursorCancelsTheOwedLineEnd) {
  write_text(screen.console, "abcde", LineEnd::no);
  set_cursor(screen.console, keep_row, keep_column, Visibility::hide);
  EXPECT_EQ(screen.cursor(), (Coord{4, 2}));

  // Nothing scrolls: the next character lands on the cell the cursor stands on.
  write_text(screen.console, "x", LineEnd::no);
  EXPECT_EQ(screen.rows(), (Rows{"top", "", "abcdx"}));
}

// --- Scrolling: the window moves down the buffer while it can, then the buffer shifts.

TEST(Scrolling, WindowMovesDownTheBufferThenTheBufferShifts) {
  Screen screen({6, 6}, {0, 0, 5, 2});

  write_text(screen.console, "1\r\n2\r\n3\r\n4", LineEnd::no);
  // The earlier rows stay reachable above the window.
  EXPECT_EQ(screen.rows(), (Rows{"1", "2", "3", "4", "", ""}));
  EXPECT_EQ(screen.window(), (Rect{0, 1, 5, 3}));
  EXPECT_EQ(screen.cursor(), (Coord{1, 3}));
  EXPECT_EQ(cursor_position(screen.console), (TextCell{2, 3}));

  // At the end of the buffer the whole buffer shifts and its top row is lost.
  write_text(screen.console, "\r\n5\r\n6\r\n7", LineEnd::no);
  EXPECT_EQ(screen.rows(), (Rows{"2", "3", "4", "5", "6", "7"}));
  EXPECT_EQ(screen.window(), (Rect{0, 3, 5, 5}));
  EXPECT_EQ(screen.cursor(), (Coord{1, 5}));
}

TEST(Scrolling, BufferNoTallerThanTheWindowShiftsOnEveryOverflow) {
  Screen screen({6, 3}, 0x1e);
  write_text(screen.console, "1\r\n2\r\n3", LineEnd::yes);
  EXPECT_EQ(screen.rows(), (Rows{"2", "3", ""}));
  EXPECT_EQ(screen.window(), (Rect{0, 0, 5, 2}));
  // The freed row is blank in the current attribute.
  EXPECT_EQ(screen.device.cell({5, 2}), (platform::Cell{' ', 0x1e}));
}

TEST(Scrolling, WideBufferWrapsAtTheBufferWidthAndTheWindowKeepsItsWidth) {
  Screen screen({10, 5}, {0, 0, 4, 2});
  write_text(screen.console, "abcdefghijkl\r\n2\r\n3", LineEnd::no);
  EXPECT_EQ(screen.rows(), (Rows{"abcdefghij", "kl", "2", "3", ""}));
  EXPECT_EQ(screen.window(), (Rect{0, 1, 4, 3}));
}

TEST(Scrolling, AfterTheWindowHeightChangesOnlyTheAreaShifts) {
  Screen screen({6, 6}, {0, 0, 5, 3}, Buffer::kept);
  screen.put(4, "below");
  screen.change_window({0, 0, 5, 1});  // the user makes the window shorter
  for (const char* line : {"1", "2", "3", "4"})
    write_text(screen.console, line, LineEnd::yes);
  EXPECT_EQ(screen.rows(), (Rows{"2", "3", "4", "", "below", ""}));
  // The window the user made shorter follows the cursor down; the area stays.
  EXPECT_EQ(screen.window(), (Rect{0, 2, 5, 3}));
  EXPECT_EQ(screen.cursor(), (Coord{0, 3}));
}

// Many rows at once: line feeds alone never scroll, so a write can end far below the area.
struct LargeScrollCase {
  const char* name;
  Coord size;
  Rect window;
  int window_height_later;  // the user's window height once started; 0: unchanged
  Rows before;
  Coord cursor;
  std::string_view bytes;
  Rows rows;
  Rect window_after;
};

void PrintTo(const LargeScrollCase& test, std::ostream* out) {
  *out << test.name;
}

class LargeScroll : public testing::TestWithParam<LargeScrollCase> {};

TEST_P(LargeScroll, FreedRowsEndBlank) {
  const LargeScrollCase& test = GetParam();
  Screen screen(test.size, test.window, Buffer::kept);
  if (test.window_height_later > 0) {
    Rect shorter = test.window;
    shorter.bottom = shorter.top + test.window_height_later - 1;
    screen.change_window(shorter);
  }
  screen.put_rows(test.before);
  screen.place_cursor(test.cursor);
  write_raw(screen.console, test.bytes);
  EXPECT_EQ(screen.rows(), test.rows);
  EXPECT_EQ(screen.window(), test.window_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LargeScroll,
    testing::Values(LargeScrollCase{.name = "AtLeastTheBufferHeight",
                                    .size = {4, 4},
                                    .window = {0, 0, 3, 3},
                                    .window_height_later = 0,
                                    .before = {"a", "b", "c", "d"},
                                    .cursor = {1, 3},
                                    .bytes = "\n\n\n\n\nx",
                                    .rows = {"", "", "", "x"},
                                    .window_after = {0, 0, 3, 3}},
                    LargeScrollCase{.name = "MoreThanHalfTheBuffer",
                                    .size = {4, 4},
                                    .window = {0, 0, 3, 3},
                                    .window_height_later = 0,
                                    .before = {"a", "b", "c", "d"},
                                    .cursor = {1, 3},
                                    .bytes = "\n\n\nx",
                                    .rows = {"d", "", "", "x"},
                                    .window_after = {0, 0, 3, 3}},
                    LargeScrollCase{.name = "HalfTheBuffer",
                                    .size = {4, 4},
                                    .window = {0, 0, 3, 3},
                                    .window_height_later = 0,
                                    .before = {"a", "b", "c", "d"},
                                    .cursor = {1, 3},
                                    .bytes = "\n\nx",
                                    .rows = {"c", "d", "", "x"},
                                    .window_after = {0, 0, 3, 3}},
                    LargeScrollCase{.name = "PastTheRowsBelowTheWindow",
                                    .size = {4, 6},
                                    .window = {0, 0, 3, 2},
                                    .window_height_later = 0,
                                    .before = {"a", "b", "c"},
                                    .cursor = {1, 2},
                                    .bytes = "\n\n\n\n\nx",
                                    .rows = {"c", "", "", "", "", "x"},
                                    .window_after = {0, 3, 3, 5}},
                    LargeScrollCase{.name = "FarPastTheRowsBelowTheWindow",
                                    .size = {4, 6},
                                    .window = {0, 0, 3, 2},
                                    .window_height_later = 0,
                                    .before = {"a", "b", "c"},
                                    .cursor = {1, 2},
                                    .bytes = "\n\n\n\n\n\n\n\n\n\n\n\nx",
                                    .rows = {"a", "b", "c", "", "", "x"},
                                    .window_after = {0, 3, 3, 5}},
                    LargeScrollCase{.name = "AtLeastTheAreaHeightAfterAWindowChange",
                                    .size = {4, 6},
                                    .window = {0, 0, 3, 3},
                                    .window_height_later = 2,
                                    .before = {"a", "b", "c", "d", "e"},
                                    .cursor = {1, 3},
                                    .bytes = "\n\n\n\nx",
                                    .rows = {"", "", "", "x", "e", ""},
                                    .window_after = {0, 2, 3, 3}},
                    LargeScrollCase{.name = "MoreThanHalfTheAreaAfterAWindowChange",
                                    .size = {4, 6},
                                    .window = {0, 0, 3, 3},
                                    .window_height_later = 2,
                                    .before = {"a", "b", "c", "d", "e"},
                                    .cursor = {1, 3},
                                    .bytes = "\n\n\nx",
                                    .rows = {"d", "", "", "x", "e", ""},
                                    .window_after = {0, 2, 3, 3}}),
    [](const testing::TestParamInfo<LargeScrollCase>& info) { return info.param.name; });

// --- Control characters.

struct ControlCase {
  std::string_view bytes;
  Rows rows;
  Coord cursor;
  int beeps = 0;
};

void PrintTo(const ControlCase& test, std::ostream* out) {
  *out << escaped(test.bytes);
}

class ControlCharacters : public testing::TestWithParam<ControlCase> {};

TEST_P(ControlCharacters, ActOrAreStoredAsGlyphs) {
  Screen screen({6, 3});
  write_raw(screen.console, GetParam().bytes);
  EXPECT_EQ(screen.rows(), GetParam().rows);
  EXPECT_EQ(screen.cursor(), GetParam().cursor);
  EXPECT_EQ(screen.device.beeps(), GetParam().beeps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControlCharacters,
    testing::Values(ControlCase{"ab\bX", {"aX", "", ""}, {2, 0}},
                    // Backspace in column 0 does nothing, and never goes to the row above.
                    ControlCase{"\bX", {"X", "", ""}, {1, 0}},
                    ControlCase{"ab\r\n\bX", {"ab", "X", ""}, {1, 1}},
                    ControlCase{"abcdef\bX", {"abcdef", "X", ""}, {1, 1}},
                    // A line feed alone also returns to the left edge.
                    ControlCase{"ab\ncd", {"ab", "cd", ""}, {2, 1}},
                    ControlCase{"abc\rX", {"Xbc", "", ""}, {1, 0}},
                    // The bell sounds and takes no cell.
                    ControlCase{"a\ab", {"ab", "", ""}, {2, 0}, 1},
                    ControlCase{"\a", {"", "", ""}, {0, 0}, 1},
                    // Every other byte is a glyph.
                    ControlCase{
                        "\0\x0b\x0c\x1b\x7f\xff"sv, {"\0\x0b\x0c\x1b\x7f\xff"s, "", ""}, {0, 1}}));

struct TabCase {
  std::string_view bytes;
  Rows rows;
  Coord cursor;
};

void PrintTo(const TabCase& test, std::ostream* out) {
  *out << escaped(test.bytes);
}

class Tabs : public testing::TestWithParam<TabCase> {};

// Twelve columns: the last tab stop lies past the right edge.
TEST_P(Tabs, WriteSpacesToTheNextMultipleOfEight) {
  Screen screen({12, 3});
  screen.put_rows({"############", "############"});
  write_raw(screen.console, GetParam().bytes);
  EXPECT_EQ(screen.rows(), GetParam().rows);
  EXPECT_EQ(screen.cursor(), GetParam().cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tabs,
    testing::Values(TabCase{"\tx", {"        x###", "############", ""}, {9, 0}},
                    TabCase{"1234567\tx", {"1234567 x###", "############", ""}, {9, 0}},
                    // Six spaces: two end the row, four begin the next.
                    TabCase{"0123456789\tx", {"0123456789", "    x#######", ""}, {5, 1}}));

// --- Long writes: text is stored in runs of at most 1024 bytes.

TEST(LongWrite, RunsLongerThanTheLimitLandWhereOneRunWould) {
  constexpr int width = 64;
  constexpr int height = 40;
  Screen screen({width, height});
  auto letters = [](int count, int shift) {
    std::string text;
    for (int i = 0; i < count; ++i)
      text.push_back(static_cast<char>('a' + (i * 7 + shift) % 26));
    return text;
  };
  const std::string first = letters(1023, 0);
  const std::string second = letters(1500, 3);

  write_text(screen.console, "abc", LineEnd::no);
  // After "abc" and 1023 letters the TAB is in column 2 of row 16: its six spaces no longer fit
  // in the run, which is stored first.
  write_text(screen.console, first + "\tZ" + second, LineEnd::no);

  std::string expected = "abc" + first + std::string(6, ' ') + "Z" + second;
  expected.resize(width * height, ' ');
  for (int row = 0; row < height; ++row) {
    EXPECT_EQ(screen.device.row_text(row),
              expected.substr(static_cast<std::size_t>(row * width), width))
        << "row " << row;
  }
  EXPECT_EQ(screen.cursor(), (Coord{(3 + 1023 + 7 + 1500) % width, 39}));
}

// --- The cursor operations.

struct SetCursorCase {
  int row;
  int column;
  Visibility visibility;
  Coord cursor;  // in the buffer afterwards
  bool visible;
  int target_row;
  int target_column;
};

void PrintTo(const SetCursorCase& test, std::ostream* out) {
  const char* const names[] = {"keep", "hide", "show"};
  *out << "set_cursor(" << test.row << ", " << test.column << ", "
       << names[static_cast<int>(test.visibility)] << ")";
}

class SetCursor : public testing::TestWithParam<SetCursorCase> {};

// A window on rows 2 to 4 of the buffer; the cursor after "ab" on its first row.
TEST_P(SetCursor, MovesInsideTheAreaAndAlwaysAppliesTheVisibility) {
  const SetCursorCase& test = GetParam();
  Screen screen({6, 6}, {0, 2, 5, 4});
  write_text(screen.console, "ab", LineEnd::no);
  ASSERT_EQ(cursor_position(screen.console), (TextCell{3, 1}));

  const CursorMove move = set_cursor(screen.console, test.row, test.column, test.visibility);
  EXPECT_TRUE(move.was_visible);
  EXPECT_EQ(move.row, test.target_row);
  EXPECT_EQ(move.column, test.target_column);
  EXPECT_EQ(screen.cursor(), test.cursor);
  EXPECT_EQ(screen.cursor_shown(), test.visible);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetCursor,
    testing::Values(SetCursorCase{3, 6, Visibility::keep, {5, 4}, true, 3, 6},
                    SetCursorCase{keep_row, 5, Visibility::show, {4, 2}, true, 1, 5},
                    SetCursorCase{2, keep_column, Visibility::hide, {2, 3}, false, 2, 3},
                    SetCursorCase{keep_row, keep_column, Visibility::hide, {2, 2}, false, 1, 3},
                    // Outside the area: the cursor stays, the visibility applies.
                    SetCursorCase{4, 1, Visibility::hide, {2, 2}, false, 1, 3},
                    SetCursorCase{-1, 1, Visibility::hide, {2, 2}, false, 1, 3},
                    SetCursorCase{1, 7, Visibility::hide, {2, 2}, false, 1, 3},
                    SetCursorCase{1, -1, Visibility::show, {2, 2}, true, 1, 3}));

TEST(SetCursorVisibility, ReportsWhetherTheCursorWasVisible) {
  Screen screen({6, 3});
  EXPECT_TRUE(set_cursor(screen.console, keep_row, keep_column, Visibility::hide).was_visible);
  EXPECT_FALSE(set_cursor(screen.console, keep_row, keep_column, Visibility::keep).was_visible);
  EXPECT_FALSE(set_cursor(screen.console, keep_row, keep_column, Visibility::show).was_visible);
  EXPECT_TRUE(screen.cursor_shown());
}

TEST(ScreenSize, IsTheBufferWidthAndTheWindowHeight) {
  Screen screen({10, 8}, {0, 2, 4, 5});
  const ScreenSize size = screen_size(screen.console);
  EXPECT_EQ(size.columns, 10);
  EXPECT_EQ(size.rows, 4);
}

// --- clear_screen.

TEST(ClearScreen, BlanksTheAreaOnlyAndCancelsTheOwedLineEnd) {
  Screen screen({6, 6}, {0, 2, 5, 4}, Buffer::blank_after_resize, 0x1e);
  screen.put_rows({"old0", "old1", "", "", "", "old5"});
  write_text(screen.console, "\n\nabcdef",
             LineEnd::no);  // up to the bottom-right cell: a line end is owed

  clear_screen(screen.console);
  EXPECT_EQ(screen.rows(), (Rows{"old0", "old1", "", "", "", "old5"}));
  EXPECT_EQ(screen.device.cell({5, 4}), (platform::Cell{' ', 0x1e}));
  EXPECT_EQ(screen.cursor(), (Coord{0, 2}));

  write_text(screen.console, "x", LineEnd::no);
  EXPECT_EQ(screen.rows(), (Rows{"old0", "old1", "x", "", "", "old5"}));
}

// --- Standard output that is not a screen, and screens that fail.

TEST(StreamMode, PassesTheExactBytesThrough) {
  MemoryConsole device = MemoryConsole::stream_only();
  device.limit_stream_writes(3);
  Console console;
  console.device = &device;

  clear_screen(console);
  write_text(console, "", LineEnd::no);
  write_text(console, "a\tb\a\bc", LineEnd::yes);
  write_raw(console, "", Force::yes);
  write_text(console, "", LineEnd::yes);

  EXPECT_EQ(device.stream_output(), "a\tb\a\bc\r\n\r\n");
  EXPECT_EQ(device.beeps(), 0);
  EXPECT_EQ(cursor_position(console), (TextCell{0, 0}));
  EXPECT_EQ(screen_size(console).columns, 80);
  EXPECT_EQ(screen_size(console).rows, 25);
}

// A write that fails drops the rest of its bytes, the console keeps the failure, and nothing more
// goes out: a later write that got through would leave a gap in the output.
TEST(StreamMode, AFailedWriteDropsTheRestAndNothingMoreGoesOut) {
  MemoryConsole device = MemoryConsole::stream_only();
  device.limit_stream_writes(3);
  device.fail_stream_writes_after(5, ENOSPC);
  Console console;
  console.device = &device;

  write_text(console, "abcdefgh", LineEnd::yes);
  EXPECT_EQ(device.stream_output(), "abcde");
  EXPECT_EQ(device.stream_writes(), 3);  // "abc", "de", and the one that failed
  EXPECT_EQ(console.failure.stream, FailedStream::output);
  EXPECT_EQ(console.failure.error, ENOSPC);

  write_text(console, "more", LineEnd::yes);
  EXPECT_EQ(device.stream_writes(), 3);
  EXPECT_EQ(device.stream_output(), "abcde");
}

// The screen is asked what it is only at the start and after a resize: one that is gone by then
// leaves output to go out as bytes.
TEST(FailingScreen, AScreenGoneAtAResizeFallsIntoStreamMode) {
  Screen screen({6, 4}, {0, 1, 5, 3});
  write_text(screen.console, "abc", LineEnd::no);
  screen.device.lose_screen_at_resize(true);
  screen.device.resize({8, 4});
  take_resize(screen.console);  // as the next wait takes it
  write_text(screen.console, "fg", LineEnd::yes);
  EXPECT_EQ(screen.device.stream_output(), "fg\r\n");
}

// A screen that cannot be shown says so at the next wait: the answer being typed ends there, with
// the output's failure noted, and the end of the program reports it too.
TEST(FailingScreen, AScreenThatCannotBeShownEndsTheAnswer) {
  MemoryConsole device({6, 3});
  device.type_keys({'1', '2', platform::key_enter});
  device.fail_showing(EIO);
  Console console;
  console.device = &device;
  EXPECT_EQ(read_line(console, "Q", QuestionSuffix::yes, LineEnd::yes), std::nullopt);
  EXPECT_EQ(console.failure.stream, FailedStream::output);
  EXPECT_EQ(console.failure.error, EIO);
  EXPECT_EQ(finish_output(console), EIO);
}

}  // namespace
