// The terminal as a mirror of the screen buffer: Device operations run on a Terminal in a child
// process on a pseudo-terminal, whose output a terminal emulator interprets; the emulator's screen
// must show the window of a buffer in memory after the same operations.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/memory_console.h"
#include "platform/posix/screen_mirror.h"
#include "platform/posix/terminal.h"
#include "tests/support/expected_screens.h"
#include "tests/support/pty_session.h"
#include "tests/support/terminal_child.h"
#include "tests/support/terminal_settings.h"

namespace {

using platform::Coord;
using platform::Device;
using platform::MemoryConsole;
using platform::Rect;

// --- The same operations on the terminal and in memory.

struct ScreenCase {
  const char* name;
  Coord size;
  bool unicode;
  Operations operations;
};

std::ostream& operator<<(std::ostream& out, const ScreenCase& screen_case) {
  return out << screen_case.name;
}

std::string all_bytes() {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte)
    bytes.push_back(static_cast<char>(byte));
  return bytes;
}

void show_all_bytes(Device& device) {
  const std::string bytes = all_bytes();
  for (int row = 0; row < 8; ++row)
    device.write_cells({0, row}, std::string_view(bytes).substr(row * 32u, 32), grey);
  device.set_cursor({31, 7}, true);
}

// Many operations of every kind at random places on a screen of `size`, to shake out the choice
// of sequences.
void random_operations(
    Device& device, Coord size, unsigned seed, int steps,
    const std::function<void()>& after_each = [] {}) {
  std::mt19937 random(seed);
  // The cursor as the device was told it: a cell outside the screen is refused, and the cursor
  // stays where it was, with the visibility it is told.
  Coord cursor{0, 0};
  bool visible = true;
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, std::max(low, high))(random);
  };
  const std::string texts[] = {
      "a",          "hello",  "  ", "xyz xyz xyz", std::string(30, 'w'), "\xb0\xb1\xdb",
      "\x01\x1b[H", " tail  "};
  for (int step = 0; step < steps; ++step, after_each()) {
    switch (pick(0, 7)) {
      case 0:
      case 1:
        device.write_cells({pick(-2, size.column), pick(0, size.row - 1)},
                           texts[pick(0, std::size(texts) - 1)], grey);
        break;
      case 2:
        device.fill_cells({pick(0, size.column - 1), pick(0, size.row - 1)},
                          pick(0, size.column * 3), pick(0, 1) == 0 ? ' ' : '.', grey);
        break;
      case 3: {
        const int top = pick(0, size.row - 1);
        const int bottom = pick(top, size.row - 1);
        device.scroll_cells({0, top, size.column - 1, bottom}, {0, top - pick(1, 3)}, ' ', grey);
        break;
      }
      case 4:
        device.scroll_cells({pick(0, 5), pick(0, 3), pick(5, size.column), pick(3, size.row)},
                            {pick(-3, 8), pick(-3, 5)}, pick(0, 1) == 0 ? ' ' : '+', grey);
        break;
      case 5: {
        const Coord cell{pick(-1, size.column), pick(-1, size.row)};
        device.set_cursor(cell, visible);
        if (cell.column >= 0 && cell.row >= 0 && cell.column < size.column && cell.row < size.row)
          cursor = cell;
        break;
      }
      case 6:
        visible = pick(0, 3) != 0;
        device.set_cursor(cursor, visible);
        break;
      case 7:
        device.scroll_cells({0, pick(1, 3), size.column - 1, size.row - 1}, {0, 0}, ' ', grey);
        break;
    }
  }
}

const ScreenCase screen_cases[] = {
    {"WritesClipAndOverwrite",
     {20, 6},
     true,
     [](Device& device) {
       device.write_cells({0, 0}, "first row", grey);
       device.write_cells({10, 1}, "cut off at the right edge", grey);
       device.write_cells({-3, 2}, "abcdef", grey);  // the cells left of column 0 are dropped
       device.write_cells({0, 9}, "below the buffer", grey);
       device.write_cells({2, 0}, "XY", grey);
       device.write_cells({0, 3}, "a long line of text", grey);
       device.write_cells({4, 3}, "    ", grey);
       device.write_cells({0, 4}, "trailing blanks", grey);
       device.write_cells({5, 4}, "          ", grey);
       device.set_cursor({7, 2}, true);
     }},
    {"Fills",
     {30, 8},
     true,
     [](Device& device) {
       device.fill_cells({0, 0}, 30 * 8, '#', grey);
       device.fill_cells({25, 2}, 20, '.', grey);     // on into the next row
       device.fill_cells({3, 0}, 4, 0, grey);         // byte 0 shows blank
       device.fill_cells({0, 5}, 100000, ' ', grey);  // to the end of the buffer, no further
       device.fill_cells({10, 1}, 0, '!', grey);
       device.set_cursor({0, 5}, true);
     }},
    {"ClearsAfterText",
     {24, 10},
     true,
     [](Device& device) {
       label_rows(device, {24, 10});
       device.fill_cells({0, 2}, 24 * 3, ' ', grey);   // rows 2 to 4; the rows below stay
       device.fill_cells({5, 6}, 19 + 24, ' ', grey);  // the end of row 6 and row 7
       for (int row = 9; row >= 0; --row)
         device.fill_cells({0, row}, 24, ' ', grey);
       device.write_cells({0, 0}, "title", grey);
       device.set_cursor({0, 1}, true);
     }},
    {"CursorMovesAndVisibility",
     {10, 4},
     true,
     [](Device& device) {
       device.set_cursor({3, 2}, true);
       device.set_cursor({3, 2}, false);
       device.write_cells({0, 0}, "0123456789", grey);
       device.set_cursor({9, 3}, false);
       device.set_cursor({9, 3}, true);
       device.set_cursor({10, 0}, true);  // outside: refused, the cursor stays
       device.set_cursor({-1, 1}, true);
       device.set_cursor({4, 0}, true);
       device.set_cursor({0, 0}, true);
       device.set_cursor({9, 0}, true);
       device.set_cursor({9, 3}, true);
       device.set_cursor({2, 3}, true);
       device.set_cursor({2, 1}, true);  // straight up
       device.set_cursor({1, 1}, true);  // one back
       device.set_cursor({3, 0}, true);
       device.set_cursor({0, 1}, true);  // to the start of the next row
       device.set_cursor({0, 2}, true);  // down to the left edge
       device.set_cursor({0, 3}, true);
     }},
    {"CursorLeftHidden",
     {10, 4},
     true,
     [](Device& device) {
       device.write_cells({0, 1}, "hidden", grey);
       device.set_cursor({6, 1}, false);
     }},
    {"GlyphsInUtf8", {32, 8}, true, show_all_bytes},
    {"GlyphsInTheCLocale", {32, 8}, false, show_all_bytes},
    {"BottomRightCell",
     {12, 4},
     true,
     [](Device& device) {
       label_rows(device, {12, 4});
       device.write_cells({11, 3}, "Z", grey);
       device.set_cursor({11, 3}, true);
       device.write_cells({6, 3}, "abcdef", grey);
       device.write_cells({11, 3}, "!", grey);
       device.set_cursor({11, 3}, true);
     }},
    {"TextAreaScrollsAlone",
     {20, 10},
     true,
     [](Device& device) {
       label_rows(device, {20, 10});
       // The top seven rows move up by one, then by three; the rows below stay.
       device.scroll_cells({0, 1, 19, 6}, {0, 0}, ' ', grey);
       device.write_cells({0, 6}, "new row 6", grey);
       device.scroll_cells({0, 3, 19, 6}, {0, 0}, ' ', grey);
       device.set_cursor({0, 6}, true);
     }},
    {"BlocksMoveSideways",
     {20, 10},
     true,
     [](Device& device) {
       label_rows(device, {20, 10});
       device.scroll_cells({2, 2, 10, 4}, {5, 3}, '+', grey);
       device.scroll_cells({0, 0, 19, 9}, {-4, 1}, ' ', grey);
       device.scroll_cells({0, 0, 19, 5}, {0, 2}, ' ', grey);
     }},
    {"RandomOperations",
     {17, 7},
     true,
     [](Device& device) { random_operations(device, {17, 7}, 20240611, 400); }},
    {"RandomOperationsInTheCLocale",
     {23, 5},
     false,
     [](Device& device) { random_operations(device, {23, 5}, 20240612, 400); }},
};

// Passes every operation on to `device`, and calls `after_step` after each one that may change what
// the screen shows.
class SteppingDevice final : public Device {
 public:
  SteppingDevice(Device& device, std::function<void()> after_step)
      : device_(device), after_step_(std::move(after_step)) {}

  platform::Start start() override { return device_.start(); }
  void write_cells(Coord at, std::string_view bytes, platform::Attribute attribute) override {
    device_.write_cells(at, bytes, attribute);
    after_step_();
  }
  void set_row_wraps(int row, bool wraps) override { device_.set_row_wraps(row, wraps); }
  void fill_cells(Coord start, int count, unsigned char byte,
                  platform::Attribute attribute) override {
    device_.fill_cells(start, count, byte, attribute);
    after_step_();
  }
  void scroll_cells(Rect source, Coord destination, unsigned char fill_byte,
                    platform::Attribute fill_attribute) override {
    device_.scroll_cells(source, destination, fill_byte, fill_attribute);
    after_step_();
  }
  void set_cursor(Coord cell, bool visible) override {
    device_.set_cursor(cell, visible);
    after_step_();
  }
  void set_window(Rect window) override { device_.set_window(window); }
  void beep() override { device_.beep(); }
  std::optional<platform::ScreenInfo> resized_screen() override {
    const std::optional<platform::ScreenInfo> screen = device_.resized_screen();
    after_step_();
    return screen;
  }
  platform::Transfer read_keys(platform::KeyCode* into, int room) override {
    return device_.read_keys(into, room);
  }
  platform::Transfer write_stream(const char* bytes, std::size_t count) override {
    return device_.write_stream(bytes, count);
  }
  platform::Transfer read_stream(char* into, std::size_t room) override {
    return device_.read_stream(into, room);
  }
  int finish() override { return device_.finish(); }

 private:
  Device& device_;
  std::function<void()> after_step_;
};

// Each case on a terminal of each output settings: the moves to a row's start and the line feeds
// that scroll differ with what the terminal driver does to a CR and an LF.
class SameScreen : public testing::TestWithParam<std::tuple<ScreenCase, OutputSettings>> {};

// After every single operation, not only at the end: a wrong step that a later one happens to
// cover up would still leave the user looking at a wrong screen for a while.
TEST_P(SameScreen, AsTheModelAfterEveryOperation) {
  const ScreenCase& screen_case = std::get<0>(GetParam());
  const OutputSettings& output = std::get<1>(GetParam());
  MemoryConsole model(screen_case.size);
  std::vector<ScreenShot> expected;
  SteppingDevice stepping_model(
      model, [&] { expected.push_back(shot_of(model.buffer(), screen_case.unicode)); });
  screen_case.operations(stepping_model);

  const auto session = run_on_terminal(screen_case.size, screen_case.unicode, {[&](Device& device) {
                                         auto& terminal = static_cast<platform::Terminal&>(device);
                                         SteppingDevice stepping(terminal, [&] {
                                           terminal.present();
                                           ChildLink::report();
                                         });
                                         screen_case.operations(stepping);
                                       }},
                                       users_settings(output));
  ASSERT_TRUE(
      session->wait_until([&] { return session->screens_at_reports().size() > expected.size(); }));
  const std::vector<ScreenShot>& seen = session->screens_at_reports();
  for (std::size_t step = 0; step < expected.size(); ++step) {
    SCOPED_TRACE(testing::Message() << "after operation " << step);
    expect_same_shot(seen[step], expected[step]);
    if (testing::Test::HasFailure()) return;
  }
  expect_same_screen(*session, model.buffer(), screen_case.unicode);
}

INSTANTIATE_TEST_SUITE_P(Terminal, SameScreen,
                         testing::Combine(testing::ValuesIn(screen_cases),
                                          testing::ValuesIn(output_settings)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// Random operations in stages, with the terminal given another size before each stage, down to a
// single row or a single column, and the buffer renewed at that size as the console does. The
// terminal shows whatever it kept of the old screen until the new one is written over it in
// place. Half the stages bring the terminal up to date after every operation, the others only at
// their end, so that both the step-by-step and the gathered updates are seen. On a terminal of each
// output settings.
class SameScreenAcrossResizes : public testing::TestWithParam<OutputSettings> {};

TEST_P(SameScreenAcrossResizes, RandomOperationsBetweenResizes) {
  const Coord start{19, 7};
  const Coord sizes[] = {{19, 7}, {1, 1}, {1, 7},  {19, 1}, {8, 3},  {30, 12},
                         {19, 4}, {5, 9}, {19, 7}, {2, 2},  {40, 7}, {19, 7}};
  constexpr int stages = 36;
  constexpr int steps = 60;
  const auto session = run_terminal_child(
      [&](platform::Terminal& terminal, ChildLink& link) {
        link.report();
        Coord size = start;
        for (int stage = 0; stage < stages; ++stage) {
          link.wait_for_go();
          // The resize signal is let in, as the program's waits let it in, and the buffer taken
          // at the new size, as the console takes it.
          sigset_t resize;
          sigemptyset(&resize);
          sigaddset(&resize, SIGWINCH);
          ::sigprocmask(SIG_UNBLOCK, &resize, nullptr);
          ::sigprocmask(SIG_BLOCK, &resize, nullptr);
          size = terminal.resized_screen()->size;
          random_operations(terminal, size, 1000u + static_cast<unsigned>(stage), steps, [&] {
            if (stage % 2 == 0) terminal.present();
          });
          terminal.present();
          link.report();
        }
        link.wait_for_go();
        return 0;
      },
      [&] {
        PtyOptions options = PtyOptions::sized(start.column, start.row);
        options.settings = users_settings(GetParam());
        return options;
      }());
  ASSERT_TRUE(session->wait_for_report());
  MemoryConsole model(start);
  for (int stage = 0; stage < stages; ++stage) {
    const Coord size = sizes[static_cast<std::size_t>(stage) % std::size(sizes)];
    SCOPED_TRACE(testing::Message()
                 << "stage " << stage << " at " << size.column << "x" << size.row);
    session->resize(size.column, size.row);
    if (size != model.size()) model = MemoryConsole(size);
    session->go();
    random_operations(model, size, 1000u + static_cast<unsigned>(stage), steps);
    ASSERT_TRUE(session->wait_for_report());
    expect_same_shot(session->screen_shot(), shot_of(model.buffer(), true, size));
    if (testing::Test::HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminal, SameScreenAcrossResizes, testing::ValuesIn(output_settings),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Scrolling the whole screen.

TEST(TerminalScroll, RowsLeavingTheTopGoToTheScrollBack) {
  const Coord size{20, 5};
  const Operations operations = [](Device& device) {
    for (int row = 0; row < 5; ++row)
      device.write_cells({0, row}, "line " + std::to_string(row), grey);
    for (int line = 5; line < 8; ++line) {
      device.scroll_cells({0, 1, 19, 4}, {0, 0}, ' ', grey);
      device.write_cells({0, 4}, "line " + std::to_string(line), grey);
    }
    // Two rows at once.
    device.scroll_cells({0, 2, 19, 4}, {0, 0}, ' ', grey);
    device.set_cursor({0, 4}, true);
  };
  const MemoryConsole model = run_in_memory(size, {operations});
  const auto session = run_on_terminal(size, true, {operations});
  ASSERT_TRUE(session->wait_for_report());
  expect_same_screen(*session, model.buffer(), true);
  EXPECT_EQ(
      session->scrollback(),
      (std::vector<std::string>{padded("line 0", 20), padded("line 1", 20), padded("line 2", 20),
                                padded("line 3", 20), padded("line 4", 20)}));
}

TEST(TerminalScroll, AScrollIsLineFeedsNotARepaint) {
  const Operations label_all_rows = [](Device& device) { label_rows(device, {40, 12}); };
  const auto session =
      run_on_terminal({40, 12}, true, {label_all_rows, [](Device& device) {
                                         device.scroll_cells({0, 1, 39, 11}, {0, 0}, ' ', grey);
                                       }});
  ASSERT_TRUE(session->wait_for_report());
  ASSERT_TRUE(session->wait_for_report());
  // To the bottom row, one line feed, back to the cursor: a few bytes, no row written again.
  const std::string sent = session->output_before_report(1);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\n'), 1) << sent;
  EXPECT_LE(sent.size(), 16u) << sent;
  const MemoryConsole labelled = run_in_memory({40, 12}, {label_all_rows});
  EXPECT_EQ(session->scrollback(), std::vector<std::string>{labelled.row_text(0)});
}

TEST(TerminalScroll, TheBottomRightCellNeverScrolls) {
  const auto session = run_on_terminal({8, 3}, true, {[](Device& device) {
                                         device.write_cells({0, 0}, "top row", grey);
                                         device.write_cells({0, 2}, "bottom!!", grey);
                                         device.set_cursor({0, 0}, false);
                                         device.write_cells({7, 2}, "?", grey);
                                         device.write_cells({7, 2}, "X", grey);
                                         device.set_cursor({0, 0}, true);
                                       }});
  ASSERT_TRUE(session->wait_for_report());
  EXPECT_TRUE(session->scrollback().empty());
  EXPECT_EQ(session->row_text(0), "top row ");
  EXPECT_EQ(session->row_text(2), "bottom!X");
}

// --- What never reaches the terminal as it is.

TEST(TerminalText, ControlBytesShowAsGlyphsAndNeverActOnTheTerminal) {
  const std::string hostile = std::string("\x1b[2J\x1b]0;title\x07\r\n\b\t", 13) + '\0' +
                              "\x9b"
                              "2J";
  const Coord size{30, 3};
  const std::vector<Operations> stages = {[](Device& device) {
                                            device.write_cells({0, 0}, "before", grey);
                                          },
                                          [&](Device& device) {
                                            device.write_cells({0, 1}, hostile, grey);
                                          }};
  const MemoryConsole model = run_in_memory(size, stages);
  for (const bool unicode : {true, false}) {
    SCOPED_TRACE(locale_name(unicode));
    const auto session = run_on_terminal(size, unicode, stages);
    ASSERT_TRUE(session->wait_for_report());
    ASSERT_TRUE(session->wait_for_report());
    expect_same_screen(*session, model.buffer(), unicode);
    EXPECT_EQ(session->bells(), 0);
    // The text goes out as its glyphs; around them only the layer's own cursor moves.
    std::string sent = session->output_before_report(1);
    const std::string glyphs = shown_row(hostile, unicode);
    const std::size_t text_at = sent.find(glyphs);
    ASSERT_NE(text_at, std::string::npos) << sent;
    sent.erase(text_at, glyphs.size());
    for (const unsigned char byte : sent) {
      EXPECT_TRUE((byte >= 32 && byte < 127) || byte == 0x1b || byte == '\r' || byte == '\n' ||
                  byte == '\b')
          << "byte " << int{byte} << " in " << sent;
    }
    EXPECT_EQ(sent.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(sent.find("\x1b]"), std::string::npos);
  }
}

TEST(TerminalText, BeepRingsTheBell) {
  const auto session = run_on_terminal({10, 2}, true,
                                       {[](Device& device) {
                                          device.write_cells({0, 0}, "ding", grey);
                                        },
                                        [](Device& device) { device.beep(); }});
  ASSERT_TRUE(session->wait_for_report());
  ASSERT_TRUE(session->wait_for_report());
  EXPECT_EQ(session->bells(), 1);
  EXPECT_EQ(session->output_before_report(1), "\a");
}

// --- Standard output that is not a terminal.

TEST(TerminalStream, OutputThatIsNotATerminalGetsThePlainBytes) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[0]);
    on_started_terminal(false, [](platform::Terminal& terminal) -> int {
      const bool screen = terminal.resized_screen().has_value();
      terminal.write_cells({0, 0}, "cells", grey);
      terminal.set_cursor({0, 0}, false);
      terminal.beep();
      const char text[] = "bytes\r\n\x07\x1b[2J\t";
      terminal.write_stream(text, sizeof text - 1);
      const char verdict[] = {screen ? 'S' : '-'};
      terminal.write_stream(verdict, 1);
      terminal.finish();
      std::_Exit(0);
    });
  }
  ::close(ends[1]);
  std::string output;
  char buffer[256];
  ssize_t count;
  while ((count = ::read(ends[0], buffer, sizeof buffer)) > 0)
    output.append(buffer, static_cast<std::size_t>(count));
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(output, "bytes\r\n\x07\x1b[2J\t-");
}

// --- Where the cursor is left when the terminal is handed back.

// A known view of 10 x 3 cells showing `rows` (blank cells as spaces), the cursor at `cursor`.
platform::TerminalView view_of(const std::vector<std::string>& rows, Coord cursor,
                               bool pending_line_end = false) {
  platform::TerminalView view;
  view.size = {10, 3};
  view.known = true;
  view.cells.assign(30, 0);
  view.wraps.assign(3, platform::RowWrap::no);
  for (std::size_t row = 0; row < rows.size(); ++row)
    for (std::size_t column = 0; column < rows[row].size(); ++column)
      if (rows[row][column] != ' ') view.cells[row * 10 + column] = rows[row][column];
  view.cursor = {true, cursor, pending_line_end};
  return view;
}

TEST(HandingBack, TheCursorGoesAfterTheTextWhenItStandsBeforeIt) {
  const struct {
    const char* name;
    platform::TerminalView view;
    std::optional<Coord> expected;
  } cases[] = {
      {"inside an answer over two rows", view_of({"Rows? 1234", "56"}, {6, 0}), Coord{2, 1}},
      {"at the answer's end", view_of({"Rows? 1234", "56"}, {2, 1}), std::nullopt},
      {"past a blank the user typed", view_of({"Rows? 12  "}, {9, 0}), std::nullopt},
      {"on a line of its own below the text", view_of({"0:0 3:2", ""}, {0, 1}), std::nullopt},
      {"text to the last column: the next row's start", view_of({"Rows? 1234"}, {6, 0}),
       Coord{0, 1}},
      {"text to the bottom-right cell: its column", view_of({"", "", "Rows? 1234"}, {6, 2}),
       Coord{9, 2}},
      {"waiting to wrap after the bottom-right cell", view_of({"", "", "Rows? 1234"}, {9, 2}, true),
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::cursor_for_handing_back(c.view), c.expected);
  }
  platform::TerminalView unknown = view_of({"Rows? 1234", "56"}, {6, 0});
  unknown.known = false;
  EXPECT_EQ(platform::cursor_for_handing_back(unknown), std::nullopt) << "a view not known";
}

}  // namespace
