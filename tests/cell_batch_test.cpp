// The cells the Windows console is told between two waits, gathered into blocks: which blocks a
// typical wait writes, and, for any run of writes, fills and scrolls, that the console ends up
// holding what it would have held had every cell been written at once.
#include "platform/windows/cell_batch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using platform::Attribute;
using platform::CellBatch;
using platform::CellBlock;
using platform::Coord;
using platform::Rect;

// One attribute for every cell, so the tests can compare blocks by their bytes alone.
constexpr Attribute grey = platform::default_attribute;

// A block as the rows of text it writes, for readable expectations.
struct Written {
  Rect area;
  std::vector<std::string> rows;
  // The defaulted equality compares both the rectangle and every row, so a block with the right
  // text in the wrong place still fails.
  friend bool operator==(const Written&, const Written&) = default;
};

// Google Test finds this by argument-dependent lookup and prints a failing Written as its two
// corners, then each row between bars.
void PrintTo(const Written& written, std::ostream* out) {
  *out << "(" << written.area.left << "," << written.area.top << ")-(" << written.area.right << ","
       << written.area.bottom << ")";
  for (const std::string& row : written.rows)
    *out << " |" << row << "|";
}

// Takes the blocks out of the batch and cuts each block's cells into rows of the block's width;
// the test below expects the batch to hold no rows afterwards.
std::vector<Written> written(CellBatch& batch) {
  std::vector<Written> shown;
  for (const CellBlock& block : platform::take_blocks(batch)) {
    // Corners are inclusive, so columns 5 to 9 give a width of 5.
    const int width = block.area.right - block.area.left + 1;
    Written one{block.area, {}};
    // Steps a whole row at a time, which assumes a block's cells fill its rectangle: the area
    // (0,0)-(9,3) has 40 cells and gives 4 rows of 10.
    for (std::size_t at = 0; at < block.cells.size(); at += static_cast<std::size_t>(width)) {
      std::string row;
      for (int column = 0; column < width; ++column)
        row.push_back(static_cast<char>(block.cells[at + static_cast<std::size_t>(column)].byte));
      one.rows.push_back(row);
    }
    shown.push_back(one);
  }
  return shown;
}

TEST(CellBatch, GathersWhatAWaitWritesIntoFewBlocks) {
  struct Case {
    const char* name;
    void (*tell)(CellBatch&);
    std::vector<Written> blocks;
  };
  const Case cases[] = {
      {"a typed digit", [](CellBatch& b) { platform::batch_write(b, {6, 2}, "1", grey); },
       {{{6, 2, 6, 2}, {"1"}}}},
      {"an insert's tail over three rows",
       [](CellBatch& b) {
         platform::batch_write(b, {5, 0}, "abcde", grey);
         platform::batch_write(b, {0, 1}, "fghijklmno", grey);
         platform::batch_write(b, {0, 2}, "pq", grey);
       },
       {{{5, 0, 9, 0}, {"abcde"}}, {{0, 1, 9, 1}, {"fghijklmno"}}, {{0, 2, 1, 2}, {"pq"}}}},
      {"a tail drawn, then blanks after it",
       [](CellBatch& b) {
         platform::batch_write(b, {3, 1}, "tail", grey);
         // The blank starts at column 7, right after "tail" ends at column 6, so both join one
         // block spanning columns 3 to 7.
         platform::batch_write(b, {7, 1}, " ", grey);
       },
       {{{3, 1, 7, 1}, {"tail "}}}},
      {"written over", [](CellBatch& b) {
         platform::batch_write(b, {2, 0}, "abc", grey);
         // "XYZW" covers columns 3 to 6 and overwrites b and c; the "<" at column 1 touches column
         // 2, so all of it is one block: "<aXYZW".
         platform::batch_write(b, {3, 0}, "XYZW", grey);
         platform::batch_write(b, {1, 0}, "<", grey);
       },
       {{{1, 0, 6, 0}, {"<aXYZW"}}}},
      {"apart in one row", [](CellBatch& b) {
         platform::batch_write(b, {0, 3}, "ab", grey);
         // Columns 2 to 4 stay untold, so the two runs stay apart.
         platform::batch_write(b, {5, 3}, "cd", grey);
       },
       {{{0, 3, 1, 3}, {"ab"}}, {{5, 3, 6, 3}, {"cd"}}}},
      {"a run that joins two", [](CellBatch& b) {
         platform::batch_write(b, {0, 3}, "ab", grey);
         platform::batch_write(b, {5, 3}, "cd", grey);
         // "123" fills exactly columns 2 to 4, which closes the gap and merges the three into one
         // block.
         platform::batch_write(b, {2, 3}, "123", grey);
       },
       {{{0, 3, 6, 3}, {"ab123cd"}}}},
      {"cut at the buffer's edges", [](CellBatch& b) {
         // In a 10 by 4 buffer, the first write loses "ab" left of column 0 and the second keeps
         // only "wx" in columns 8 and 9. Row 4 is below the last row and column 10 is past the
         // right edge, so those two writes give nothing.
         platform::batch_write(b, {-2, 0}, "abcd", grey);
         platform::batch_write(b, {8, 1}, "wxyz", grey);
         platform::batch_write(b, {0, 4}, "below", grey);
         platform::batch_write(b, {10, 2}, "right", grey);
       },
       {{{0, 0, 1, 0}, {"cd"}}, {{8, 1, 9, 1}, {"wx"}}}},
      {"the text area cleared: one block", [](CellBatch& b) {
         // The rows are told from the bottom up, and the four full-width rows still come out as
         // one rectangle.
         for (int row = 3; row >= 0; --row)
           platform::batch_fill(b, {0, row}, 10, ' ', grey);
       },
       {{{0, 0, 9, 3}, {"          ", "          ", "          ", "          "}}}},
      {"a fill on into the next rows", [](CellBatch& b) {
         // Fourteen cells from (8,0) take 2 in row 0, all 10 in row 1 and 2 in row 2. Only the
         // full row spans the width, so the fill gives three blocks.
         platform::batch_fill(b, {8, 0}, 14, '.', grey);
       },
       {{{8, 0, 9, 0}, {".."}}, {{0, 1, 9, 1}, {".........."}}, {{0, 2, 1, 2}, {".."}}}},
      {"whole rows moved up: their cells along", [](CellBatch& b) {
         platform::batch_write(b, {0, 1}, "one", grey);
         platform::batch_write(b, {0, 3}, "three", grey);
         // Rows 1 to 3 move to rows 0 to 2, so "one" lands in row 0 and "three" in row 2. The row
         // the move leaves, row 3, gets no block: it is left to the console's own scroll.
         platform::batch_scroll(b, {0, 1, 9, 3}, {0, 0});
       },
       {{{0, 0, 2, 0}, {"one"}}, {{0, 2, 4, 2}, {"three"}}}},
      {"moved up past the top, covered, and left to the fill", [](CellBatch& b) {
         platform::batch_write(b, {0, 0}, "zero", grey);
         platform::batch_write(b, {0, 1}, "one", grey);
         platform::batch_write(b, {0, 2}, "two", grey);
         platform::batch_write(b, {0, 3}, "three", grey);
         // Rows one and two land in rows 0 and 1 with the same span, columns 0 to 2, so they come
         // out as a single two-row block.
         platform::batch_scroll(b, {0, 0, 9, 2}, {0, -1});  // zero is lost, two leaves a gap
       },
       {{{0, 0, 2, 1}, {"one", "two"}}, {{0, 3, 4, 3}, {"three"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Size is columns then rows: 10 by 4.
    CellBatch batch{.size = {10, 4}, .rows = {}};
    c.tell(batch);
    EXPECT_EQ(written(batch), c.blocks);
    // Taking the blocks leaves nothing gathered.
    EXPECT_TRUE(batch.rows.empty());
  }
}

// One gathered cell sits at (2,3). A move of whole rows is carried by batch_scroll, and a move
// whose source and destination both miss row 3 leaves that cell alone. A part-row move whose
// source (rows 2 to 3) or destination (rows 2 to 3, columns 0 to 4) holds the cell does need it
// written first.
TEST(CellBatch, OnlyAMoveOfPartRowsOverGatheredCellsNeedsThemWrittenFirst) {
  CellBatch batch{.size = {10, 6}, .rows = {}};
  platform::batch_write(batch, {2, 3}, "x", grey);
  EXPECT_FALSE(platform::needs_writing_before(batch, {0, 1, 9, 5}, {0, 0})) << "whole rows";
  EXPECT_FALSE(platform::needs_writing_before(batch, {0, 4, 4, 5}, {2, 4})) << "rows not gathered";
  EXPECT_TRUE(platform::needs_writing_before(batch, {0, 2, 4, 3}, {3, 2})) << "from the cells";
  EXPECT_TRUE(platform::needs_writing_before(batch, {0, 0, 4, 1}, {0, 2})) << "onto the cells";
}

// What the console holds: cells written at once, as they were told, against cells written through
// the batch, at random waits, with the batch written out when a move needs it.
TEST(CellBatch, TheConsoleEndsUpHoldingWhatItWasTold) {
  const Coord size{9, 6};
  // A fixed seed gives the same steps every run, so the round in a failure message can be
  // reproduced.
  std::mt19937 random(20261213);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int round = 0; round < 200; ++round) {
    // told gets every change directly and stands for the expected screen; console gets only what
    // the batch hands out, plus the moves.
    platform::ScreenBuffer told = platform::make_screen_buffer(size);
    platform::ScreenBuffer console = platform::make_screen_buffer(size);
    CellBatch batch{.size = size, .rows = {}};
    // Stands for a wait: every gathered block goes to the console, one row at a time.
    const auto write_out = [&] {
      for (const CellBlock& block : platform::take_blocks(batch)) {
        const int width = block.area.right - block.area.left + 1;
        for (int row = block.area.top; row <= block.area.bottom; ++row) {
          std::string bytes;
          for (int column = 0; column < width; ++column)
            bytes.push_back(static_cast<char>(
                block.cells[static_cast<std::size_t>((row - block.area.top) * width + column)]
                    .byte));
          platform::write_cells(console, {block.area.left, row}, bytes, grey);
        }
      }
    };
    for (int step = 0; step < 40; ++step) {
      // Each step's letter differs from the step before, so a cell that is overwritten, or that
      // misses being overwritten, shows in the comparison.
      const char letter = static_cast<char>('a' + step % 26);
      switch (pick(0, 4)) {
        case 0:
        case 1: {
          // Positions start up to two columns left of and one row above the buffer, and texts
          // reach 12 cells in a 9-wide buffer, so clipping at every edge gets exercised.
          const Coord at{pick(-2, size.column), pick(-1, size.row)};
          const std::string text(static_cast<std::size_t>(pick(1, 12)), letter);
          platform::write_cells(told, at, text, grey);
          platform::batch_write(batch, at, text, grey);
          break;
        }
        case 2: {
          const Coord at{pick(0, size.column - 1), pick(0, size.row - 1)};
          // Counts run from 0 up to three rows' worth (27), so fills of nothing and fills over
          // several rows both occur.
          const int count = pick(0, 3 * size.column);
          platform::fill_cells(told, at, count, static_cast<unsigned char>(letter), grey);
          platform::batch_fill(batch, at, count, static_cast<unsigned char>(letter), grey);
          break;
        }
        case 3: {
          // Whole rows up or down, or a block of part rows anywhere.
          Rect source{0, pick(0, size.row - 1), size.column - 1, 0};
          source.bottom = pick(source.top, size.row - 1);
          // Shifts of up to 3 rows either way can push rows off the top or the bottom.
          Coord destination{0, source.top + pick(-3, 3)};
          if (pick(0, 1) == 0) {
            source.left = pick(0, 4);
            source.right = pick(source.left, size.column - 1);
            destination.column = pick(-2, 6);
          }
          platform::scroll_cells(told, source, destination, ' ', grey);
          // This must come before the console's own move, so that gathered cells in the source
          // move with it and cells bound for the destination are not written over it afterwards.
          if (platform::needs_writing_before(batch, source, destination)) write_out();
          platform::scroll_cells(console, source, destination, ' ', grey);
          // Only full-width moves with no column shift go to the batch. Any other move either did
          // not touch gathered cells or had them written out just above.
          if (source.left == 0 && source.right == size.column - 1 && destination.column == 0)
            platform::batch_scroll(batch, source, destination);
          break;
        }
        case 4:
          write_out();  // a wait
          break;
      }
    }
    // A last wait, so every gathered cell reaches the console before the comparison.
    write_out();
    for (int row = 0; row < size.row; ++row) {
      for (int column = 0; column < size.column; ++column) {
        // ASSERT stops at the first differing cell, and the message names the round and the cell.
        ASSERT_EQ(platform::cell_at(console, {column, row}), platform::cell_at(told, {column, row}))
            << "round " << round << ", cell " << column << "," << row;
      }
    }
  }
}

}  // namespace
