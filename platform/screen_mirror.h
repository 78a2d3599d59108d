// What the terminal shows, as far as the program knows, and the bytes that bring it to show the
// window of a screen buffer: only the cells that differ, the cursor's place and its visibility.
// Nothing here does I/O; the bytes are appended to a string that the caller sends.
//
// The terminal shows the window's cells from its top-left corner; where the terminal is larger
// than the window, the rest shows blank. Text that wraps at the buffer's right edge reaches the
// terminal through its own autowrap whenever the terminal's right edge is that edge, so that the
// terminal knows the row goes on (and copies it whole).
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

// GlyphSet::shown_as of a blank cell: byte 0 shows blank and comes first.
inline constexpr unsigned char shown_blank = 0;

// Where the terminal's cursor stands, when known.
struct TerminalCursor {
  bool known = false;
  Coord at;
  // A character went into the last column of the row: the cursor shows in that column, but the
  // next character goes to the start of the next row. Terminals differ in what a relative move
  // does from here, so the cursor leaves it only by that next character or by an absolute move.
  bool wrap_pending = false;
};

struct TerminalView {
  Coord size;                        // the terminal's columns and rows
  std::vector<unsigned char> cells;  // GlyphSet::shown_as of what each cell shows, row after row
  std::vector<char> row_known;       // whether the cells of each row are known
  // Nothing the terminal shows is the program's yet: the first paint blanks it all at once.
  bool fresh = false;
  Rect window;  // the buffer's window when the view was last brought to it
  TerminalCursor cursor;
  std::optional<bool> cursor_shown;  // none while unknown
  // The rows are shifted up by one here, but the terminal has not scrolled yet: its cursor waits to
  // wrap off the bottom-right cell, and the next character (or a line feed) scrolls it. The cursor
  // above stands one row up, where that shift puts it.
  bool scroll_owed = false;
};

// Rows of the buffer that may differ from the view, inclusive. Empty when `first` > `last`.
struct RowSpan {
  int first = 0;
  int last = -1;
};

// A terminal of `size` showing what it showed before the program started: the first paint blanks
// it all.
void start_view(TerminalView& view, Coord size);
// A terminal of `size` whose contents and cursor are unknown (after a resize or a failed write):
// the next paint writes every row over in place.
void lose_view(TerminalView& view, Coord size);

// Appends the bytes that make the terminal show the cells of `model`'s window in the `changed`
// buffer rows (all rows when the window has moved or rows are unknown). The cursor is hidden first
// when the drawing would show it jumping about. The cursor is not placed.
void draw_cells(TerminalView& view, const ScreenBuffer& model, const GlyphSet& glyphs,
                RowSpan changed, std::string& out);

// draw_cells(), then the cursor on its cell and its visibility as the model has them.
void bring_view_to(TerminalView& view, const ScreenBuffer& model, const GlyphSet& glyphs,
                   RowSpan changed, std::string& out);

// The buffer rows of `shift` have moved up in `model` (already done there). Appends the bytes that
// scroll the terminal rows showing them, where that is cheaper than drawing them again, and shifts
// the view to match; the rows left to draw are the shift's rows. Requires the view to show the
// model as it was before the shift.
void shift_view_up(TerminalView& view, const ScreenBuffer& model, const GlyphSet& glyphs,
                   RowShift shift, std::string& out);

// --- The whole of a mirrored screen but the I/O: the buffer, what the terminal shows of it, and
// the bytes worked out and not sent yet. The terminal sends `unsent` when it is about to wait; a
// test can feed it to an emulator instead.
struct MirroredScreen {
  ScreenBuffer model;
  TerminalView view;
  GlyphSet glyphs;
  RowSpan changed;     // buffer rows changed since the view was last brought to the model
  std::string unsent;  // bytes that bring the terminal to the view
};

// A screen buffer of `size` mirrored onto a terminal of that size that shows what it showed before.
MirroredScreen make_mirrored_screen(Coord size, GlyphSet glyphs);
// The terminal now has `size` cells, or was resized and maybe resized back (`resized`): the window
// takes the size, and every row is written over at the next update. Bytes worked out for the old
// size are dropped.
void follow_terminal_size(MirroredScreen& screen, Coord size, bool resized);
// The buffer operations, noting what the terminal has to be brought to. Rows about to scroll away
// are drawn first, so that they reach the terminal's scroll-back.
void mirror_write_cells(MirroredScreen& screen, Coord at, std::string_view bytes,
                        Attribute attribute);
void mirror_fill_cells(MirroredScreen& screen, Coord start, int count, unsigned char byte,
                       Attribute attribute);
void mirror_scroll_cells(MirroredScreen& screen, Rect source, Coord destination,
                         unsigned char fill_byte, Attribute fill_attribute);
// Appends to `unsent` what brings the terminal to show the model now, cursor included.
void bring_up_to_date(MirroredScreen& screen);

}  // namespace platform
