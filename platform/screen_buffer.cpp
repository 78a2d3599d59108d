/*
 * Keeps the model screen: rows of cells, each row noting the column its text reaches (`written`)
 * and whether it runs on into the next row (`wraps`), plus a cursor and a window. Editing calls
 * clip what they are given to the buffer, so cells outside it are dropped rather than reached, and
 * each change ends by asserting holds_together(). scroll_cells() moves whole rows by rotating them
 * and hands back a RowShift for such moves, so that a caller can show the move as a scroll. Every
 * other move is copied cell by cell and yields none.
 */
#include "platform/screen_buffer.h"

#include <algorithm>
#include <cassert>

namespace platform {
namespace {

// No bounds check: callers pass only cells inside the buffer.
Cell& cell_at(ScreenBuffer& buffer, Coord cell) {
  return buffer.rows[static_cast<std::size_t>(cell.row)]
      .cells[static_cast<std::size_t>(cell.column)];
}

ScreenRow& row_at(ScreenBuffer& buffer, int row) {
  return buffer.rows[static_cast<std::size_t>(row)];
}

// The smallest move of [first, last] that puts `wanted` inside it.
void bring_into_span(int& first, int& last, int wanted) {
  // The span keeps its width. For [10,19], wanted 25 gives a shift of 6 and [16,25], and wanted 3
  // gives [3,12]; a value already inside leaves the span unchanged.
  int shift = 0;
  if (wanted < first) shift = wanted - first;
  if (wanted > last) shift = wanted - last;
  first += shift;
  last += shift;
}

void blank_row(ScreenRow& row, unsigned char byte, Attribute attribute) {
  std::fill(row.cells.begin(), row.cells.end(), Cell{byte, attribute});
  row.written = 0;
  row.wraps = false;
}

// Full-width rows first..last move up by `rows`, taking their soft wraps along; the rows they
// leave at the bottom are blank. Rows are moved whole, not cell by cell.
void shift_rows_up(ScreenBuffer& buffer, int first, int last, int rows, unsigned char fill_byte,
                   Attribute fill_attribute) {
  const auto begin = buffer.rows.begin();
  // Rows first..first+rows-1 are rotated to the bottom and then blanked, so rows must not exceed
  // last-first+1. For first 2, last 5 and rows 1, rows 3..5 land on 2..4 and the old row 2 ends
  // blank at 5.
  std::rotate(begin + first, begin + first + rows, begin + last + 1);
  for (int row = last - rows + 1; row <= last; ++row)
    blank_row(row_at(buffer, row), fill_byte, fill_attribute);
}

}  // namespace

ScreenBuffer make_screen_buffer(Coord size, Rect window) {
  ScreenBuffer buffer;
  // A negative size becomes 0; the window is kept as given.
  buffer.size = {std::max(size.column, 0), std::max(size.row, 0)};
  buffer.rows.assign(static_cast<std::size_t>(buffer.size.row),
                     ScreenRow{std::vector<Cell>(static_cast<std::size_t>(buffer.size.column))});
  buffer.window = window;
  return buffer;
}

ScreenBuffer make_screen_buffer(Coord size) {
  return make_screen_buffer(size, Rect{0, 0, size.column - 1, size.row - 1});
}

bool inside(const ScreenBuffer& buffer, Coord cell) {
  return cell.column >= 0 && cell.row >= 0 && cell.column < buffer.size.column &&
         cell.row < buffer.size.row;
}

const Cell& cell_at(const ScreenBuffer& buffer, Coord cell) {
  return buffer.rows[static_cast<std::size_t>(cell.row)]
      .cells[static_cast<std::size_t>(cell.column)];
}

ScreenInfo screen_info(const ScreenBuffer& buffer) {
  return ScreenInfo{buffer.size, buffer.cursor, buffer.window, buffer.attribute};
}

void write_cells(ScreenBuffer& buffer, Coord at, std::string_view bytes, Attribute attribute) {
  if (at.row < 0 || at.row >= buffer.size.row) return;
  const int first = std::max(at.column, 0);
  const auto end = static_cast<int>(
      std::min<long>(at.column + static_cast<long>(bytes.size()), buffer.size.column));
  for (int column = first; column < end; ++column) {
    cell_at(buffer, {column, at.row}) = Cell{
        static_cast<unsigned char>(bytes[static_cast<std::size_t>(column - at.column)]), attribute};
  }
  if (first < end) row_at(buffer, at.row).written = std::max(row_at(buffer, at.row).written, end);
  assert(holds_together(buffer));
}

void set_row_wraps(ScreenBuffer& buffer, int row, bool wraps) {
  // The last row never wraps, as no row follows it.
  if (row >= 0 && row + 1 < buffer.size.row) row_at(buffer, row).wraps = wraps;
}

void fill_cells(ScreenBuffer& buffer, Coord start, int count, unsigned char byte,
                Attribute attribute) {
  if (!inside(buffer, start)) return;
  long left = std::max(count, 0);
  // The fill goes on at column 0 of each following row and stops at the buffer's end.
  for (Coord cell = start; left > 0 && cell.row < buffer.size.row; cell = {0, cell.row + 1}) {
    ScreenRow& row = row_at(buffer, cell.row);
    const long here = std::min<long>(left, buffer.size.column - cell.column);
    std::fill_n(row.cells.begin() + cell.column, here, Cell{byte, attribute});
    // Only a fill that reaches the row's end shortens its text: written 50, filled from 30 to the
    // end, becomes 30. A fill that ends inside the row leaves `written` as it was.
    if (cell.column + here == buffer.size.column) row.written = std::min(row.written, cell.column);
    if (cell.column == 0 && here == buffer.size.column) row.wraps = false;
    left -= here;
  }
  assert(holds_together(buffer));
}

std::optional<RowShift> scroll_cells(ScreenBuffer& buffer, Rect source, Coord destination,
                                     unsigned char fill_byte, Attribute fill_attribute) {
  const Coord size = buffer.size;
  // Whole rows from below the buffer, which count as blank, moved up onto its rows: every row from
  // the destination down scrolls off, and the rows end blank.
  const bool whole_rows = source.left <= 0 && source.right >= size.column - 1 &&
                          destination.column == 0 && source.bottom >= source.top;
  // For 25 rows, source top 30 and destination row 10, rows is 15. The rotation by the whole span
  // changes nothing, all of rows 10..24 are blanked, and the shift {10, 24, 15} is reported.
  if (whole_rows && source.top >= size.row && destination.row >= 0 && destination.row < size.row) {
    const int rows = size.row - destination.row;
    shift_rows_up(buffer, destination.row, size.row - 1, rows, fill_byte, fill_attribute);
    assert(holds_together(buffer));
    return RowShift{destination.row, size.row - 1, rows};
  }
  const Rect clipped{std::max(source.left, 0), std::max(source.top, 0),
                     std::min(source.right, size.column - 1),
                     std::min(source.bottom, size.row - 1)};
  if (clipped.left > clipped.right || clipped.top > clipped.bottom) return std::nullopt;
  // Clipping the source's top or left edge moves where its first cell lands.
  destination.column += clipped.left - source.left;
  destination.row += clipped.top - source.top;

  const int width = clipped.right - clipped.left + 1;
  const int height = clipped.bottom - clipped.top + 1;
  const int rows_up = clipped.top - destination.row;
  const bool full_width =
      clipped.left == 0 && clipped.right == size.column - 1 && destination.column == 0;
  // The rotation is the same as the copy only when every row between the destination and the
  // source top is covered. For source rows 5..20 and destination 3, rows 3..20 move up 2 and rows
  // 19 and 20 end blank.
  if (full_width && rows_up > 0 && rows_up <= height && destination.row >= 0) {
    // The rows from the destination down to the source's bottom shift up: the source's rows land
    // on the destination, and the rows they leave uncovered at the bottom end blank.
    shift_rows_up(buffer, destination.row, clipped.bottom, rows_up, fill_byte, fill_attribute);
    assert(holds_together(buffer));
    return RowShift{destination.row, clipped.bottom, rows_up};
  }

  // Any other move, cell by cell through a copy.
  std::vector<Cell> block;
  block.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // The source is blanked as it is read, so any part the copy does not cover ends filled; targets
  // outside the buffer are dropped.
  for (int row = clipped.top; row <= clipped.bottom; ++row) {
    for (int column = clipped.left; column <= clipped.right; ++column) {
      block.push_back(cell_at(buffer, {column, row}));
      cell_at(buffer, {column, row}) = Cell{fill_byte, fill_attribute};
    }
  }
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const Coord target{destination.column + column, destination.row + row};
      if (inside(buffer, target))
        cell_at(buffer, target) = block[static_cast<std::size_t>(row * width + column)];
    }
  }
  assert(holds_together(buffer));
  return std::nullopt;
}

bool set_cursor_position(ScreenBuffer& buffer, Coord cell) {
  // A cell outside is refused and nothing changes; otherwise the window moves the least it can to
  // keep the cursor in view.
  if (!inside(buffer, cell)) return false;
  buffer.cursor = cell;
  bring_into_span(buffer.window.left, buffer.window.right, cell.column);
  bring_into_span(buffer.window.top, buffer.window.bottom, cell.row);
  assert(holds_together(buffer));
  return true;
}

bool set_window(ScreenBuffer& buffer, Rect window) {
  // The window must be non-empty and lie wholly inside the buffer.
  if (window.left > window.right || window.top > window.bottom ||
      !inside(buffer, {window.left, window.top}) ||
      !inside(buffer, {window.right, window.bottom})) {
    return false;
  }
  buffer.window = window;
  return true;
}

bool holds_together(const ScreenBuffer& buffer) {
  const bool rows_fit =
      buffer.rows.size() == static_cast<std::size_t>(buffer.size.row) &&
      std::all_of(buffer.rows.begin(), buffer.rows.end(), [&](const ScreenRow& row) {
        return row.cells.size() == static_cast<std::size_t>(buffer.size.column);
      });
  const Rect window = buffer.window;
  // A buffer with no rows or no columns has no cell for the cursor or window, so only its row
  // shapes are checked.
  return rows_fit && (buffer.size.column == 0 || buffer.size.row == 0 ||
                      (inside(buffer, buffer.cursor) && inside(buffer, {window.left, window.top}) &&
                       inside(buffer, {window.right, window.bottom})));
}

}  // namespace platform
