// Screen output: where text lands in the screen buffer, how it wraps at the right edge and scrolls
// at the bottom of the text area, which control characters act, and when the visible cursor moves.
// When standard output is not a screen (stream mode) every write passes its bytes through unchanged
// and the cursor operations do nothing visible.
#pragma once

#include <optional>
#include <string_view>

#include "console/console_state.h"

// A cell of the text area, 1-based: column 1 is buffer column 0, row 1 is the text area's top row,
// which is the window's top row when the area is taken and stays put if the window moves.
struct TextCell {
  int column = 0;
  int row = 0;
  friend bool operator==(const TextCell&, const TextCell&) = default;
};

struct ScreenSize {
  int columns = 0;
  int rows = 0;
};

// What set_cursor() found and did: whether the cursor was visible before, and the target cell.
struct CursorMove {
  bool was_visible = false;
  int row = 0;
  int column = 0;
};

// What set_cursor() does to the cursor's visibility.
enum class Visibility { keep, hide, show };
// set_cursor()'s row and column that keep the cursor's own.
inline constexpr int keep_row = 0;
inline constexpr int keep_column = 0;

// Whether an empty write_raw() is still a write: it carries out a line end owed by earlier output
// and places the cursor.
enum class Force { no, yes };

// First contact with the platform console, done once by whichever operation comes first: what
// standard input and output are, and the screen as it is found.
void start_console(Console& console);

// Tells the device where the cursor stands and whether it shows, when that has changed since it
// was last told. The screen shows only at a wait, so the console tells it only then: before a
// wait, a bell and the end.
void send_cursor(Console& console);

// clear_screen and write_text as the journal repeats them: without a note in it.
void blank_text_area(Console& console);
void put_text(Console& console, std::string_view text, LineEnd line_end);

// The screen as a resize left it: `screen` as the device found it (none: it can no longer be
// shown, and output goes out as bytes from then on). With `blank` set the device's buffer is new
// and blank: the text area is taken again at first need and no line end is owed.
void take_resized_screen(Console& console, const std::optional<platform::ScreenInfo>& screen,
                         bool blank);

bool in_stream_mode(const Console& console);

// The single write primitive under write_text and the line editor's echo: the bytes as text, with
// BS, TAB, CR, LF and BEL acting.
void write_raw(Console& console, std::string_view bytes, Force force = Force::no);

TextCell cursor_position(Console& console);

// row, column: 1-based, or keep_row and keep_column for the cursor's own. An out-of-area position
// is ignored and only the visibility applies.
CursorMove set_cursor(Console& console, int row, int column, Visibility visibility);

ScreenSize screen_size(Console& console);

// From the bottom-right cell, on along the line: the text area scrolls up a row and the cursor goes
// to the start of the last row, where what is written next goes on with the line (as text that
// wrapped off that cell would, carrying out the line end it owes).
void continue_past_bottom_right(Console& console);

void beep(Console& console);
