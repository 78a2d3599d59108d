#include "platform/posix/screen_mirror.h"

#include <algorithm>
#include <cassert>
#include <climits>

#include "platform/posix/code_page.h"
#include "platform/posix/vt.h"

namespace platform {
namespace {

// GlyphSet::shown_as of a blank cell: byte 0 shows blank and comes first.
inline constexpr unsigned char shown_blank = 0;

std::size_t index_of(Coord size, Coord cell) {
  return static_cast<std::size_t>(cell.row) * static_cast<std::size_t>(size.column) +
         static_cast<std::size_t>(cell.column);
}

// What a cursor move is for. Only a character may follow a pending wrap without a move (it lands at
// the start of the next row); anything else needs the cursor out of that state first.
enum class MoveFor {
  showing,  // the cursor only has to be seen there
  writing,  // a character follows
  acting,   // an erase or a line feed follows
};

// One update of the view in progress: the bytes so far, and whether the cursor has been seen
// jumping about.
struct Drawing {
  TerminalView& view;
  const ScreenBuffer& model;
  const GlyphSet& glyphs;
  const DriverOutput& driver;
  // The terminal's rows are as wide as the model's: a row that continues in the model can be one
  // that the terminal wrapped itself.
  bool same_width = false;
  // The terminal row the cursor settles on afterwards; writes there do not count as jumping.
  int settle_row = -1;
  std::string out{};
  bool jumped = false;

  // What a sequence costs on the line, where the driver may turn each line feed into CR LF.
  std::size_t cost(std::string_view bytes) const {
    const auto feeds = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    return bytes.size() + (driver.line_feed_returns ? feeds : 0);
  }
  int width() const { return view.size.column; }
  int height() const { return view.size.row; }
  unsigned char& shown(Coord cell) { return view.cells[index_of(view.size, cell)]; }
  const std::string& glyph(unsigned char shown_as) const { return glyphs.text[shown_as]; }
  // What the terminal must show in `cell`: the model's cell there, blank beyond the model.
  unsigned char wanted(Coord cell) const {
    if (!inside(model, cell)) return shown_blank;
    return glyphs.shown_as[cell_at(model, cell).byte];
  }
  // The model's row goes on at the start of the next, and the terminal can be told so.
  bool model_wraps(int row) const {
    return same_width && row >= 0 && row + 1 < std::min(height(), model.size.row) &&
           model.rows[static_cast<std::size_t>(row)].wraps;
  }
  // Text was written to the model row's last column: it may go on at the next row's start.
  bool written_to_end(int row) const {
    return same_width && row < model.size.row &&
           model.rows[static_cast<std::size_t>(row)].written == model.size.column;
  }
  RowWrap& wrap(int row) { return view.wraps[static_cast<std::size_t>(row)]; }
  RowWrap wrap(int row) const { return view.wraps[static_cast<std::size_t>(row)]; }
  // The terminal takes the row and the next for one line where the model does not, and only
  // erasing the row undoes that. One such join is let stand: the cursor shown at the start of the
  // row after text that fills this one, which the terminal's wrap is the cheapest way to put it
  // at, and which the next character typed there makes the model's too.
  bool wrongly_joined(int row) const {
    if (wrap(row) == RowWrap::no || model_wraps(row)) return false;
    const bool cursor_after =
        wrap(row) == RowWrap::yes && model.cursor == Coord{0, row + 1} && written_to_end(row);
    return !cursor_after;
  }
  // The model's row goes on at the next, but the terminal does not know the two are one line yet.
  bool join_owed(int row) const { return model_wraps(row) && wrap(row) != RowWrap::yes; }
};

Drawing start_drawing(MirroredScreen& screen) {
  Drawing drawing{screen.view, screen.model, screen.glyphs, screen.driver};
  drawing.same_width = screen.model.size.column == screen.view.size.column;
  drawing.settle_row = screen.model.cursor.row;
  return drawing;
}

// Whether the cursor going from `from` to `to` looks like text flowing on: along the row to the
// right, or down to the start of a row.
bool flows_on(Coord from, Coord to) {
  return (to.row == from.row && to.column >= from.column) || (to.row > from.row && to.column == 0);
}

// `bytes` after `out`. Where the driver sends every line feed as CR LF, a CR just before one is
// left out: the terminal would get it twice, and the second does what the first did.
void append(const Drawing& drawing, std::string& out, std::string_view bytes) {
  if (drawing.driver.line_feed_returns && !out.empty() && out.back() == '\r' && !bytes.empty() &&
      bytes.front() == '\n') {
    out.pop_back();
  }
  out += bytes;
}

// LF: down a row, from column 0 or, where the driver adds the CR, to column 0 from anywhere.
void line_feed(const Drawing& drawing, std::string& out) {
  append(drawing, out, "\n");
}

// A move within the screen from a known cell that is not waiting to wrap, by relative steps only.
// Line feeds never leave the bottom row, so they never scroll.
std::string relative_move(Drawing& drawing, Coord from, Coord to) {
  std::string vertical;
  if (to.row > from.row) vt::move_cursor_down(vertical, to.row - from.row);
  if (to.row < from.row) vt::move_cursor_up(vertical, from.row - to.row);

  std::string horizontal;
  if (to.column == from.column) {
  } else if (to.column == 0 && drawing.driver.carriage_return_kept) {
    vt::carriage_return(horizontal);
  } else if (to.column > from.column) {
    vt::move_cursor_right(horizontal, to.column - from.column);
    // Writing the cells in between again, as they are, is often shorter.
    std::string again;
    for (int column = from.column; column < to.column && again.size() < horizontal.size();
         ++column) {
      again += drawing.glyph(drawing.shown({column, to.row}));
    }
    if (again.size() < horizontal.size()) horizontal = again;
  } else {
    vt::move_cursor_left(horizontal, from.column - to.column);
    std::string back_steps;
    for (int step = to.column; step < from.column && back_steps.size() < horizontal.size(); ++step)
      vt::backspace(back_steps);
    if (back_steps.size() < horizontal.size()) horizontal = back_steps;
    if (drawing.driver.carriage_return_kept) {
      std::string from_left;
      vt::carriage_return(from_left);
      vt::move_cursor_right(from_left, to.column);
      if (from_left.size() < horizontal.size()) horizontal = from_left;
    }
  }
  std::string best = vertical + horizontal;

  // Down to column 0 by line feeds, with a CR first unless the cursor is there already or the
  // driver adds one to each line feed; not through a row the terminal joins to the next, which some
  // terminals take a line feed to undo.
  const auto joined = [&](int row) { return drawing.wrap(row) == RowWrap::yes; };
  bool through_joined = false;
  for (int row = from.row; row < to.row && !through_joined; ++row)
    through_joined = joined(row);
  const bool needs_return = from.column != 0 && !drawing.driver.line_feed_returns;
  if (to.column == 0 && to.row > from.row && !through_joined &&
      (!needs_return || drawing.driver.carriage_return_kept)) {
    std::string feeds;
    if (needs_return) vt::carriage_return(feeds);
    for (int row = from.row; row < to.row && drawing.cost(feeds) < drawing.cost(best); ++row)
      line_feed(drawing, feeds);
    if (drawing.cost(feeds) < drawing.cost(best)) best = feeds;
  }
  return best;
}

// Takes the cursor out of a pending wrap to the start of its row. A carriage return does that,
// except on a terminal one column wide, where some terminals take it for no move at all and keep
// the wrap pending, and where the driver does not pass it on as it is: there the cursor is put on
// its cell outright.
void leave_pending_wrap(Drawing& drawing, Coord row_start, std::string& out) {
  if (drawing.width() == 1 || !drawing.driver.carriage_return_kept) {
    vt::move_cursor_to(out, row_start);
  } else {
    vt::carriage_return(out);
  }
}

// The terminal owes the scroll of the bottom row: out of the pending wrap, and a line feed pays it.
void pay_owed_scroll(Drawing& drawing) {
  TerminalView& view = drawing.view;
  leave_pending_wrap(drawing, {0, drawing.height() - 1}, drawing.out);
  line_feed(drawing, drawing.out);
  view.scroll_owed = false;
  drawing.wrap(drawing.height() - 2) = RowWrap::no;
  view.cursor = TerminalCursor{true, {0, drawing.height() - 1}, false};
}

void move_cursor(Drawing& drawing, Coord target, MoveFor purpose);

// On to the next row through the terminal's own wrap, which then takes the two rows for one line:
// the cells before the target are written again as they are. A character may follow only where
// the model's line goes on; the cursor may be shown there when that is the cheaper way, and the
// join is the model's or stands for it. True when the cursor got there so.
bool wrap_onto(Drawing& drawing, Coord target, MoveFor purpose) {
  TerminalView& view = drawing.view;
  TerminalCursor& cursor = view.cursor;
  if (!cursor.known || !cursor.pending_line_end || target.row != cursor.at.row + 1 ||
      purpose == MoveFor::acting) {
    return false;
  }
  std::string through;
  for (int column = 0; column < target.column; ++column)
    through += drawing.glyph(drawing.shown({column, target.row}));
  if (purpose == MoveFor::showing && target.column == 0) {
    through += drawing.glyph(drawing.shown(target));
    leave_pending_wrap(drawing, target, through);
  }
  // The wrap joins the rows: only where the model's line goes on, or to show the cursor at the
  // start of the row after text that fills this one (see Drawing::wrongly_joined()).
  const int row = cursor.at.row;
  const bool may_join =
      drawing.model_wraps(row) ||
      (purpose == MoveFor::showing && target.column == 0 && drawing.written_to_end(row));
  std::string otherwise;
  vt::move_cursor_to(otherwise, target);
  const bool taken =
      may_join && (purpose == MoveFor::writing || drawing.cost(through) < drawing.cost(otherwise));
  if (!taken) return false;
  drawing.out += through;
  drawing.wrap(cursor.at.row) = RowWrap::yes;
  view.scroll_owed = false;  // paid by that wrap, if it was owed
  cursor = TerminalCursor{true, target, false};
  return true;
}

// A character is to go at the start of a row that goes on from the row above, but the terminal
// does not know they are one line: the last cell of the row above is written again, so that the
// character follows it through the terminal's wrap.
void rejoin_row_above(Drawing& drawing, Coord target) {
  TerminalView& view = drawing.view;
  if (target.column != 0 || !drawing.join_owed(target.row - 1)) return;
  if (view.cursor.known && view.cursor.pending_line_end && view.cursor.at.row == target.row - 1) return;
  const Coord last_cell{drawing.width() - 1, target.row - 1};
  move_cursor(drawing, last_cell, MoveFor::writing);
  drawing.out += drawing.glyph(drawing.shown(last_cell));
  view.cursor = TerminalCursor{true, last_cell, true};
}

// The cheapest of an absolute move and the relative ones, from wherever the cursor is.
void move_directly(Drawing& drawing, Coord target) {
  TerminalCursor& cursor = drawing.view.cursor;
  std::string best;
  vt::move_cursor_to(best, target);
  if (cursor.known) {
    std::string relative;
    Coord from = cursor.at;
    if (cursor.pending_line_end) {
      from.column = 0;
      leave_pending_wrap(drawing, from, relative);
    }
    append(drawing, relative, relative_move(drawing, from, target));
    if (drawing.cost(relative) < drawing.cost(best)) best = relative;
  }
  append(drawing, drawing.out, best);
  cursor = TerminalCursor{true, target, false};
}

// Puts the terminal's cursor on `target` by the cheapest sequence that every terminal honours.
void move_cursor(Drawing& drawing, Coord target, MoveFor purpose) {
  TerminalView& view = drawing.view;
  const TerminalCursor& cursor = view.cursor;
  if (purpose != MoveFor::showing && target.row != drawing.settle_row &&
      !(cursor.known && flows_on(cursor.at, target))) {
    drawing.jumped = true;
  }
  if (purpose == MoveFor::writing) rejoin_row_above(drawing, target);
  // (An owed scroll is always paid before the cursor settles: the terminal has not scrolled yet.)
  if (cursor.known && cursor.at == target && !view.scroll_owed &&
      (!cursor.pending_line_end || purpose == MoveFor::showing)) {
    return;
  }
  if (wrap_onto(drawing, target, purpose)) return;
  if (view.scroll_owed) {
    pay_owed_scroll(drawing);
    if (cursor.at == target) return;
  }
  move_directly(drawing, target);
}

// Writes cells `first` to `last` of terminal row `row` as the model has them; the cursor ends
// after them, waiting to wrap when they reach the last column.
void write_run(Drawing& drawing, int row, int first, int last) {
  move_cursor(drawing, {first, row}, MoveFor::writing);
  for (int column = first; column <= last; ++column) {
    const unsigned char wanted = drawing.wanted({column, row});
    drawing.out += drawing.glyph(wanted);
    drawing.shown({column, row}) = wanted;
  }
  const int width = drawing.width();
  drawing.view.cursor =
      TerminalCursor{true, {last == width - 1 ? width - 1 : last + 1, row}, last == width - 1};
}

// Rows `first` to `last` were erased whole: the terminal no longer takes them for part of a longer
// line, and some terminals (tmux) no longer join the row above to the first of them either.
void note_rows_erased(Drawing& drawing, int first, int last) {
  for (int row = first; row <= last; ++row)
    drawing.wrap(row) = RowWrap::no;
  if (first > 0 && drawing.wrap(first - 1) == RowWrap::yes)
    drawing.wrap(first - 1) = RowWrap::unknown;
}

// Blanks terminal row `row` from `column` to its end.
void erase_rest_of_row(Drawing& drawing, int row, int column) {
  move_cursor(drawing, {column, row}, MoveFor::acting);
  vt::erase_to_end_of_row(drawing.out);
  for (int at = column; at < drawing.width(); ++at)
    drawing.shown({at, row}) = shown_blank;
  if (column == 0) note_rows_erased(drawing, row, row);
}

// Where the row's text ends: a row whose text reached its last cell is written to there, so that
// the next row can follow it through the terminal's wrap; any other row ends where its blanks
// begin, but for the first cell of a row that goes on from the row above, blank or not.
int text_end(const Drawing& drawing, int row) {
  if (drawing.model_wraps(row) || drawing.written_to_end(row)) return drawing.width();
  int end = drawing.width();
  while (end > 0 && drawing.wanted({end - 1, row}) == shown_blank)
    --end;
  return std::max(end, drawing.model_wraps(row - 1) ? 1 : 0);
}

// Brings terminal row `row` to the model: its differing cells written, and its blank end erased
// (on an unknown view every cell counts as differing).
void draw_row(Drawing& drawing, int row) {
  const int width = drawing.width();
  bool known = drawing.view.known;
  // A row that may be joined to the next where the model's is not starts blank: erasing it whole
  // is what ends the join. It costs what erasing its blank end would.
  if (drawing.wrongly_joined(row)) {
    erase_rest_of_row(drawing, row, 0);
    known = true;
  }
  const int end = text_end(drawing, row);
  // The first cell of a row that the terminal has to join to the row above is written whatever it
  // shows: writing it through the wrap is what joins them.
  const bool joins_above = row > 0 && drawing.join_owed(row - 1);
  auto differs = [&](int column) {
    return !known || drawing.shown({column, row}) != drawing.wanted({column, row}) ||
           (column == 0 && joins_above);
  };

  // The blank end: erased at once, unless only a few cells there differ.
  int erase_from = width;
  int last_in_blank_end = -1;
  for (int column = end; column < width; ++column) {
    if (!differs(column)) continue;
    erase_from = std::min(erase_from, column);
    last_in_blank_end = column;
  }
  constexpr int erase_cost = 3;
  const bool erase = erase_from < width && (!known || last_in_blank_end - erase_from >= erase_cost);
  const int write_end = erase ? end : width;

  // Runs of differing cells; unchanged cells between them are written again where that is cheaper
  // than stepping over them.
  int run_first = -1;
  int run_last = -1;
  for (int column = 0; column < write_end; ++column) {
    if (!differs(column)) continue;
    if (run_first >= 0) {
      std::size_t gap_cost = 0;
      for (int between = run_last + 1; between < column; ++between)
        gap_cost += drawing.glyph(drawing.wanted({between, row})).size();
      std::string step;
      vt::move_cursor_right(step, column - run_last - 1);
      if (gap_cost <= step.size()) {
        run_last = column;
        continue;
      }
      write_run(drawing, row, run_first, run_last);
    }
    run_first = run_last = column;
  }
  if (run_first >= 0) write_run(drawing, row, run_first, run_last);
  if (erase) erase_rest_of_row(drawing, row, erase_from);
}

// Every row written over, top to bottom, so that rows that go on reach the terminal through its
// wrap. The rows below the top one are erased at once first (never the top row too: terminals
// keep a whole cleared screen in their scroll-back), which also ends every join the terminal held
// there; the top row is written over cell by cell.
void repaint(Drawing& drawing) {
  const int height = drawing.height();
  if (height > 1) {
    move_cursor(drawing, {0, 1}, MoveFor::acting);
    vt::erase_to_end_of_screen(drawing.out);
    std::fill(drawing.view.cells.begin() + static_cast<long>(index_of(drawing.view.size, {0, 1})),
              drawing.view.cells.end(), shown_blank);
    note_rows_erased(drawing, 1, height - 1);
  }
  draw_row(drawing, 0);
  drawing.view.known = true;
  for (int row = 1; row < height; ++row)
    draw_row(drawing, row);
}

// `changed` widened to the rows whose join to the next the terminal holds otherwise than the model,
// and to the row after each that has to be joined.
RowSpan with_wrong_joins(const Drawing& drawing, RowSpan changed) {
  const int rows = std::min(drawing.height(), drawing.model.size.row);
  for (int row = 0; row < rows; ++row) {
    const bool owed = drawing.join_owed(row);
    if (!owed && !drawing.wrongly_joined(row)) continue;
    const int last = owed ? row + 1 : row;
    if (changed.first > changed.last) {
      changed = {row, last};
    } else {
      changed = {std::min(changed.first, row), std::max(changed.last, last)};
    }
  }
  return changed;
}

// The rows of `changed` (buffer rows) brought to the model, or every row when the view is unknown.
void draw_changes(Drawing& drawing, RowSpan changed) {
  if (!drawing.view.known) {
    repaint(drawing);
    return;
  }
  changed = with_wrong_joins(drawing, changed);
  for (int row = std::max(changed.first, 0); row <= std::min(changed.last, drawing.height() - 1);
       ++row) {
    draw_row(drawing, row);
  }
}

// Whether the terminal joins rows exactly where the model's rows go on: what every update leaves.
[[maybe_unused]] bool joins_as_model(const Drawing& drawing) {
  const int rows = std::min(drawing.height(), drawing.model.size.row);
  for (int row = 0; row < rows; ++row) {
    if (drawing.join_owed(row) || drawing.wrongly_joined(row)) return false;
  }
  return true;
}

// The drawing's bytes into `out`, the cursor hidden first when they would show it jumping about.
void finish_drawing(Drawing& drawing, bool hide_anyway, std::string& out) {
  if ((drawing.jumped || hide_anyway) && drawing.view.cursor_shown != false) {
    vt::hide_cursor(out);
    drawing.view.cursor_shown = false;
  }
  append(drawing, out, drawing.out);
  assert(!drawing.driver.line_feed_returns || out.find("\r\n") == std::string::npos);
}

// The whole screen scrolls up by `rows`: line feeds on the bottom row, so that the rows leaving the
// top go into the terminal's scroll-back as any scrolling output would. A cursor waiting to wrap
// off the bottom-right cell owes the one row instead: the next character pays it and joins the
// rows.
void scroll_view_up(Drawing& drawing, int rows) {
  TerminalView& view = drawing.view;
  const int width = drawing.width();
  const int height = drawing.height();
  if (rows == 1 && height >= 2 && !view.scroll_owed && view.cursor.known &&
      view.cursor.pending_line_end && view.cursor.at == Coord{width - 1, height - 1}) {
    view.scroll_owed = true;
    view.cursor.at.row = height - 2;
  } else {
    // From column 0, where a line feed takes the cursor whether or not the driver adds a CR to it
    // (and where it does, the CR that took the cursor there goes out with the first).
    if (view.scroll_owed) pay_owed_scroll(drawing);
    move_cursor(drawing, {0, height - 1}, MoveFor::acting);
    for (int row = 0; row < std::min(rows, height); ++row)
      line_feed(drawing, drawing.out);
  }
  const auto row_start = [&](int row) {
    return view.cells.begin() + static_cast<long>(index_of(view.size, {0, row}));
  };
  std::copy(row_start(rows), row_start(height), row_start(0));
  std::fill(row_start(height - rows), row_start(height), shown_blank);
  std::copy(view.wraps.begin() + rows, view.wraps.end(), view.wraps.begin());
  std::fill(view.wraps.end() - rows, view.wraps.end(), RowWrap::no);
}

void mark_changed(MirroredScreen& screen, RowSpan rows) {
  if (rows.first > rows.last) return;
  RowSpan& changed = screen.changed;
  if (changed.first > changed.last) {
    changed = rows;
  } else {
    changed = {std::min(changed.first, rows.first), std::max(changed.last, rows.last)};
  }
}

// Rows that cells from `start` on, `count` of them, row after row, fall in.
RowSpan rows_of(Coord start, int count, int width) {
  if (count <= 0 || width <= 0) return {};
  const long last_cell = static_cast<long>(start.column) + count - 1;
  return {start.row, static_cast<int>(std::min<long>(start.row + last_cell / width, INT_MAX))};
}

// A view of `size` cells, all blank, whose rows' joins are `wraps`.
TerminalView blank_view(Coord size, RowWrap wraps) {
  TerminalView view;
  view.size = size;
  view.cells.assign(static_cast<std::size_t>(std::max(size.column, 0)) *
                        static_cast<std::size_t>(std::max(size.row, 0)),
                    shown_blank);
  view.wraps.assign(static_cast<std::size_t>(std::max(size.row, 0)), wraps);
  return view;
}

}  // namespace

GlyphSet make_glyph_set(bool unicode, bool (*fits_one_cell)(char32_t)) {
  GlyphSet glyphs;
  for (int byte = 0; byte < 256; ++byte) {
    std::string& text = glyphs.text[static_cast<std::size_t>(byte)];
    const char32_t glyph = glyph_of(static_cast<unsigned char>(byte));
    if (glyph < 0x80) {
      text.push_back(static_cast<char>(glyph));  // glyph_of() gives no control character
    } else if (unicode && fits_one_cell(glyph)) {
      append_utf8(text, glyph);
    } else {
      text.push_back('?');
    }
    int first = 0;
    while (glyphs.text[static_cast<std::size_t>(first)] != text)
      ++first;
    glyphs.shown_as[static_cast<std::size_t>(byte)] = static_cast<unsigned char>(first);
  }
  return glyphs;
}

MirroredScreen make_mirrored_screen(Coord size, GlyphSet glyphs) {
  MirroredScreen screen{
      make_screen_buffer(size), blank_view(size, RowWrap::no), std::move(glyphs), {}, {}, {}};
  // What an earlier program left (maybe a scroll region too) is blanked all at once.
  vt::reset_scroll_region(screen.unsent);
  vt::move_cursor_to(screen.unsent, {0, 0});
  vt::erase_to_end_of_screen(screen.unsent);
  screen.view.known = true;
  screen.view.cursor = TerminalCursor{true, {0, 0}, false};
  return screen;
}

void lose_view(MirroredScreen& screen, Coord size) {
  screen.view = blank_view(size, RowWrap::unknown);
  screen.unsent.clear();
}

void renew_model(MirroredScreen& screen) {
  screen.model = make_screen_buffer(screen.view.size);
  mark_changed(screen, {0, screen.model.size.row - 1});
}

void write_cells(MirroredScreen& screen, Coord at, std::string_view bytes, Attribute attribute) {
  write_cells(screen.model, at, bytes, attribute);
  mark_changed(screen, {at.row, at.row});
}

void set_row_wraps(MirroredScreen& screen, int row, bool wraps) {
  set_row_wraps(screen.model, row, wraps);
  mark_changed(screen, {row, row + 1});
}

void fill_cells(MirroredScreen& screen, Coord start, int count, unsigned char byte,
                Attribute attribute) {
  fill_cells(screen.model, start, count, byte, attribute);
  mark_changed(screen, rows_of(start, count, screen.model.size.column));
}

void scroll_cells(MirroredScreen& screen, Rect source, Coord destination, unsigned char fill_byte,
                  Attribute fill_attribute) {
  TerminalView& view = screen.view;
  const bool follows = view.known && screen.model.size == view.size;
  if (follows) {
    // The rows about to leave go out as they are first.
    Drawing drawing = start_drawing(screen);
    draw_changes(drawing, screen.changed);
    screen.changed = {};
    finish_drawing(drawing, false, screen.unsent);
  }
  const std::optional<RowShift> shift =
      scroll_cells(screen.model, source, destination, fill_byte, fill_attribute);
  if (!shift) {
    mark_changed(screen, {0, screen.model.size.row - 1});
    return;
  }
  if (!follows || shift->top != 0 || shift->bottom != view.size.row - 1) {
    mark_changed(screen, {shift->top, shift->bottom});
    return;
  }
  Drawing drawing = start_drawing(screen);
  scroll_view_up(drawing, shift->rows);
  finish_drawing(drawing, false, screen.unsent);
}

void bring_up_to_date(MirroredScreen& screen) {
  Drawing drawing = start_drawing(screen);
  draw_changes(drawing, screen.changed);
  screen.changed = {};

  const ScreenBuffer& model = screen.model;
  TerminalView& view = screen.view;
  const bool on_view = model.cursor.column < view.size.column && model.cursor.row < view.size.row;
  const bool show = model.cursor_visible && on_view;
  if (show) {
    move_cursor(drawing, model.cursor, MoveFor::showing);
  } else if (view.scroll_owed) {
    pay_owed_scroll(drawing);
  }
  assert(joins_as_model(drawing));
  finish_drawing(drawing, !show, screen.unsent);
  if (show && view.cursor_shown != true) {
    vt::show_cursor(screen.unsent);
    view.cursor_shown = true;
  }
}

std::optional<Coord> cursor_for_handing_back(const TerminalView& view) {
  if (!view.known || !view.cursor.known || view.scroll_owed) return std::nullopt;
  const Coord cursor = view.cursor.at;
  // A cursor waiting to wrap stands after the last column.
  const int cursor_column = cursor.column + (view.cursor.pending_line_end ? 1 : 0);
  const int width = view.size.column;
  for (int row = view.size.row - 1; row >= cursor.row; --row) {
    int end = width;
    while (end > 0 && view.cells[index_of(view.size, {end - 1, row})] == shown_blank)
      --end;
    if (end == 0) continue;
    if (row == cursor.row && end <= cursor_column) return std::nullopt;
    if (end < width) return Coord{end, row};
    // Text up to the last column: the next row's start, or that column on the bottom row.
    return row + 1 < view.size.row ? Coord{0, row + 1} : Coord{width - 1, row};
  }
  return std::nullopt;
}

}  // namespace platform
