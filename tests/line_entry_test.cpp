// The line editor on an in-memory console with scripted keys: what is returned, what the screen
// shows and where the cursor stands, including at the edges of the text area where the editor's
// own writes scroll it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/key_codes.h"
#include "tests/support/memory_console.h"
#include "tests/support/screen_rows.h"

namespace {

using platform::Coord;
using platform::KeyCode;
using platform::MemoryConsole;
using namespace platform;  // key codes
using Keys = std::vector<KeyCode>;

// Keys for the characters of a text.
Keys typed(std::string_view text) {
  Keys keys;
  for (const char c : text)
    keys.push_back(static_cast<unsigned char>(c));
  return keys;
}

Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The console on an in-memory screen of `columns` x `rows`, cleared as at program start. When the
// scripted keys run out the keyboard closes, so a script without Enter leaves the editor mid-line
// and the screen as the last key left it.
struct Editor {
  MemoryConsole device;
  Console console;

  explicit Editor(Coord size) : device(size) {
    device.type_keys({});  // a keyboard, whose keys each test types
    console.device = &device;
    clear_screen(console);
  }
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  std::optional<std::string> ask(std::string_view prompt, const Keys& keys) {
    device.type_keys(keys);
    return read_line(console, prompt, QuestionSuffix::yes, LineEnd::yes);
  }

  Rows rows() const { return screen_rows(device); }
  // The cursor as the text area's 1-based column and row, as the screen shows it at the next
  // wait, once it has been told where the cursor is.
  TextCell cursor() {
    send_cursor(console);
    return {device.cursor().column + 1, device.cursor().row + 1};
  }
  bool cursor_shown() {
    send_cursor(console);
    return device.cursor_shown();
  }
};

TEST(LineEditor, TypedLineIsReturnedAndTheRowEnded) {
  Editor editor({20, 4});
  editor.device.type_keys(typed("12") + Keys{key_enter, key_line_feed});
  EXPECT_EQ(read_line(editor.console, "Rows", QuestionSuffix::yes, LineEnd::yes), "12");
  EXPECT_EQ(editor.rows(), (Rows{"Rows? 12", "", "", ""}));
  EXPECT_EQ(editor.cursor(), (TextCell{1, 2}));
  EXPECT_TRUE(editor.cursor_shown());

  EXPECT_EQ(read_line(editor.console, "Another? (y/n) ", QuestionSuffix::no, LineEnd::yes), "");
  EXPECT_EQ(editor.rows(), (Rows{"Rows? 12", "Another? (y/n)", "", ""}));
  EXPECT_EQ(editor.cursor(), (TextCell{1, 3}));
}

// Each script ends without Enter, so the screen and cursor are those after its last key.
struct EditCase {
  const char* name;
  Keys keys;
  Rows shown;       // the rows from the top, trailing blanks dropped; the rows not given are empty
  TextCell cursor;  // 1-based
  int beeps = 0;
  Coord size = {30, 4};
  bool after_title = false;  // a line of text and a line end come before the question
};

void PrintTo(const EditCase& c, std::ostream* out) {
  *out << c.name;
}

class EditKeys : public testing::TestWithParam<EditCase> {};

TEST_P(EditKeys, ShowTheTextAndPlaceTheCursor) {
  const EditCase& c = GetParam();
  Editor editor(c.size);
  if (c.after_title) write_text(editor.console, "title", LineEnd::yes);
  EXPECT_EQ(editor.ask("Rows", c.keys), std::nullopt);  // the keyboard closed before Enter
  Rows shown = c.shown;
  shown.resize(static_cast<std::size_t>(c.size.row));
  EXPECT_EQ(editor.rows(), shown);
  EXPECT_EQ(editor.cursor(), c.cursor);
  EXPECT_EQ(editor.device.beeps(), c.beeps);
}

const Keys five_lefts{key_left, key_left, key_left, key_left, key_left};

INSTANTIATE_TEST_SUITE_P(
    LineEditor, EditKeys,
    testing::Values(
        EditCase{.name = "InsertRedrawsTheTail",
                 .keys = typed("13") + Keys{key_left} + typed("2"),
                 .shown = {"Rows? 123"},
                 .cursor = {9, 1}},
        EditCase{.name = "BackspaceAndLeftAtStartDoNothing",
                 .keys = {key_backspace, key_left},
                 .shown = {"Rows?"},
                 .cursor = {7, 1}},
        EditCase{.name = "RightAtEndDoesNothing",
                 .keys = typed("ab") + Keys{key_right},
                 .shown = {"Rows? ab"},
                 .cursor = {9, 1}},
        EditCase{.name = "DeleteAtEndBeeps",
                 .keys = typed("ab") + Keys{key_delete},
                 .shown = {"Rows? ab"},
                 .cursor = {9, 1},
                 .beeps = 1},
        EditCase{.name = "DeleteInsidePullsTheTailLeft",
                 .keys = typed("abc") + Keys{key_home, key_right, key_delete},
                 .shown = {"Rows? ac"},
                 .cursor = {8, 1}},
        EditCase{.name = "BackspaceInside",
                 .keys = typed("abc") + Keys{key_left, key_backspace},
                 .shown = {"Rows? ac"},
                 .cursor = {8, 1}},
        EditCase{.name = "EscBlanksTheText",
                 .keys = typed("abc") + Keys{key_left, key_escape},
                 .shown = {"Rows?"},
                 .cursor = {7, 1}},
        EditCase{.name = "TabFirstIsEightSpaces",
                 .keys = Keys{key_tab} + typed("x"),
                 .shown = {"Rows?         x"},
                 .cursor = {16, 1}},
        EditCase{.name = "TabAfterThreeIsFive",
                 .keys = typed("abc") + Keys{key_tab} + typed("x"),
                 .shown = {"Rows? abc     x"},
                 .cursor = {16, 1}},
        EditCase{.name = "HomeAndEnd",
                 .keys = typed("ab") + Keys{key_home} + typed("<") + Keys{key_end} + typed(">"),
                 .shown = {"Rows? <ab>"},
                 .cursor = {11, 1}},
        EditCase{.name = "UpAndDownWithoutRoomDoNothing",
                 .keys = typed("ab") + Keys{key_up, key_left, key_down},
                 .shown = {"Rows? ab"},
                 .cursor = {8, 1}},
        // "Rows? " takes 6 cells; 12 characters run onto the next row.
        EditCase{.name = "UpAndDownMoveByARowOfText",
                 .keys = typed("abcdefghijkl") + Keys{key_up} + typed("U") +
                         Keys{key_left, key_down} + typed("D"),
                 .shown = {"Rows? abUc", "defghijkDl"},
                 .cursor = {10, 2},
                 .size = {10, 6}},
        EditCase{.name = "IgnoredKeysChangeNothing",
                 .keys = typed("a") +
                         Keys{extended_key(0x3B), key_insert, key_page_up, key_page_down,
                              extended_key(0x0F), extended_key(0x73), 26, 4, 0, 31} +
                         typed("b"),
                 .shown = {"Rows? ab"},
                 .cursor = {9, 1}},
        EditCase{.name = "Byte127IsACharacter",
                 .keys = {127},
                 .shown = {"Rows? \x7f"},
                 .cursor = {8, 1}},
        EditCase{.name = "HighBytesAreCharacters",
                 .keys = {0x82, 0xFF},
                 .shown = {"Rows? \x82\xFF"},
                 .cursor = {9, 1}},
        // Text filling a row that is not the last leaves the cursor at the start of the next row.
        EditCase{.name = "TypingIntoTheLastColumnMovesToTheNextRow",
                 .keys = typed("1234"),
                 .shown = {"Rows? 1234"},
                 .cursor = {1, 2},
                 .size = {10, 3}},
        // Typing into the bottom-right cell scrolls at once; typing goes on in column 1 of the
        // last row.
        EditCase{.name = "TypingIntoTheBottomRightCellScrolls",
                 .keys = typed("1234"),
                 .shown = {"Rows? 1234"},
                 .cursor = {1, 2},
                 .size = {10, 2},
                 .after_title = true},
        // A question that ends in the bottom-right cell owes its line end: the answer starts on
        // the row below it, not over the question's last character.
        EditCase{.name = "AnswerToAQuestionEndingInTheBottomRightCell",
                 .keys = typed("7"),
                 .shown = {"Rows?", "7"},
                 .cursor = {2, 2},
                 .size = {6, 2},
                 .after_title = true},
        // An insertion whose tail ends in the bottom-right cell does not scroll yet.
        EditCase{.name = "InsertionWhoseTailReachesTheBottomRightCell",
                 .keys = typed("abcdefghijklm") + five_lefts + typed("X"),
                 .shown = {"Rows? abcd", "efghXijklm"},
                 .cursor = {6, 2},
                 .size = {10, 2},
                 .after_title = true},
        // One more character and the tail runs past the last row: the text area scrolls, and the
        // cursor stands right after the inserted character.
        EditCase{.name = "InsertionWhoseTailScrollsKeepsTheCursorAfterIt",
                 .keys = typed("abcdefghijklm") + five_lefts + typed("XY"),
                 .shown = {"efghXYijkl", "m"},
                 .cursor = {7, 1},
                 .size = {10, 2},
                 .after_title = true},
        // A Tab at the end of the text in the next-to-last column of the last row: the write
        // scrolls, the move from the remembered cell is refused, and the cursor stays after the
        // spaces.
        EditCase{.name = "TabAcrossTheBottomEdgeLeavesTheCursorAfterItsSpaces",
                 .keys = typed("abc") + Keys{key_tab},
                 .shown = {"Rows? abc"},
                 .cursor = {5, 2},
                 .size = {10, 2},
                 .after_title = true}),
    [](const testing::TestParamInfo<EditCase>& info) { return info.param.name; });

// A question that fills the only row stays in view while the answer is awaited; the first key
// starts the answer on a row of its own.
TEST(LineEditor, AQuestionFillingTheOnlyRowStaysUntilTheFirstKey) {
  Editor waiting({6, 1});
  EXPECT_EQ(waiting.ask("Rows", {}), std::nullopt);
  EXPECT_EQ(waiting.rows(), (Rows{"Rows?"}));
  EXPECT_EQ(waiting.cursor(), (TextCell{6, 1}));

  Editor answered({6, 1});
  EXPECT_EQ(answered.ask("Rows", typed("12")), std::nullopt);
  EXPECT_EQ(answered.rows(), (Rows{"12"}));
  EXPECT_EQ(answered.cursor(), (TextCell{3, 1}));
}

TEST(LineEditor, EditsAreReturnedExactly) {
  Editor editor({30, 4});
  const Keys keys = typed("1") + Keys{key_escape} + typed(" 2x") + Keys{key_backspace} +
                    typed("5 ") + Keys{key_home, key_delete, key_end} + Keys{key_enter};
  EXPECT_EQ(editor.ask("Rows", keys), "25 ");
}

TEST(LineEditor, KeysTypedAheadGoToTheNextQuestion) {
  Editor editor({30, 6});
  editor.device.type_keys(typed("4\r3\r"));
  EXPECT_EQ(read_line(editor.console, "Rows", QuestionSuffix::yes, LineEnd::yes), "4");
  EXPECT_EQ(read_line(editor.console, "Notes", QuestionSuffix::yes, LineEnd::yes), "3");
  EXPECT_EQ(editor.rows(), (Rows{"Rows? 4", "Notes? 3", "", "", "", ""}));
}

// Enter after typing on past the bottom-right cell: the line is returned whole and its end lands
// on the last row.
TEST(LineEditor, EnterAfterTypingPastTheBottomRightCell) {
  Editor editor({10, 2});
  write_text(editor.console, "title", LineEnd::yes);
  EXPECT_EQ(editor.ask("Rows", typed("12345") + Keys{key_enter}), "12345");
  EXPECT_EQ(editor.rows(), (Rows{"5", ""}));
  EXPECT_EQ(editor.cursor(), (TextCell{1, 2}));
}

TEST(LineEditor, TextEndingInTheLastColumnGetsAnEmptyRowAfterEnter) {
  Editor editor({10, 5});
  EXPECT_EQ(editor.ask("Rows", typed("1234") + Keys{key_enter}), "1234");
  EXPECT_EQ(editor.rows(), (Rows{"Rows? 1234", "", "", "", ""}));
  EXPECT_EQ(editor.cursor(), (TextCell{1, 3}));
}

// When the start of a long line has scrolled two rows above the window, Home cannot reach it: the
// cursor stays, the insertion point goes to 0, and the returned text still follows the edits.
TEST(LineEditor, HomeOnALineWhoseStartScrolledAway) {
  Editor editor({10, 2});
  const Keys keys = typed("abcdefghijklmnopqrstu") + Keys{key_home} + typed("<") + Keys{key_end} +
                    typed(">") + Keys{key_enter};
  EXPECT_EQ(editor.ask("Rows", keys), "<abcdefghijklmnopqrstu>");
}

TEST(LineEditor, PastedLinesLoseNothing) {
  Editor editor({80, 25});
  const std::string long_line(700, '7');
  editor.device.type_keys(typed(long_line + "\r" + "3\r"));
  EXPECT_EQ(read_line(editor.console, "Rows", QuestionSuffix::yes, LineEnd::yes), long_line);
  EXPECT_EQ(read_line(editor.console, "Notes", QuestionSuffix::yes, LineEnd::yes), "3");
}

// With standard output a file, the echo goes out as plain bytes.
TEST(LineEditor, StreamOutputGetsThePromptTheEchoAndTheLineEnd) {
  MemoryConsole device = MemoryConsole::stream_only();
  Console console;
  console.device = &device;
  device.type_keys(typed("12") + Keys{key_enter} + typed("ab") + Keys{key_backspace, key_enter});
  EXPECT_EQ(read_line(console, "Rows", QuestionSuffix::yes, LineEnd::yes), "12");
  EXPECT_EQ(read_line(console, "Another? (y/n) ", QuestionSuffix::no, LineEnd::yes), "a");
  EXPECT_EQ(device.stream_output(), "Rows? 12\r\nAnother? (y/n) ab \r\n");
}

// Cursor moves have no effect on a stream, not even the one that would scroll at the bottom-right.
TEST(LineEditor, StreamOutputNeverGetsALineEndFromACursorMove) {
  MemoryConsole device = MemoryConsole::stream_only();
  Console console;
  console.device = &device;
  // From the start of the text, 2081 positions on is the cell after the bottom-right cell of an
  // 80 x 25 screen.
  const std::string text(2081, 'x');
  device.type_keys(typed(text) + Keys{key_home, key_end, key_enter});
  EXPECT_EQ(read_line(console, "Rows", QuestionSuffix::yes, LineEnd::yes), text);
  EXPECT_EQ(device.stream_output(), "Rows? " + text + "\r\n");
}

// The end-of-input key (Ctrl+D on a terminal) on an empty line ends the input: no line comes, and
// the question's row is ended as after an answer. On a line with text it is ignored, wherever the
// cursor stands; a line emptied by Esc is empty again.
TEST(LineEditor, TheEndOfInputKeyEndsTheInputOnAnEmptyLineOnly) {
  const struct {
    const char* name;
    Keys keys;
    std::optional<std::string> line;
    Rows shown;
  } cases[] = {
      {"at once", {key_end_of_input}, std::nullopt, {"Rows?", "", "", ""}},
      {"on text, at its end and at its start",
       typed("12") + Keys{key_end_of_input, key_home, key_end_of_input, key_enter},
       "12",
       {"Rows? 12", "", "", ""}},
      {"after Esc",
       typed("12") + Keys{key_escape, key_end_of_input},
       std::nullopt,
       {"Rows?", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Editor editor({20, 4});
    set_cursor(editor.console, keep_row, keep_column, Visibility::hide);
    EXPECT_EQ(editor.ask("Rows", c.keys), c.line);
    EXPECT_EQ(editor.rows(), c.shown);
    EXPECT_EQ(editor.cursor(), (TextCell{1, 2}));
    EXPECT_FALSE(editor.cursor_shown());
  }
}

TEST(LineEditor, CursorVisibilityIsGivenBack) {
  Editor editor({20, 4});
  set_cursor(editor.console, keep_row, keep_column, Visibility::hide);
  EXPECT_EQ(editor.ask("Rows", typed("1") + Keys{key_enter}), "1");
  EXPECT_FALSE(editor.cursor_shown());
}

}  // namespace
