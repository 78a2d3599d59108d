#include "platform/screen_buffer.h"

#include <algorithm>

namespace platform {
namespace {

std::size_t index_of(const ScreenBuffer& buffer, Coord cell) {
  return static_cast<std::size_t>(cell.row) * static_cast<std::size_t>(buffer.size.column) +
         static_cast<std::size_t>(cell.column);
}

Cell& cell_at(ScreenBuffer& buffer, Coord cell) {
  return buffer.cells[index_of(buffer, cell)];
}

// The smallest move of [first, last] that puts `wanted` inside it.
void bring_into_span(int& first, int& last, int wanted) {
  int shift = 0;
  if (wanted < first) shift = wanted - first;
  if (wanted > last) shift = wanted - last;
  first += shift;
  last += shift;
}

void keep_cursor_on_view(ScreenBuffer& buffer) {
  bring_into_span(buffer.window.left, buffer.window.right, buffer.cursor.column);
  bring_into_span(buffer.window.top, buffer.window.bottom, buffer.cursor.row);
}

}  // namespace

ScreenBuffer make_screen_buffer(Coord size, Rect window) {
  ScreenBuffer buffer;
  buffer.size = {std::max(size.column, 0), std::max(size.row, 0)};
  buffer.cells.resize(static_cast<std::size_t>(buffer.size.column) *
                      static_cast<std::size_t>(buffer.size.row));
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
  return buffer.cells[index_of(buffer, cell)];
}

std::string row_text(const ScreenBuffer& buffer, int row) {
  std::string text;
  for (int column = 0; column < buffer.size.column; ++column)
    text.push_back(static_cast<char>(cell_at(buffer, {column, row}).byte));
  return text;
}

ScreenInfo screen_info(const ScreenBuffer& buffer) {
  return ScreenInfo{buffer.size, buffer.cursor, buffer.window, buffer.attribute};
}

void write_cells(ScreenBuffer& buffer, Coord at, std::string_view bytes, Attribute attribute) {
  if (at.row < 0 || at.row >= buffer.size.row) return;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const Coord target{at.column + static_cast<int>(i), at.row};
    if (inside(buffer, target))
      cell_at(buffer, target) = Cell{static_cast<unsigned char>(bytes[i]), attribute};
  }
}

void fill_cells(ScreenBuffer& buffer, Coord start, int count, unsigned char byte,
                Attribute attribute) {
  if (!inside(buffer, start)) return;
  const auto first = static_cast<long>(index_of(buffer, start));
  const long last =
      std::min<long>(first + std::max(count, 0), static_cast<long>(buffer.cells.size()));
  std::fill(buffer.cells.begin() + first, buffer.cells.begin() + last, Cell{byte, attribute});
}

std::optional<RowShift> scroll_cells(ScreenBuffer& buffer, Rect source, Coord destination,
                                     unsigned char fill_byte, Attribute fill_attribute) {
  const Coord size = buffer.size;
  const Rect clipped{std::max(source.left, 0), std::max(source.top, 0),
                     std::min(source.right, size.column - 1),
                     std::min(source.bottom, size.row - 1)};
  if (clipped.left > clipped.right || clipped.top > clipped.bottom) return std::nullopt;
  // Clipping the source's top or left edge moves where its first cell lands.
  destination.column += clipped.left - source.left;
  destination.row += clipped.top - source.top;

  const int width = clipped.right - clipped.left + 1;
  const int height = clipped.bottom - clipped.top + 1;
  std::vector<Cell> block;
  block.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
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

  const int rows_up = clipped.top - destination.row;
  if (clipped.left != 0 || clipped.right != size.column - 1 || destination.column != 0 ||
      rows_up <= 0) {
    return std::nullopt;
  }
  const int top = std::max(destination.row, 0);
  return RowShift{top, clipped.bottom, std::min(rows_up, clipped.bottom - top + 1)};
}

bool set_cursor_position(ScreenBuffer& buffer, Coord cell) {
  if (!inside(buffer, cell)) return false;
  buffer.cursor = cell;
  keep_cursor_on_view(buffer);
  return true;
}

bool set_window(ScreenBuffer& buffer, Rect window) {
  if (window.left > window.right || window.top > window.bottom ||
      !inside(buffer, {window.left, window.top}) ||
      !inside(buffer, {window.right, window.bottom})) {
    return false;
  }
  buffer.window = window;
  return true;
}

void fit_window(ScreenBuffer& buffer, Coord view) {
  const int columns = std::clamp(view.column, 1, std::max(buffer.size.column, 1));
  const int rows = std::clamp(view.row, 1, std::max(buffer.size.row, 1));
  Rect& window = buffer.window;
  window.left = std::clamp(window.left, 0, std::max(buffer.size.column - columns, 0));
  window.top = std::clamp(window.top, 0, std::max(buffer.size.row - rows, 0));
  window.right = window.left + columns - 1;
  window.bottom = window.top + rows - 1;
  keep_cursor_on_view(buffer);
}

}  // namespace platform
