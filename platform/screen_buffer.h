// A screen buffer: cells of a fixed size, the cursor, and the window, the part of the buffer on
// view. Plain data and the operations the console performs on it; nothing here does I/O. The
// in-memory console is one of these for the tests; the terminal keeps one as its model of the
// screen and shows its window.
//
// The buffer outlives its window: a terminal that changes size changes only the window, and the
// cells are never cut. Whenever the cursor is set outside the window, the window moves just enough
// to bring it on view.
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

struct ScreenBuffer {
  Coord size;
  std::vector<Cell> cells;  // row after row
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
// The bytes of one buffer row, trailing blanks included.
std::string row_text(const ScreenBuffer& buffer, int row);
ScreenInfo screen_info(const ScreenBuffer& buffer);

// Stores the bytes as cells of one row from `at` on; cells outside the buffer are dropped.
void write_cells(ScreenBuffer& buffer, Coord at, std::string_view bytes, Attribute attribute);
// Sets `count` cells from `start` on, row after row, up to the end of the buffer.
void fill_cells(ScreenBuffer& buffer, Coord start, int count, unsigned char byte,
                Attribute attribute);
// Moves the cells of `source` (clipped to the buffer) so that its top-left cell lands on
// `destination`; what falls outside the buffer is lost, and the cells of the source that the moved
// block leaves uncovered take the fill. Returns the move as a row shift when it moved full-width
// rows straight up, for whoever mirrors the buffer.
std::optional<RowShift> scroll_cells(ScreenBuffer& buffer, Rect source, Coord destination,
                                     unsigned char fill_byte, Attribute fill_attribute);
// Moves the cursor and, when it leaves the window, the window with it; false, and nothing moves,
// for a cell outside the buffer.
bool set_cursor_position(ScreenBuffer& buffer, Coord cell);
// Shows `window`; false, and nothing moves, when it does not lie inside the buffer.
bool set_window(ScreenBuffer& buffer, Rect window);
// The window becomes `view` cells (no more than the buffer has), keeping its top-left cell where
// it can, and then moves just enough to keep the cursor on view. The buffer is not touched.
void fit_window(ScreenBuffer& buffer, Coord view);

}  // namespace platform
