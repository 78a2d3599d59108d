/*
 * Predicts what a terminal shows of a ScreenBuffer by mapping each cell byte through the code page
 * to a glyph, and checks a PtySession's emulated screen and cursor against it. It also runs Device
 * stages on a real Terminal in a pty child or on a MemoryConsole, runs the calculator dialogue in
 * memory or as the real program on a pty, types keys one echo at a time, and builds and compares
 * termios settings. The child reports after each presented stage, so the parent reads the screen
 * only at those points.
 */
#include "tests/support/terminal_screens.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>

#include "calculator/dialogue.h"
#include "console/console.h"
#include "platform/code_page.h"
#include "platform/terminal.h"

using platform::Coord;

const char* locale_name(bool unicode) {
  return unicode ? "C.UTF-8" : "C";
}

std::string padded(std::string text, int width) {
  // Pads with blanks or cuts to exactly `width` bytes: "ab" at 4 gives "ab  ", "abcdef" at 3 gives
  // "abc".
  text.resize(static_cast<std::size_t>(width), ' ');
  return text;
}

std::string shown(unsigned char byte, bool unicode) {
  const char32_t glyph = platform::glyph_of(byte);
  // Glyphs below 0x80 are ASCII and show as themselves in either locale; any other needs UTF-8 and
  // is expected as "?" in the C locale.
  if (glyph < 0x80) return std::string(1, static_cast<char>(glyph));
  if (!unicode) return "?";
  std::string text;
  platform::append_utf8(text, glyph);
  return text;
}

std::string shown_row(const std::string& bytes, bool unicode) {
  std::string text;
  for (const char byte : bytes)
    text += shown(static_cast<unsigned char>(byte), unicode);
  return text;
}

std::vector<std::string> shown_rows(const platform::ScreenBuffer& buffer, bool unicode,
                                    Coord terminal) {
  // A default Coord means no terminal size was given, so the terminal is taken as the buffer's
  // size.
  if (terminal == Coord{}) terminal = buffer.size;
  const platform::Rect window = buffer.window;
  std::vector<std::string> rows;
  for (int row = 0; row < terminal.row; ++row) {
    std::string bytes;
    for (int column = 0; column < terminal.column; ++column) {
      const Coord cell{window.left + column, window.top + row};
      // Terminal cells past the window's right or bottom edge show blank; with window columns
      // 5..14 on a 12-column terminal, terminal columns 0..9 show buffer columns 5..14 and columns
      // 10 and 11 are blank.
      const bool on_view = cell.column <= window.right && cell.row <= window.bottom;
      bytes.push_back(on_view ? static_cast<char>(cell_at(buffer, cell).byte) : ' ');
    }
    rows.push_back(shown_row(bytes, unicode));
  }
  return rows;
}

ScreenShot shot_of(const platform::ScreenBuffer& buffer, bool unicode, Coord terminal) {
  // The cursor is made window-relative: cursor (12,3) with the window's top-left at (10,2) is
  // expected at (2,1).
  return {shown_rows(buffer, unicode, terminal),
          {buffer.cursor.column - buffer.window.left, buffer.cursor.row - buffer.window.top,
           buffer.cursor_visible}};
}

void expect_same_shot(const ScreenShot& seen, const ScreenShot& expected) {
  EXPECT_EQ(seen.rows, expected.rows);
  EXPECT_EQ(seen.cursor.visible, expected.cursor.visible);
  // A hidden cursor may be anywhere, so its position is compared only when it should be visible.
  if (expected.cursor.visible) {
    EXPECT_EQ((Coord{seen.cursor.column, seen.cursor.row}),
              (Coord{expected.cursor.column, expected.cursor.row}));
  }
}

void expect_same_screen(const PtySession& session, const platform::ScreenBuffer& buffer,
                        bool unicode) {
  // The expectation uses the session's own size, so rows and columns line up with the emulator's
  // screen.
  expect_same_shot(session.screen_shot(),
                   shot_of(buffer, unicode, {session.columns(), session.rows()}));
}

std::unique_ptr<PtySession> run_on_terminal(Coord size, bool unicode,
                                            const std::vector<Operations>& stages) {
  return PtySession::run_function(
      [&](ChildLink& link) {
        std::setlocale(LC_CTYPE, locale_name(unicode));
        platform::Terminal terminal;
        terminal.start();
        for (const Operations& stage : stages) {
          stage(terminal);
          // present() comes before report() so the parent, woken by the report, sees this stage's
          // output.
          terminal.present();
          link.report();
        }
        // The Terminal lives until the parent sends go, so the screen holds still while it is
        // compared.
        link.wait_for_go();
        return 0;
      },
      PtyOptions::sized(size.column, size.row));
}

platform::MemoryConsole run_in_memory(Coord size, const std::vector<Operations>& stages) {
  platform::MemoryConsole model(size);
  for (const Operations& stage : stages)
    stage(model);
  return model;
}

void label_rows(platform::Device& device) {
  // Assumes screen_info() holds a value; the size comes from the device rather than a parameter.
  const platform::ScreenInfo info = *device.screen_info();
  for (int row = 0; row < info.size.row; ++row) {
    std::string text = std::to_string(row);
    text.insert(0, 1, 'r');
    text.push_back(' ');
    // Each letter is 'a' plus (row + its index) mod 26: row 0 at 10 columns becomes "r0 defghij".
    while (static_cast<int>(text.size()) < info.size.column)
      text.push_back(static_cast<char>('a' + (row + static_cast<int>(text.size())) % 26));
    device.write_cells({0, row}, text, grey);
  }
}

const std::string title = "QUV's tuplet calculator for trackers";

// Each \r ends one answer; session_lines shows where a question came again, as "Rows? 2" followed
// by "Rows? 4", and "maybe" followed by "n".
const std::string_view session_keys = "3\r2\r6\ry\r2\r4\r3\r6\rmaybe\rn\r";
const std::vector<std::string> session_lines = {title,
                                                "",
                                                "Rows? 3",
                                                "Notes? 2",
                                                "Ticks per row? 6",
                                                "0:0 1:3 ",
                                                "Another? (y/n) y",
                                                "",
                                                "Rows? 2",
                                                "Rows? 4",
                                                "Notes? 3",
                                                "Ticks per row? 6",
                                                "0:0 1:2 2:4 ",
                                                "Another? (y/n) maybe",
                                                "Another? (y/n) n"};

std::string typed_input(const std::vector<Calculation>& calculations) {
  std::string input;
  for (std::size_t i = 0; i < calculations.size(); ++i) {
    const Calculation& calculation = calculations[i];
    // For {3,2,6} then {4,3,6} this gives "3\n2\n6\ny\n4\n3\n6\nn\n"; an empty list gives an empty
    // string.
    input += std::to_string(calculation.rows) + "\n" + std::to_string(calculation.notes) + "\n" +
             std::to_string(calculation.ticks) + "\n" + (i + 1 < calculations.size() ? "y" : "n") +
             "\n";
  }
  return input;
}

platform::MemoryConsole program_screen(Coord size, const std::vector<Calculation>& calculations) {
  platform::MemoryConsole screen(size);
  screen.set_stream_input(typed_input(calculations));
  Console console;
  console.device = &screen;
  show_title(console);
  Outcome outcome;
  do {
    outcome = run_calculation(console);
  } while (outcome.kind == Outcome::Kind::another);
  // The loop stops at the first outcome that is not another, and that must be done because the
  // last calculation answered n.
  EXPECT_EQ(outcome.kind, Outcome::Kind::done);
  return screen;
}

std::unique_ptr<PtySession> run_program_on(Coord size, const std::string& input,
                                           const std::string& earlier_output) {
  PtyOptions options = PtyOptions::sized(size.column, size.row);
  options.input_on_pipe = true;
  options.environment = {"LC_ALL=C.UTF-8"};
  options.earlier_output = earlier_output;
  auto session = PtySession::run_program(options);
  session->send(input);
  // Closing after the send lets the program read all of `input` and then its end.
  session->close_input();
  return session;
}

std::unique_ptr<PtySession> program_at_first_question(Coord size) {
  PtyOptions options = PtyOptions::sized(size.column, size.row);
  options.environment = {"LC_ALL=C.UTF-8"};
  auto session = PtySession::run_program(options);
  // A failed wait is recorded as a test failure, but the session is still returned.
  EXPECT_TRUE(session->wait_for_text("Rows? "));
  return session;
}

// The keys in `typed`: every character is a key, and so is every escape sequence.
std::vector<std::string_view> keys_of(std::string_view typed) {
  std::vector<std::string_view> keys;
  for (std::size_t start = 0; start < typed.size();) {
    std::size_t end = start + 1;
    if (typed[start] == '\x1b') {
      // ESC, "[" or "O", parameters, and the final byte.
      end = std::min(start + 2, typed.size());
      // For "\x1b[1;5A" the two-byte lead is taken, then '1', ';' and '5' lie below 0x40 and are
      // passed over, and 'A' is the final byte, giving one six-byte key; a lone trailing ESC
      // becomes a one-byte key.
      while (end < typed.size() && (typed[end] < 0x40 || typed[end] > 0x7e))
        ++end;
      end = std::min(end + 1, typed.size());
    }
    keys.push_back(typed.substr(start, end - start));
    start = end;
  }
  return keys;
}

// Types the keys one write at a time, each after the echo of the one before has begun to come in.
void type_slowly(PtySession& session, std::string_view typed) {
  for (const std::string_view key : keys_of(typed)) {
    const ScreenShot before = session.screen_shot();
    session.send(key);
    // A change in rows or cursor position counts as the echo having begun, and ended() stops the
    // wait if the program exits first; a change only in cursor visibility does not count.
    session.wait_until([&] {
      const ScreenShot now = session.screen_shot();
      return now.rows != before.rows || now.cursor.column != before.cursor.column ||
             now.cursor.row != before.cursor.row || session.ended();
    });
  }
}

std::vector<std::string> trimmed(std::vector<std::string> rows) {
  for (std::string& row : rows)
    row.erase(row.find_last_not_of(' ') + 1);
  return rows;
}

termios users_settings() {
  int master = -1;
  int slave = -1;
  // Without a pseudo-terminal there are no defaults to start from, so the test process aborts.
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::abort();
  termios settings{};
  ::tcgetattr(slave, &settings);
  ::close(master);
  ::close(slave);
  // Erase becomes backspace, VTIME three tenths of a second, IXANY lets any key restart output and
  // TAB3 expands tabs to spaces; a later comparison shows whether each survived.
  settings.c_cc[VERASE] = 0x08;
  settings.c_cc[VTIME] = 3;
  settings.c_iflag |= IXANY;
  settings.c_oflag |= TAB3;
  return settings;
}

void expect_same_settings(const termios& after, const termios& before) {
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  // Every control character is compared, with its index in the failure message; the speeds are
  // read through cfgetispeed and cfgetospeed.
  for (std::size_t i = 0; i < NCCS; ++i)
    EXPECT_EQ(after.c_cc[i], before.c_cc[i]) << "c_cc[" << i << "]";
  EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before));
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}
