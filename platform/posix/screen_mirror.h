// What the terminal shows, as far as the program knows, and the bytes that bring it to show a
// screen buffer: only the cells that differ, the cursor's place and its visibility. Nothing here
// does I/O; the bytes are appended to a string that the caller sends.
//
// The terminal shows the buffer's rows from its top-left corner. Rows that continue on the next
// (soft wraps) reach the terminal through its own autowrap, so that it takes them for one line and
// a copy of them comes out whole. Rows that scroll off the top go out first and leave by line
// feeds on the bottom row, into the terminal's scroll-back. A terminal whose contents are unknown
// (after a resize, a stop, a failed write) gets every row written over in place; the whole screen
// is never cleared but at the start.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/screen_buffer.h"

namespace platform {

// How each cell byte is put on the terminal.
struct GlyphSet {
  std::array<std::string, 256> text;  // the bytes sent for a cell that holds this byte
  // The first byte that looks the same (0 and 32 are both blank, say): cells are compared by what
  // they show, not by what they hold.
  std::array<unsigned char, 256> shown_as{};
};

// The code page 437 glyphs in UTF-8 when `unicode` is set, else ASCII with '?' for every byte that
// is not printable ASCII. A glyph that `fits_one_cell` rejects shows as '?' as well, so that every
// cell takes exactly one column. Byte 0 shows blank. No control byte is ever sent.
GlyphSet make_glyph_set(bool unicode, bool (*fits_one_cell)(char32_t));

// Where the terminal's cursor stands, when known.
struct TerminalCursor {
  bool known = false;
  Coord at;
  // A character went into the last column of the row: the cursor shows in that column, but the
  // next character goes to the start of the next row, and the terminal then takes the two rows for
  // one line. Terminals differ in what a relative move does from here, so the cursor leaves it
  // only by that next character, a carriage return or an absolute move.
  bool pending_line_end = false;
};

// Whether the terminal takes a row and the next for one line (it wrapped the row's text onto the
// next itself), as far as the program knows. Terminals set this when a character written into a
// row's last column goes on at the next row's start, and clear it when the row is erased whole; a
// line feed leaves it as it is.
enum class RowWrap : char { no, yes, unknown };

struct TerminalView {
  Coord size;  // the terminal's columns and rows
  // Whether the cells below are what the terminal shows; when not, the next update writes every
  // row over.
  bool known = false;
  std::vector<unsigned char> cells;  // GlyphSet::shown_as of what each cell shows, row after row
  std::vector<RowWrap> wraps;        // one per row
  TerminalCursor cursor;
  std::optional<bool> cursor_shown;  // none while unknown
  // The rows are shifted up by one here, but the terminal has not scrolled yet: its cursor waits
  // to wrap off the bottom-right cell, and the next character there scrolls it. The cursor above
  // stands one row up, where that shift puts it.
  bool scroll_owed = false;
};

// What the terminal driver makes of the carriage returns and line feeds the mirror sends, by the
// output settings of its terminal. The defaults send the bytes as they are.
struct DriverOutput {
  // Every line feed reaches the terminal as CR LF (OPOST with ONLCR, the usual settings): it goes
  // to the start of the next row by itself, and a CR sent just before it would arrive twice.
  bool line_feed_returns = false;
  // A carriage return reaches the terminal as one. Not so where the driver turns it into a line
  // feed (OCRNL), or drops it where it counts the cursor in column 0 (ONOCR), a count that escape
  // sequences throw off: then the cursor goes to a row's start by other moves.
  bool carriage_return_kept = true;
};

// Rows of the buffer that may differ from the view, inclusive. Empty when `first` > `last`.
struct RowSpan {
  int first = 0;
  int last = -1;
};

// A screen buffer mirrored onto a terminal: the buffer, what the terminal shows of it, and the
// bytes worked out and not sent yet. The terminal sends `unsent` when it is about to wait; a test
// can feed it to an emulator instead.
struct MirroredScreen {
  ScreenBuffer model;
  TerminalView view;
  GlyphSet glyphs;
  RowSpan changed;      // buffer rows changed since the view was last brought to the model
  std::string unsent;   // bytes that bring the terminal to the view
  DriverOutput driver;  // what becomes of `unsent` on its way
};

// A blank buffer of `size` on a terminal of that size, which is cleared at the first update.
MirroredScreen make_mirrored_screen(Coord size, GlyphSet glyphs);
// The terminal, now of `size` cells, may show anything: the next update writes every row over.
// Bytes worked out and not sent are dropped.
void lose_view(MirroredScreen& screen, Coord size);
// A blank buffer of the terminal's size in place of the old one.
void renew_model(MirroredScreen& screen);

// The buffer operations on the model, noting what the terminal has to be brought to. Rows about to
// scroll away are drawn first, so that they reach the terminal's scroll-back.
void set_row_wraps(MirroredScreen& screen, int row, bool wraps);
void write_cells(MirroredScreen& screen, Coord at, std::string_view bytes, Attribute attribute);
void fill_cells(MirroredScreen& screen, Coord start, int count, unsigned char byte,
                Attribute attribute);
void scroll_cells(MirroredScreen& screen, Rect source, Coord destination, unsigned char fill_byte,
                  Attribute fill_attribute);
// Appends to `unsent` what brings the terminal to show the model now, cursor included.
void bring_up_to_date(MirroredScreen& screen);

// Where the cursor should stand when the terminal is handed back to the shell (at a signal that
// ends the program, or a stop) so that what the shell writes next lands below the program's text,
// not over it: just after the last text on the terminal when the cursor stands before it, as it
// does in an answer being edited. None when the cursor is past the text already, or when what the
// terminal shows is not known.
std::optional<Coord> cursor_for_handing_back(const TerminalView& view);

}  // namespace platform
