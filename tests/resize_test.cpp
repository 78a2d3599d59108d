// A resize is invisible in the result: after any resizes, the screen (every row and the cursor) is
// what the same keys give on a screen that had the final size from the start. Checked here on the
// in-memory console, with resizes between keys; the real program on a terminal is checked in
// terminal_resize_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen.h"
#include "platform/key_codes.h"
#include "tests/support/memory_console.h"
#include "tests/support/screen_rows.h"

namespace {

using platform::Coord;
using platform::KeyCode;
using platform::MemoryConsole;

// One step of a script: keys, or the screen taking a new size.
struct Step {
  std::vector<KeyCode> keys;
  Coord resize{};
};

Step keys(std::string_view text) {
  Step step;
  for (const char c : text)
    step.keys.push_back(c == '\r' ? platform::key_enter : static_cast<unsigned char>(c));
  return step;
}
Step key(KeyCode code) {
  return {{code}, {}};
}
Step resize(Coord size) {
  return {{}, size};
}

// Questions answered with a line of their own, as the program answers them, until the keys run
// out.
void echo_answers(Console& console) {
  clear_screen(console);
  write_text(console, "A title\a", LineEnd::yes);  // the bell sounds once, when it is written
  while (const std::optional<std::string> line =
             read_line(console, "Q", QuestionSuffix::yes, LineEnd::yes))
    write_text(console, *line, LineEnd::yes);
}

struct Screen {
  Rows rows;
  Coord cursor;
  bool cursor_shown;
  int bells;  // a screen written again sounds none
  friend bool operator==(const Screen&, const Screen&) = default;
};

void PrintTo(const Screen& screen, std::ostream* out) {
  *out << testing::PrintToString(screen.rows) << " cursor " << screen.cursor.column << ","
       << screen.cursor.row << (screen.cursor_shown ? "" : " hidden") << ", " << screen.bells
       << " bells";
}

// The screen as it shows at the next wait, once it has been told where the cursor is.
Screen screen_of(Console& console, const MemoryConsole& device) {
  send_cursor(console);
  return {screen_rows(device), device.cursor(), device.cursor_shown(), device.beeps()};
}

// The script run from `start` with its resizes, and the final size.
Screen run_resized(Coord start, const std::vector<Step>& script, Coord& final_size) {
  MemoryConsole device(start);
  final_size = start;
  for (const Step& step : script) {
    if (step.keys.empty()) {
      device.resize_after_keys(step.resize);
      final_size = step.resize;
    } else {
      device.type_keys(step.keys);
    }
  }
  Console console;
  console.device = &device;
  echo_answers(console);
  return screen_of(console, device);
}

// The same keys on a screen that had `size` from the start.
Screen run_at(Coord size, const std::vector<Step>& script) {
  MemoryConsole device(size);
  for (const Step& step : script)
    device.type_keys(step.keys);
  Console console;
  console.device = &device;
  echo_answers(console);
  return screen_of(console, device);
}

struct ResizeCase {
  const char* name;
  Coord start;
  std::vector<Step> script;
};

void PrintTo(const ResizeCase& test, std::ostream* out) {
  *out << test.name;
}

class Resizes : public testing::TestWithParam<ResizeCase> {};

TEST_P(Resizes, LeaveTheScreenAsAtTheFinalSizeFromTheStart) {
  Coord final_size;
  const Screen resized = run_resized(GetParam().start, GetParam().script, final_size);
  EXPECT_EQ(resized, run_at(final_size, GetParam().script));
}

std::vector<Step> many_answers(int count) {
  std::vector<Step> script;
  for (int answer = 0; answer < count; ++answer)
    script.push_back(keys("line " + std::to_string(answer) + "\r"));
  return script;
}

std::vector<Step> then(std::vector<Step> script, const std::vector<Step>& more) {
  script.insert(script.end(), more.begin(), more.end());
  return script;
}

using namespace platform;  // key codes

INSTANTIATE_TEST_SUITE_P(
    Cases, Resizes,
    testing::Values(
        // The text follows the width: a long answer laid out again narrower and wider, with the
        // line being typed carried along.
        ResizeCase{
            "LongAnswerNarrowedAndWidened",
            {20, 6},
            {keys("0123456789abcdefghijklmnopqrstuvwxyz0123456789"), resize({7, 4}), keys("XYZ"),
             key(key_home), keys("<"), resize({33, 9}), key(key_end), keys(">\r"), keys("next\r")}},
        // A terminal that gives its real size late: one cell at first.
        ResizeCase{"OneCellThenARealSize",
                   {1, 1},
                   {keys("13\r4\r"), keys("6"), resize({80, 24}), keys("\r")}},
        // Every editing key at another size, between resizes.
        ResizeCase{"EditingBetweenResizes",
                   {12, 5},
                   {keys("a long answer to edit"), resize({5, 3}), key(key_left), key(key_left),
                    key(key_backspace), resize({30, 4}), key(key_home), key(key_delete),
                    resize({9, 9}), key(key_tab), keys("x"), resize({1, 1}), key(key_end),
                    key(key_delete), key(key_escape), keys("again"), resize({16, 6}), keys("\r")}},
        // Home where the start of the answer has scrolled away at one size and not at the
        // other: the editor decides at the size the screen has.
        ResizeCase{"HomeOnALineWhoseStartScrolledAway",
                   {40, 10},
                   {keys(std::string(60, '7')), resize({6, 3}), key(key_home), keys("1"),
                    resize({40, 10}), keys("\r")}},
        // Up at one width, then End, then a screen of one row: the answer's row shows its end,
        // the cursor after it, as typed there from the start.
        ResizeCase{"UpAndEndThenOneRow",
                   {17, 2},
                   {keys(std::string(50, 'x')), key(key_up), key(key_end), resize({12, 1}),
                    keys("ZZ")}},
        // Text that ends exactly on the bottom-right cell, at the final size only.
        ResizeCase{"FillingTheBottomRightCell",
                   {10, 4},
                   {keys("12345678"), resize({5, 3}), keys("\r"), keys("12"), resize({11, 3})}},
        // The rows that scrolled away at a small size come back when the screen grows.
        ResizeCase{"RowsComeBackWhenTheScreenGrows",
                   {10, 4},
                   then(many_answers(60), {resize({30, 50}), keys("last")})},
        // Far more lines than the tallest screen holds: the last ones come back whole.
        ResizeCase{"TheLastLinesOfALongRun",
                   {5, 3},
                   then(many_answers(3000), {resize({40, platform::largest_screen.row})})}),
    [](const auto& info) { return std::string(info.param.name); });

// The end-of-input key ends the question it was typed at: written again at another size, the
// question's row is ended as the key left it, and what is written afterwards follows it.
TEST(Resizes, AQuestionEndedByTheEndOfInputKeyStaysEnded) {
  const std::vector<Step> script = {keys("13\r"), keys("long answer"), key(key_escape),
                                    resize({6, 3}), key(key_end_of_input)};
  const Coord final_size{11, 7};
  // After the key: a text, and a question whose wait takes the last resize.
  const auto end = [](Console& console) {
    write_text(console, "the end", LineEnd::yes);
    read_line(console, "Q", QuestionSuffix::yes, LineEnd::yes);
  };
  MemoryConsole device({30, 6});
  for (const Step& step : script) {
    if (step.keys.empty()) {
      device.resize_after_keys(step.resize);
    } else {
      device.type_keys(step.keys);
    }
  }
  Console console;
  console.device = &device;
  echo_answers(console);
  device.resize(final_size);
  device.type_keys({'x', key_enter});
  end(console);

  MemoryConsole fresh(final_size);
  for (const Step& step : script)
    fresh.type_keys(step.keys);
  Console fresh_console;
  fresh_console.device = &fresh;
  echo_answers(fresh_console);
  fresh.type_keys({'x', key_enter});
  end(fresh_console);

  EXPECT_EQ(screen_of(console, device), screen_of(fresh_console, fresh));
  EXPECT_EQ(screen_rows(fresh), (Rows{"A title", "Q? 13", "13", "Q?", "the end", "Q? x", ""}));
}

}  // namespace
