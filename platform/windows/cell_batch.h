// The cells the Windows console is told between two waits, gathered so that they reach the console
// at the wait in as few writes as they can: one block per run of rows changed over the same
// columns. Each call to the console is a round trip to the console host, so a typed key costs one
// write, not one per piece of its echo. Pure: no console calls, so it is tested on any system.
//
// The batch holds only cells the program has written or filled since the last wait; the console
// holds the rest. A scroll is done by the console at once, on what it holds: rows of whole width
// moved straight up or down carry their gathered cells along; any other move needs the batch
// written out first (needs_writing_before()).
#pragma once

#include <map>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/screen_buffer.h"

namespace platform {

// Cells gathered in one row: runs of cells, each from `first` on, in column order, apart.
struct BatchRun {
  int first = 0;
  std::vector<Cell> cells;
  int last() const { return first + static_cast<int>(cells.size()) - 1; }
};

struct CellBatch {
  Coord size;                                // the console's buffer, which cells are clipped to
  std::map<int, std::vector<BatchRun>> rows;  // by buffer row
};

// A block of cells to write in one call: `area` (inclusive), its cells row after row.
struct CellBlock {
  Rect area;
  std::vector<Cell> cells;
  friend bool operator==(const CellBlock&, const CellBlock&) = default;
};

// Gathers the bytes as cells of one row from `at` on; cells outside the buffer are dropped.
void batch_write(CellBatch& batch, Coord at, std::string_view bytes, Attribute attribute);

// Gathers `count` cells of `byte` from `start` on, row after row, up to the end of the buffer.
void batch_fill(CellBatch& batch, Coord start, int count, unsigned char byte, Attribute attribute);

// Whether the batch must be written out before the console moves `source` to `destination`: when
// gathered cells lie where the move takes cells from or to, and the move is not of whole rows
// straight up or down, which batch_scroll() follows.
bool needs_writing_before(const CellBatch& batch, Rect source, Coord destination);

// Follows a move of whole rows (`source` as wide as the buffer, `destination` in column 0) that the
// console has just made: gathered cells of the moved rows move along, and those the move covered
// or left to the fill are dropped (the console holds what is right there now).
void batch_scroll(CellBatch& batch, Rect source, Coord destination);

// The gathered cells as blocks to write, top to bottom; the batch is left empty.
std::vector<CellBlock> take_blocks(CellBatch& batch);

}  // namespace platform
