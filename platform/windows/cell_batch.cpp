#include "platform/windows/cell_batch.h"

#include <algorithm>
#include <cassert>
#include <iterator>

namespace platform {
namespace {

// The runs of a row stay in column order, apart (not touching): a run written next to or over
// others joins them into one.
void gather(std::vector<BatchRun>& runs, BatchRun added) {
  auto first_touched = std::find_if(runs.begin(), runs.end(), [&](const BatchRun& run) {
    return run.last() + 1 >= added.first;
  });
  auto past_touched = std::find_if(first_touched, runs.end(), [&](const BatchRun& run) {
    return run.first > added.last() + 1;
  });
  if (first_touched != past_touched) {
    // Joined with the runs it touches: their cells around it, its own over them.
    const int first = std::min(first_touched->first, added.first);
    const int last = std::max(std::prev(past_touched)->last(), added.last());
    BatchRun joined{first, std::vector<Cell>(static_cast<std::size_t>(last - first + 1))};
    for (auto run = first_touched; run != past_touched; ++run)
      std::copy(run->cells.begin(), run->cells.end(),
                joined.cells.begin() + (run->first - first));
    std::copy(added.cells.begin(), added.cells.end(), joined.cells.begin() + (added.first - first));
    added = std::move(joined);
  }
  const auto at = runs.erase(first_touched, past_touched);
  runs.insert(at, std::move(added));
}

[[maybe_unused]] bool holds_together(const CellBatch& batch) {
  for (const auto& [row, runs] : batch.rows) {
    if (row < 0 || row >= batch.size.row || runs.empty()) return false;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (runs[i].cells.empty() || runs[i].first < 0 || runs[i].last() >= batch.size.column)
        return false;
      if (i > 0 && runs[i - 1].last() + 1 >= runs[i].first) return false;
    }
  }
  return true;
}

bool overlaps_rows(const CellBatch& batch, int top, int bottom) {
  const auto first = batch.rows.lower_bound(top);
  return first != batch.rows.end() && first->first <= bottom;
}

}  // namespace

void batch_write(CellBatch& batch, Coord at, std::string_view bytes, Attribute attribute) {
  if (at.row < 0 || at.row >= batch.size.row) return;
  // Cells left of column 0 and right of the last column are dropped.
  int first = at.column;
  if (first < 0) {
    bytes.remove_prefix(std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(-first)));
    first = 0;
  }
  const auto room = static_cast<std::size_t>(std::max(batch.size.column - first, 0));
  bytes = bytes.substr(0, room);
  if (bytes.empty()) return;
  BatchRun run{first, {}};
  run.cells.reserve(bytes.size());
  for (const char byte : bytes)
    run.cells.push_back({static_cast<unsigned char>(byte), attribute});
  gather(batch.rows[at.row], std::move(run));
  assert(holds_together(batch));
}

void batch_fill(CellBatch& batch, Coord start, int count, unsigned char byte, Attribute attribute) {
  Coord at = start;
  while (count > 0 && at.row < batch.size.row) {
    const int cells = std::min(count, batch.size.column - at.column);
    if (at.row >= 0 && cells > 0) {
      gather(batch.rows[at.row],
             {at.column, std::vector<Cell>(static_cast<std::size_t>(cells), {byte, attribute})});
    }
    count -= std::max(cells, 0);
    at = {0, at.row + 1};
  }
  assert(holds_together(batch));
}

bool needs_writing_before(const CellBatch& batch, Rect source, Coord destination) {
  const int height = source.bottom - source.top + 1;
  const bool touched = overlaps_rows(batch, source.top, source.bottom) ||
                       overlaps_rows(batch, destination.row, destination.row + height - 1);
  const bool whole_rows =
      source.left <= 0 && source.right >= batch.size.column - 1 && destination.column == 0;
  return touched && !whole_rows;
}

void batch_scroll(CellBatch& batch, Rect source, Coord destination) {
  const int top = std::max(source.top, 0);
  const int bottom = std::min(source.bottom, batch.size.row - 1);
  if (top > bottom) return;
  const int shift = destination.row - source.top;  // rows moved by this much
  std::map<int, std::vector<BatchRun>> moved;
  for (auto row = batch.rows.begin(); row != batch.rows.end();) {
    const int at = row->first;
    const bool in_source = at >= top && at <= bottom;
    const bool covered = at >= top + shift && at <= bottom + shift;
    // The source's rows go to their new place (within the buffer); what the move covers, and what
    // it leaves of the source to the fill, is the console's now.
    if (in_source && at + shift >= 0 && at + shift < batch.size.row)
      moved[at + shift] = std::move(row->second);
    if (in_source || covered) {
      row = batch.rows.erase(row);
    } else {
      ++row;
    }
  }
  batch.rows.merge(moved);
  assert(holds_together(batch));
}

std::vector<CellBlock> take_blocks(CellBatch& batch) {
  std::vector<CellBlock> blocks;
  // Rows that follow one another with one run each over the same columns make one block.
  bool extendable = false;
  for (auto& [row, runs] : batch.rows) {
    const bool single = runs.size() == 1;
    if (single && extendable) {
      CellBlock& last = blocks.back();
      if (last.area.bottom == row - 1 && last.area.left == runs[0].first &&
          last.area.right == runs[0].last()) {
        last.area.bottom = row;
        last.cells.insert(last.cells.end(), runs[0].cells.begin(), runs[0].cells.end());
        continue;
      }
    }
    for (BatchRun& run : runs)
      blocks.push_back({{run.first, row, run.last(), row}, std::move(run.cells)});
    extendable = single;
  }
  batch.rows.clear();
  return blocks;
}

}  // namespace platform
