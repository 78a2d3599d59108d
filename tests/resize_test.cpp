// Resizes: the terminal shows a window onto a screen buffer that keeps its size, so a resize loses
// nothing and whatever comes after it lands where the cursor shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "calculator/placement.h"
#include "platform/memory_console.h"
#include "platform/terminal.h"
#include "tests/support/pty_session.h"
#include "tests/support/terminal_screens.h"

namespace {

using platform::Coord;
using platform::MemoryConsole;
using platform::Rect;
using Rows = std::vector<std::string>;

// --- Device operations on a Terminal while the terminal changes size.

TEST(TerminalResize, TheNextOperationFindsTheWindowResizedAndTheScreenRepainted) {
  const auto session = PtySession::run_function(
      [](ChildLink& link) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
        platform::Terminal terminal;
        terminal.start();
        label_rows(terminal);
        terminal.set_cursor_position({5, 8});
        terminal.present();
        for (int step = 0; step < 4; ++step) {
          link.report();
          link.wait_for_go();
          terminal.write_cells({0, 0}, "step " + std::to_string(step), grey);
          terminal.present();
        }
        link.report();
        link.wait_for_go();
        return 0;
      },
      PtyOptions::sized(30, 10));
  MemoryConsole model({30, 10});
  label_rows(model);
  model.set_cursor_position({5, 8});
  ASSERT_TRUE(session->wait_for_report());

  // Smaller, larger than the buffer, a single cell, and back.
  const Coord sizes[] = {{20, 6}, {40, 12}, {1, 1}, {30, 10}};
  for (int step = 0; step < 4; ++step) {
    const Coord size = sizes[step];
    SCOPED_TRACE(testing::Message() << size.column << "x" << size.row);
    session->resize(size.column, size.row);
    session->go();
    model.resize_view(size);
    model.write_cells({0, 0}, "step " + std::to_string(step), grey);
    ASSERT_TRUE(session->wait_for_report());
    expect_same_screen(*session, model.buffer(), true);
  }
}

// Writes the buffer to `path`: its size, cursor, window, then its rows.
void save_model(const platform::Terminal& terminal, const std::string& path) {
  std::ofstream file(path, std::ios::binary);
  const platform::ScreenBuffer& model = *terminal.model();
  file << model.size.column << ' ' << model.size.row << ' ' << model.cursor.column << ' '
       << model.cursor.row << ' ' << model.cursor_visible << ' ' << model.window.left << ' '
       << model.window.top << ' ' << model.window.right << ' ' << model.window.bottom << '\n';
  for (int row = 0; row < model.size.row; ++row)
    file << row_text(model, row) << '\n';
}

platform::ScreenBuffer load_model(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  Coord size;
  file >> size.column >> size.row;
  platform::ScreenBuffer model = platform::make_screen_buffer(size);
  file >> model.cursor.column >> model.cursor.row >> model.cursor_visible >> model.window.left >>
      model.window.top >> model.window.right >> model.window.bottom;
  file.ignore(1);
  for (int row = 0; row < size.row; ++row) {
    std::string bytes(static_cast<std::size_t>(size.column), ' ');
    file.read(bytes.data(), size.column);
    file.ignore(1);
    platform::write_cells(model, {0, row}, bytes, grey);
  }
  return model;
}

std::string temporary_path() {
  char path[] = "/tmp/resize_test_XXXXXX";
  const int fd = ::mkstemp(path);
  ::close(fd);
  return path;
}

// The console's kind of work (rows written at the foot of the buffer and scrolled up) while the
// terminal changes size faster than the program can follow, down to a single cell. Nothing may
// break, and once the size holds still the terminal shows the buffer's window.
TEST(TerminalResize, RapidResizesDownToOneCell) {
  const std::string path = temporary_path();
  const auto session = PtySession::run_function(
      [&path](ChildLink& link) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
        platform::Terminal terminal;
        terminal.start();
        const Coord size = terminal.screen_info()->size;
        link.report();
        for (int step = 0; step < 2000; ++step) {
          const std::string text = "step " + std::to_string(step) + " of the run";
          terminal.scroll_cells({0, 1, size.column - 1, size.row - 1}, {0, 0}, ' ', grey);
          terminal.write_cells({0, size.row - 1}, text, grey);
          terminal.write_cells({size.column - 3, step % size.row}, "\xdb\xdb\xdb\xdb", grey);
          terminal.fill_cells({size.column / 2, size.row / 2}, size.column, '.', grey);
          terminal.set_cursor_position({(step * 7) % size.column, (step * 3) % size.row});
          terminal.set_cursor_visible(step % 3 != 0);
          if (step % 5 == 0) terminal.present();
        }
        terminal.write_cells({0, 0}, "settled", grey);
        terminal.set_cursor_visible(true);
        link.wait_for_go();
        terminal.present();
        save_model(terminal, path);
        link.report();
        link.wait_for_go();
        return 0;
      },
      PtyOptions::sized(40, 12));
  ASSERT_TRUE(session->wait_for_report());

  const Coord sizes[] = {{1, 1}, {2, 3}, {80, 24}, {5, 1}, {1, 7}, {33, 2}, {120, 40}, {3, 3}};
  for (int round = 0; round < 300; ++round) {
    const Coord size = sizes[round % std::size(sizes)];
    session->resize(size.column, size.row);
    // Let the child get some operations in at this size, but not necessarily all of them.
    const std::size_t before = session->received().size();
    session->wait_until([&] { return session->received().size() > before; },
                        std::chrono::milliseconds(200));
  }
  const Coord final_size{17, 6};
  session->resize(final_size.column, final_size.row);
  session->go();
  ASSERT_TRUE(session->wait_for_report(std::chrono::seconds(60)));
  const platform::ScreenBuffer saved = load_model(path);
  std::remove(path.c_str());
  EXPECT_EQ(saved.size, (Coord{40, 12}));
  expect_same_shot(session->screen_shot(), shot_of(saved, true, final_size));
}

TEST(TerminalResize, ARepaintComesWhileWaitingForKeys) {
  const auto session = PtySession::run_function(
      [](ChildLink& link) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
        platform::Terminal terminal;
        terminal.start();
        label_rows(terminal);
        terminal.set_cursor_position({3, 2});
        link.report();
        for (;;) {
          terminal.wait_for_keys(-1);
          platform::KeyCode codes[8];
          if (terminal.read_keys(codes, 8) < 0) return 0;
        }
      },
      PtyOptions::sized(30, 8));
  ASSERT_TRUE(session->wait_for_report());
  MemoryConsole model({30, 8});
  label_rows(model);
  model.set_cursor_position({3, 2});
  for (const Coord size : {Coord{20, 5}, Coord{45, 10}, Coord{30, 8}}) {
    session->resize(size.column, size.row);
    model.resize_view(size);
    const ScreenShot expected = shot_of(model.buffer(), true, size);
    EXPECT_TRUE(session->wait_until([&] { return session->screen() == expected.rows; }));
    expect_same_shot(session->screen_shot(), expected);
  }
}

// --- The real program, resized in the middle of its questions.

// `rows` as a terminal showing the window (left, top) of `size` cells shows them.
Rows window_of(const Rows& rows, Coord top_left, Coord size) {
  Rows shown;
  for (int row = top_left.row; row < top_left.row + size.row; ++row) {
    std::string text =
        row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : "";
    text.resize(static_cast<std::size_t>(top_left.column + size.column), ' ');
    shown.push_back(text.substr(static_cast<std::size_t>(top_left.column)));
  }
  return trimmed(shown);
}

// Waits until the screen shows `rows` with the cursor visible on `cursor`; tells what it shows
// when it never does.
bool wait_for_screen(PtySession& session, const Rows& rows, Coord cursor) {
  const bool shown = session.wait_until([&] {
    return trimmed(session.screen()) == trimmed(rows) && session.cursor().visible &&
           Coord{session.cursor().column, session.cursor().row} == cursor;
  });
  if (!shown) {
    ADD_FAILURE() << "the screen shows " << testing::PrintToString(trimmed(session.screen()))
                  << " with the cursor " << (session.cursor().visible ? "on " : "hidden at ")
                  << session.cursor().column << "," << session.cursor().row;
  }
  return shown;
}

Rows calculation_rows(const Calculation& calculation) {
  return {"",
          "Rows? " + std::to_string(calculation.rows),
          "Notes? " + std::to_string(calculation.notes),
          "Ticks per row? " + std::to_string(calculation.ticks),
          trimmed({position_line(static_cast<float>(calculation.rows),
                                 static_cast<float>(calculation.notes),
                                 static_cast<float>(calculation.ticks))})[0],
          "Another? (y/n) y"};
}

// Shrinking the window under a question, then growing it back, shows the screen there was; the
// answer that follows stands right below its own three questions.
TEST(ProgramResize, HeightDownToEightAndBackInTheMiddleOfAnAnswer) {
  const auto session = program_at_first_question({80, 24});
  Rows full = {title};
  for (int i = 0; i < 3; ++i) {
    const Rows rows = calculation_rows({13, 4, 6});
    full.insert(full.end(), rows.begin(), rows.end());
  }
  full.insert(full.end(), {"", "Rows? 16", "Notes? 3"});
  session->send("13\r4\r6\ry\r13\r4\r6\ry\r13\r4\r6\ry\r16\r3");
  const Coord typing_at{8, 21};
  Rows screen = full;
  screen.resize(24);
  ASSERT_TRUE(wait_for_screen(*session, screen, typing_at));

  session->resize(80, 8);
  ASSERT_TRUE(wait_for_screen(*session, window_of(full, {0, 14}, {80, 8}), {8, 7}));
  // Typed while small: lands at the cursor.
  session->send(
      "\x7f"
      "3");
  session->pump(std::chrono::milliseconds(50));
  ASSERT_TRUE(wait_for_screen(*session, window_of(full, {0, 14}, {80, 8}), {8, 7}));

  session->resize(80, 24);
  ASSERT_TRUE(wait_for_screen(*session, screen, typing_at));

  session->send("\r6\r");
  Rows after = full;
  after.insert(after.end(),
               {"Ticks per row? 6", trimmed({position_line(16, 3, 6)})[0], "Another? (y/n) "});
  after.erase(after.begin());  // the title has scrolled away
  ASSERT_TRUE(wait_for_screen(*session, after, {15, 23}))
      << testing::PrintToString(trimmed(session->screen()));
}

// A position line that wraps at 80 columns stays whole when the terminal is narrowed and widened.
TEST(ProgramResize, WidthDownToFortyAndBackWithAWrappedLine) {
  const auto session = program_at_first_question({80, 24});
  const std::string line = trimmed({position_line(100, 25, 6)})[0];
  ASSERT_GT(line.size(), 80u);
  ASSERT_LT(line.size(), 160u);
  session->send("100\r25\r6\r");
  const Rows full = {title,
                     "",
                     "Rows? 100",
                     "Notes? 25",
                     "Ticks per row? 6",
                     line.substr(0, 80),
                     line.substr(80),
                     "Another? (y/n) "};
  Rows screen = full;
  screen.resize(24);
  ASSERT_TRUE(wait_for_screen(*session, screen, {15, 7}));

  session->resize(40, 24);
  ASSERT_TRUE(wait_for_screen(*session, window_of(full, {0, 0}, {40, 24}), {15, 7}));
  session->resize(80, 24);
  ASSERT_TRUE(wait_for_screen(*session, screen, {15, 7}));
  session->send("n\r");
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->exit_status(), 0);
}

// A long answer that wraps, with the terminal narrowed under it: the line keeps its layout, so
// End, Left, Home and Esc still reach every character, and nothing of it is left behind.
TEST(ProgramResize, EditingALongAnswerInANarrowedTerminal) {
  const auto session = program_at_first_question({80, 24});
  const std::string typed(100, '7');
  session->send(typed);
  Rows full = {title, "", "Rows? " + typed.substr(0, 74), typed.substr(74)};
  full.resize(24);
  ASSERT_TRUE(wait_for_screen(*session, full, {26, 3}));

  session->resize(40, 24);
  session->send("\x1b[H");  // Home: the start of the answer, on the row above
  ASSERT_TRUE(wait_for_screen(*session, window_of(full, {0, 0}, {40, 24}), {6, 2}));
  session->send(
      "\x1b[F\x1b[D\x1b[D"
      "5");  // End, two to the left, and a 5 there
  full[3] = typed.substr(74, 24) + "577";
  ASSERT_TRUE(wait_for_screen(*session, window_of(full, {0, 0}, {40, 24}), {25, 3}));
  session->send("\x1b");  // Esc: the whole answer goes
  full[2] = "Rows? ";
  full[3] = "";
  ASSERT_TRUE(wait_for_screen(*session, window_of(full, {0, 0}, {40, 24}), {6, 2}));

  session->resize(80, 24);
  ASSERT_TRUE(wait_for_screen(*session, full, {6, 2}));
  session->send("13\r4\r6\rn\r");
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->exit_status(), 0);
  EXPECT_TRUE(session->shows("0:0 3:2 6:3 9:4 "));
}

// A single cell, a single column, a single row: the cursor's cell is always on view and typing goes
// on where it shows.
TEST(ProgramResize, OneCellOneColumnOneRowAndBack) {
  const auto session = program_at_first_question({80, 24});
  Rows full = {title, "", "Rows? 1"};
  session->send("1");
  full.resize(24);
  ASSERT_TRUE(wait_for_screen(*session, full, {7, 2}));

  session->resize(1, 1);
  ASSERT_TRUE(wait_for_screen(*session, {""}, {0, 0}));
  session->send("2");
  full[2] = "Rows? 12";
  ASSERT_TRUE(wait_for_screen(*session, {""}, {0, 0}));

  session->resize(1, 24);
  ASSERT_TRUE(wait_for_screen(*session, window_of(full, {8, 0}, {1, 24}), {0, 2}));
  session->send("\x7f");
  full[2] = "Rows? 1";
  ASSERT_TRUE(wait_for_screen(*session, window_of(full, {7, 0}, {1, 24}), {0, 2}));

  session->resize(80, 1);
  ASSERT_TRUE(wait_for_screen(*session, window_of(full, {0, 2}, {80, 1}), {7, 0}));
  session->send("3");
  full[2] = "Rows? 13";
  ASSERT_TRUE(wait_for_screen(*session, window_of(full, {0, 2}, {80, 1}), {8, 0}));

  session->resize(80, 24);
  ASSERT_TRUE(wait_for_screen(*session, full, {8, 2}));
  session->send("\r4\r6\rn\r");
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->exit_status(), 0);
  EXPECT_EQ(trimmed(session->screen()), (Rows{title,
                                              "",
                                              "Rows? 13",
                                              "Notes? 4",
                                              "Ticks per row? 6",
                                              "0:0 3:2 6:3 9:4",
                                              "Another? (y/n) n",
                                              "",
                                              "",
                                              "",
                                              "",
                                              "",
                                              "",
                                              "",
                                              "",
                                              "",
                                              "",
                                              "",
                                              "",
                                              "",
                                              "",
                                              "",
                                              "",
                                              ""}));
}

TEST(ProgramResize, ManyResizesDuringAQuestionBreakNothing) {
  PtyOptions options = PtyOptions::sized(80, 24);
  options.environment = {"LC_ALL=C.UTF-8"};
  const auto session = PtySession::run_program(options);
  ASSERT_TRUE(session->wait_for_text("Rows? "));
  session->send("1");
  const Coord sizes[] = {{1, 1}, {2, 3}, {10, 4}, {80, 24}, {5, 2}, {120, 50}, {3, 1}};
  for (int round = 0; round < 60; ++round) {
    const Coord size = sizes[round % std::size(sizes)];
    session->resize(size.column, size.row);
    if (round % 5 == 0) session->send("3\x7f");  // typed and rubbed out again
  }
  session->resize(80, 24);
  session->send("3\r4\r6\rn\r");
  ASSERT_TRUE(session->wait_for_exit());
  EXPECT_EQ(session->exit_status(), 0);
  EXPECT_TRUE(session->shows("0:0 3:2 6:3 9:4 ")) << testing::PrintToString(session->screen());
  EXPECT_TRUE(session->shows("Another? (y/n) n"));
}

}  // namespace
