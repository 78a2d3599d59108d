/*
 * Builds the text a terminal is expected to show for a screen buffer, and compares it with the
 * screen an emulator reports. Each cell byte is mapped through the code page to a glyph, then
 * turned into text for the locale. shown_rows lays the buffer's window over a terminal of a given
 * size, and shot_of adds the cursor relative to that window. expect_same_shot always compares the
 * rows and the cursor's visibility, but compares the cursor's position only when it is visible.
 */
#include "tests/support/expected_screens.h"

#include <gtest/gtest.h>

#include "platform/posix/code_page.h"

using platform::Coord;

const char* locale_name(bool unicode) {
  return unicode ? "C.UTF-8" : "C";
}

// resize both pads and cuts: "abc" at width 5 gives "abc  ", and at width 2 gives "ab".
std::string padded(std::string text, int width) {
  text.resize(static_cast<std::size_t>(width), ' ');
  return text;
}

std::string shown(unsigned char byte, bool unicode) {
  const char32_t glyph = platform::glyph_of(byte);
  // Glyphs below 0x80 are ASCII and appear the same in either locale; any other glyph is UTF-8
  // under a Unicode locale and "?" under the plain one.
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
  // An all-default Coord means no terminal size was given, so the buffer's own size is used.
  if (terminal == Coord{}) terminal = buffer.size;
  const platform::Rect window = buffer.window;
  std::vector<std::string> rows;
  for (int row = 0; row < terminal.row; ++row) {
    std::string bytes;
    for (int column = 0; column < terminal.column; ++column) {
      const Coord cell{window.left + column, window.top + row};
      // The loops start at the window's top-left corner, so only its right and bottom edges need a
      // test. With window.right at 79 and a 100-column terminal, columns 80 to 99 come out blank.
      const bool on_view = cell.column <= window.right && cell.row <= window.bottom;
      bytes.push_back(on_view ? static_cast<char>(cell_at(buffer, cell).byte) : ' ');
    }
    rows.push_back(shown_row(bytes, unicode));
  }
  return rows;
}

ScreenShot shot_of(const platform::ScreenBuffer& buffer, bool unicode, Coord terminal) {
  return {shown_rows(buffer, unicode, terminal),
          {buffer.cursor.column - buffer.window.left, buffer.cursor.row - buffer.window.top,
           buffer.cursor_visible}};
}

void expect_same_shot(const ScreenShot& seen, const ScreenShot& expected) {
  EXPECT_EQ(seen.rows, expected.rows);
  EXPECT_EQ(seen.cursor.visible, expected.cursor.visible);
  // A hidden cursor may sit anywhere, so its position is left unchecked.
  if (expected.cursor.visible) {
    EXPECT_EQ((Coord{seen.cursor.column, seen.cursor.row}),
              (Coord{expected.cursor.column, expected.cursor.row}));
  }
}

void expect_same_screen(const PtySession& session, const platform::ScreenBuffer& buffer,
                        bool unicode) {
  expect_same_shot(session.screen_shot(),
                   shot_of(buffer, unicode, {session.columns(), session.rows()}));
}
