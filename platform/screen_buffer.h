// A screen buffer: rows of cells, the cursor, and the window, the part of the buffer on view. Plain
// data and the operations the console performs on it; nothing here does I/O. The in-memory console
// is one of these for the tests; the terminal keeps one the size of the terminal as its model of
// the screen.
//
// A row remembers how far text was written into it and whether that text goes on at the start of
// the next row (a soft wrap), so that the terminal can be told the two rows are one line and a copy
// of them comes out whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform {

struct Cell {
  unsigned char byte = ' ';
  Attribute attribute = default_attribute;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct ScreenRow {
  std::vector<Cell> cells;
  // Columns from the row's start through the last cell that text was written to; a fill of the
  // row's end takes it back.
  int written = 0;
  // Text wrapped off this row's last column and went on at the start of the next row.
  bool wraps = false;
  friend bool operator==(const ScreenRow&, const ScreenRow&) = default;
};

struct ScreenBuffer {
  Coord size;
  std::vector<ScreenRow> rows;
  Coord cursor;
  bool cursor_visible = true;
  Rect window;
  Attribute attribute = default_attribute;
};

// Rows `top` to `bottom` of a buffer, moved up by `rows` rows; full-width rows only.
struct RowShift {
  int top = 0;
  int bottom = 0;
  int rows = 0;
  friend bool operator==(const RowShift&, const RowShift&) = default;
};

// A blank buffer of `size` with `window` on view and the cursor visible in the top-left cell.
ScreenBuffer make_screen_buffer(Coord size, Rect window);
// A buffer that is all window.
ScreenBuffer make_screen_buffer(Coord size);

bool inside(const ScreenBuffer& buffer, Coord cell);
const Cell& cell_at(const ScreenBuffer& buffer, Coord cell);
ScreenInfo screen_info(const ScreenBuffer& buffer);

// Stores the bytes as cells of one row from `at` on; cells outside the buffer are dropped.
void write_cells(ScreenBuffer& buffer, Coord at, std::string_view bytes, Attribute attribute);
// Whether the row's text goes on at the start of the next row.
void set_row_wraps(ScreenBuffer& buffer, int row, bool wraps);
// Sets `count` cells from `start` on, row after row, up to the end of the buffer. They count as
// not written, and a row filled whole no longer continues.
void fill_cells(ScreenBuffer& buffer, Coord start, int count, unsigned char byte,
                Attribute attribute);
// Moves the cells of `source` (clipped to the buffer) so that its top-left cell lands on
// `destination`; what falls outside the buffer is lost, and the cells of the source that the moved
// block leaves uncovered take the fill. Whole rows from wholly below the buffer count as blank
// rows: moved up, they scroll every row from the destination down off the buffer. Returns the
// move as a row shift when it moved full-width rows straight up, for whoever mirrors the buffer;
// such rows take their soft wraps along.
std::optional<RowShift> scroll_cells(ScreenBuffer& buffer, Rect source, Coord destination,
                                     unsigned char fill_byte, Attribute fill_attribute);
// Moves the cursor and, when it leaves the window, the window with it; false, and nothing moves,
// for a cell outside the buffer.
bool set_cursor_position(ScreenBuffer& buffer, Coord cell);
// Shows `window`; false, and nothing moves, when it does not lie inside the buffer.
bool set_window(ScreenBuffer& buffer, Rect window);

// Whether the rows have the buffer's size and the cursor and the window lie inside it: what every
// operation above keeps. Checked after each of them in debug builds.
bool holds_together(const ScreenBuffer& buffer);

}  // namespace platform
