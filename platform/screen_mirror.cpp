#include "platform/screen_mirror.h"

#include <algorithm>
#include <climits>

#include "platform/code_page.h"
#include "platform/vt.h"

namespace platform {
namespace {

// What a sequence costs on the line. The terminal driver may turn a line feed into CR LF.
std::size_t cost(const std::string& bytes) {
  return bytes.size() + static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

std::size_t index_of(Coord size, Coord cell) {
  return static_cast<std::size_t>(cell.row) * static_cast<std::size_t>(size.column) +
         static_cast<std::size_t>(cell.column);
}

// At most this many cells at the start of a row are written again to reach a cell there by the
// terminal's wrap; an absolute move costs more.
constexpr int continuation_cells = 3;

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
  const GlyphSet& glyphs;
  // The terminal's right edge is the buffer's: the terminal may wrap text there itself.
  bool autowrap = false;
  // The terminal row the cursor settles on afterwards; writes there do not count as jumping.
  int settle_row = -1;
  std::string out{};
  bool jumped = false;
};

// A copy of the parts of a drawing that trying an alternative changes.
struct DrawingState {
  TerminalCursor cursor;
  bool scroll_owed;
  bool jumped;
  std::size_t out_size;
};

DrawingState save(const Drawing& drawing) {
  return {drawing.view.cursor, drawing.view.scroll_owed, drawing.jumped, drawing.out.size()};
}

void restore(Drawing& drawing, const DrawingState& state) {
  drawing.view.cursor = state.cursor;
  drawing.view.scroll_owed = state.scroll_owed;
  drawing.jumped = state.jumped;
  drawing.out.resize(state.out_size);
}

const unsigned char* view_row(const TerminalView& view, int row) {
  return view.cells.data() + index_of(view.size, {0, row});
}

// A move within the screen from a known cell that is not waiting to wrap, by relative steps only.
std::string relative_move(const Drawing& drawing, Coord from, Coord to) {
  std::string vertical;
  if (to.row > from.row) vt::move_cursor_down(vertical, to.row - from.row);
  if (to.row < from.row) vt::move_cursor_up(vertical, from.row - to.row);

  std::string horizontal;
  if (to.column == from.column) {
  } else if (to.column == 0) {
    vt::carriage_return(horizontal);
  } else if (to.column > from.column) {
    vt::move_cursor_right(horizontal, to.column - from.column);
    // Writing the cells in between again, as they are, is often shorter.
    if (drawing.view.row_known[static_cast<std::size_t>(to.row)] != 0) {
      std::string again;
      const unsigned char* shown = view_row(drawing.view, to.row);
      for (int column = from.column; column < to.column && again.size() < horizontal.size();
           ++column) {
        again += drawing.glyphs.text[shown[column]];
      }
      if (again.size() < horizontal.size()) horizontal = again;
    }
  } else {
    vt::move_cursor_left(horizontal, from.column - to.column);
    std::string back_steps;
    for (int step = to.column; step < from.column && back_steps.size() < horizontal.size(); ++step)
      vt::backspace(back_steps);
    if (back_steps.size() < horizontal.size()) horizontal = back_steps;
    std::string from_left;
    vt::carriage_return(from_left);
    vt::move_cursor_right(from_left, to.column);
    if (from_left.size() < horizontal.size()) horizontal = from_left;
  }
  std::string best = vertical + horizontal;

  // Down to column 0: CR unless there already, then line feeds (never from the bottom row, so they
  // never scroll).
  if (to.column == 0 && to.row > from.row) {
    std::string feeds;
    if (from.column != 0) vt::carriage_return(feeds);
    for (int row = from.row; row < to.row && cost(feeds) < cost(best); ++row)
      vt::line_feed(feeds);
    if (cost(feeds) < cost(best)) best = feeds;
  }
  return best;
}

// Whether the cursor going from `from` to `to` looks like text flowing on: along the row to the
// right, or down to the start of a row.
bool flows_on(Coord from, Coord to) {
  return (to.row == from.row && to.column >= from.column) ||
         (to.row > from.row && to.column <= continuation_cells);
}

// Puts the terminal's cursor on `target` by the cheapest sequence that every terminal honours.
void move_cursor(Drawing& drawing, Coord target, MoveFor purpose) {
  TerminalView& view = drawing.view;
  TerminalCursor& cursor = view.cursor;
  const bool was_known = cursor.known;
  const Coord from = cursor.at;
  if (purpose == MoveFor::writing && target.row != drawing.settle_row &&
      (!was_known || !flows_on(from, target))) {
    drawing.jumped = true;
  }
  if (cursor.known && cursor.at == target && !view.scroll_owed &&
      (!cursor.wrap_pending || purpose == MoveFor::showing)) {
    return;
  }

  // Near the start of the next row: the terminal's own wrap takes the cursor there (from a pending
  // wrap, or after the last cell of the row written again), and it then knows that the row goes
  // on. Cells skipped at the start of the row are written again as they are.
  const int width = view.size.column;
  const int row_below = cursor.at.row + 1;
  const bool wraps_to_row_below =
      cursor.known && drawing.autowrap && target.row == row_below && row_below < view.size.row &&
      target.column <= continuation_cells &&
      view.row_known[static_cast<std::size_t>(row_below)] != 0 &&
      (cursor.wrap_pending || (cursor.at.column == width - 1 && !view.scroll_owed &&
                               view.row_known[static_cast<std::size_t>(cursor.at.row)] != 0));
  if (wraps_to_row_below && purpose == MoveFor::writing) {
    if (!cursor.wrap_pending)
      drawing.out += drawing.glyphs.text[view_row(view, cursor.at.row)[width - 1]];
    for (int column = 0; column < target.column; ++column)
      drawing.out += drawing.glyphs.text[view_row(view, row_below)[column]];
    cursor = TerminalCursor{true, target, false};
    view.scroll_owed = false;  // the terminal has scrolled by now, or the next character does it
    return;
  }
  if (wraps_to_row_below && purpose == MoveFor::showing && cursor.wrap_pending &&
      target.column == 0 && width >= 2) {
    // The cell's own glyph, written again, wraps the cursor there; CR takes it back onto the cell.
    drawing.out += drawing.glyphs.text[view_row(view, row_below)[0]];
    vt::carriage_return(drawing.out);
    cursor = TerminalCursor{true, target, false};
    view.scroll_owed = false;
    return;
  }
  if (view.scroll_owed) {
    // Out of the pending wrap on the bottom row, then the scroll the terminal still owes.
    const int bottom = view.size.row - 1;
    vt::move_cursor_to(drawing.out, {0, bottom});
    vt::line_feed(drawing.out);
    view.scroll_owed = false;
    cursor = TerminalCursor{true, {0, bottom}, false};
    if (target == cursor.at) return;
  }

  std::string best;
  vt::move_cursor_to(best, target);
  if (cursor.known && !cursor.wrap_pending) {
    const std::string relative = relative_move(drawing, cursor.at, target);
    if (cost(relative) < cost(best)) best = relative;
  }
  drawing.out += best;
  cursor = TerminalCursor{true, target, false};
}

// Writes cells `first` to `last` of a terminal row; the cursor ends after them.
void write_run(Drawing& drawing, const unsigned char* target, int row, int first, int last) {
  move_cursor(drawing, {first, row}, MoveFor::writing);
  for (int column = first; column <= last; ++column)
    drawing.out += drawing.glyphs.text[target[column]];
  const int width = drawing.view.size.column;
  drawing.view.cursor =
      TerminalCursor{true, {last == width - 1 ? width - 1 : last + 1, row}, last == width - 1};
}

int blank_tail_start(const unsigned char* cells, int width) {
  int tail = width;
  while (tail > 0 && cells[tail - 1] == shown_blank)
    --tail;
  return tail;
}

// A row whose cells are unknown: its text, then an erase of the rest of the row.
void draw_unknown_row(Drawing& drawing, const unsigned char* target, int row) {
  const int width = drawing.view.size.column;
  const int tail = blank_tail_start(target, width);
  if (tail > 0) write_run(drawing, target, row, 0, tail - 1);
  if (tail < width) {
    move_cursor(drawing, {tail, row}, MoveFor::acting);
    vt::erase_to_end_of_row(drawing.out);
  }
}

// Turns a known row of the terminal from `shown` into `target`. With `erase_tail` the differing
// cells in the row's blank tail are erased by EL instead of written over with blanks; false when
// there is no such cell.
bool draw_known_row(Drawing& drawing, const unsigned char* shown, const unsigned char* target,
                    int row, bool erase_tail) {
  const int width = drawing.view.size.column;
  int erase_from = width;
  if (erase_tail) {
    erase_from = blank_tail_start(target, width);
    while (erase_from < width && shown[erase_from] == target[erase_from])
      ++erase_from;
    if (erase_from == width) return false;
  }

  int run_first = -1;
  int run_last = -1;
  for (int column = 0; column < erase_from; ++column) {
    if (shown[column] == target[column]) continue;
    if (run_first >= 0) {
      // Writing the unchanged cells in between again is cheaper than stepping over them.
      std::size_t gap_cost = 0;
      for (int between = run_last + 1; between < column; ++between)
        gap_cost += drawing.glyphs.text[target[between]].size();
      std::string step;
      vt::move_cursor_right(step, column - run_last - 1);
      if (gap_cost <= step.size()) {
        run_last = column;
        continue;
      }
      write_run(drawing, target, row, run_first, run_last);
    }
    run_first = column;
    run_last = column;
  }
  if (run_first >= 0) write_run(drawing, target, row, run_first, run_last);
  if (erase_from < width) {
    move_cursor(drawing, {erase_from, row}, MoveFor::acting);
    vt::erase_to_end_of_row(drawing.out);
  }
  return true;
}

bool is_blank_row(const unsigned char* cells, int width) {
  return std::all_of(cells, cells + width, [](unsigned char cell) { return cell == shown_blank; });
}

// How the model's window lies on the terminal.
struct Placement {
  Rect window;
  int rows = 0;     // terminal rows showing buffer rows
  int columns = 0;  // terminal columns showing buffer columns
};

Placement placement_of(const TerminalView& view, const ScreenBuffer& model) {
  const Rect window = model.window;
  return {window, std::clamp(window.bottom - window.top + 1, 0, view.size.row),
          std::clamp(window.right - window.left + 1, 0, view.size.column)};
}

// The terminal's cells that show the window, as GlyphSet::shown_as, for rows `first` to `last`.
std::vector<unsigned char> target_cells(const TerminalView& view, const ScreenBuffer& model,
                                        const GlyphSet& glyphs, int first, int last) {
  const Placement placed = placement_of(view, model);
  std::vector<unsigned char> target(index_of(view.size, {0, last + 1}), shown_blank);
  for (int row = first; row <= std::min(last, placed.rows - 1); ++row) {
    for (int column = 0; column < placed.columns; ++column) {
      const Coord cell{placed.window.left + column, placed.window.top + row};
      if (inside(model, cell))
        target[index_of(view.size, {column, row})] = glyphs.shown_as[cell_at(model, cell).byte];
    }
  }
  return target;
}

Drawing start_drawing(TerminalView& view, const ScreenBuffer& model, const GlyphSet& glyphs) {
  const Placement placed = placement_of(view, model);
  Drawing drawing{view, glyphs};
  drawing.autowrap = placed.window.left == 0 && placed.columns == model.size.column &&
                     view.size.column == model.size.column;
  drawing.settle_row = model.cursor.row - placed.window.top;
  return drawing;
}

// The drawing's bytes into `out`, the cursor hidden first when they would show it jumping about.
void finish_drawing(Drawing& drawing, bool hide_anyway, std::string& out) {
  if ((drawing.jumped || hide_anyway) && drawing.view.cursor_shown != false) {
    vt::hide_cursor(out);
    drawing.view.cursor_shown = false;
  }
  out += drawing.out;
}

void draw_rows(Drawing& drawing, const ScreenBuffer& model, RowSpan rows) {
  TerminalView& view = drawing.view;
  const int width = view.size.column;
  if (view.fresh) {
    // What an earlier program left (maybe a scroll region too): blank it all at once.
    vt::reset_scroll_region(drawing.out);
    view.cursor = {};
    move_cursor(drawing, {0, 0}, MoveFor::acting);
    vt::erase_to_end_of_screen(drawing.out);
    std::fill(view.cells.begin(), view.cells.end(), shown_blank);
    std::fill(view.row_known.begin(), view.row_known.end(), 1);
    view.fresh = false;
  }
  const std::vector<unsigned char> target =
      target_cells(view, model, drawing.glyphs, rows.first, rows.last);
  auto shown_row = [&](int row) { return view.cells.data() + index_of(view.size, {0, row}); };
  auto target_row = [&](int row) { return target.data() + index_of(view.size, {0, row}); };
  auto known = [&](int row) { return view.row_known[static_cast<std::size_t>(row)] != 0; };

  // Several rows to blank at the bottom: one ED blanks them all, when nothing shows below them.
  // Never from the top row: terminals keep a whole cleared screen in their scroll-back.
  int rows_to_blank = 0;
  int first_to_blank = -1;
  for (int row = rows.last; row >= rows.first && is_blank_row(target_row(row), width); --row) {
    if (known(row) && is_blank_row(shown_row(row), width)) continue;
    ++rows_to_blank;
    first_to_blank = row;
  }
  bool blank_below = true;
  for (int row = rows.last + 1; row < view.size.row && rows_to_blank >= 2 && blank_below; ++row)
    blank_below = known(row) && is_blank_row(shown_row(row), width);
  if (rows_to_blank >= 2 && blank_below && first_to_blank > 0) {
    move_cursor(drawing, {0, first_to_blank}, MoveFor::acting);
    vt::erase_to_end_of_screen(drawing.out);
    std::fill(view.cells.begin() + static_cast<long>(index_of(view.size, {0, first_to_blank})),
              view.cells.end(), shown_blank);
    std::fill(view.row_known.begin() + first_to_blank, view.row_known.end(), 1);
  }

  for (int row = rows.first; row <= rows.last; ++row) {
    if (!known(row)) {
      draw_unknown_row(drawing, target_row(row), row);
    } else if (!std::equal(shown_row(row), shown_row(row) + width, target_row(row))) {
      const DrawingState before = save(drawing);
      draw_known_row(drawing, shown_row(row), target_row(row), row, false);
      const std::string writing = drawing.out.substr(before.out_size);
      const DrawingState after_writing = save(drawing);
      restore(drawing, before);
      if (!draw_known_row(drawing, shown_row(row), target_row(row), row, true) ||
          cost(drawing.out.substr(before.out_size)) >= cost(writing)) {
        restore(drawing, before);
        drawing.out += writing;
        restore(drawing, after_writing);
      }
    } else {
      continue;
    }
    std::copy(target_row(row), target_row(row) + width, shown_row(row));
    view.row_known[static_cast<std::size_t>(row)] = 1;
  }
}

// The terminal rows to bring to the model for `changed` buffer rows: all of them when the window
// has moved or some row is unknown.
RowSpan terminal_rows(const TerminalView& view, const ScreenBuffer& model, RowSpan changed) {
  const bool all =
      view.fresh || view.window != model.window ||
      std::find(view.row_known.begin(), view.row_known.end(), 0) != view.row_known.end();
  if (all) return {0, view.size.row - 1};
  return {std::max(changed.first - model.window.top, 0),
          std::min(changed.last - model.window.top, view.size.row - 1)};
}

// Rows that cells from `start` on, `count` of them, row after row, fall in.
RowSpan rows_of(Coord start, int count, int width) {
  if (count <= 0 || width <= 0) return {};
  const long last_cell = static_cast<long>(start.column) + count - 1;
  return {start.row, static_cast<int>(std::min<long>(start.row + last_cell / width, INT_MAX))};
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

// The drawing that brings the terminal's cells to the model for `changed` buffer rows.
Drawing drawing_of_changes(TerminalView& view, const ScreenBuffer& model, const GlyphSet& glyphs,
                           RowSpan changed) {
  Drawing drawing = start_drawing(view, model, glyphs);
  const RowSpan rows = terminal_rows(view, model, changed);
  if (rows.first <= rows.last || view.fresh) draw_rows(drawing, model, rows);
  view.window = model.window;
  return drawing;
}

void resize_view(TerminalView& view, Coord size) {
  view.size = size;
  const auto cells = static_cast<std::size_t>(std::max(size.column, 0)) *
                     static_cast<std::size_t>(std::max(size.row, 0));
  view.cells.assign(cells, shown_blank);
  view.row_known.assign(static_cast<std::size_t>(std::max(size.row, 0)), 0);
  view.cursor = {};
  view.scroll_owed = false;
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

void start_view(TerminalView& view, Coord size) {
  resize_view(view, size);
  view.fresh = true;
  view.cursor_shown.reset();
}

void lose_view(TerminalView& view, Coord size) {
  resize_view(view, size);
  view.fresh = false;
}

void draw_cells(TerminalView& view, const ScreenBuffer& model, const GlyphSet& glyphs,
                RowSpan changed, std::string& out) {
  Drawing drawing = drawing_of_changes(view, model, glyphs, changed);
  finish_drawing(drawing, false, out);
}

void bring_view_to(TerminalView& view, const ScreenBuffer& model, const GlyphSet& glyphs,
                   RowSpan changed, std::string& out) {
  Drawing drawing = drawing_of_changes(view, model, glyphs, changed);

  const bool show = model.cursor_visible;
  const Coord cursor{model.cursor.column - model.window.left, model.cursor.row - model.window.top};
  const bool on_view = cursor.column >= 0 && cursor.row >= 0 && cursor.column < view.size.column &&
                       cursor.row < view.size.row;
  if (show && on_view) {
    move_cursor(drawing, cursor, MoveFor::showing);
  } else if (view.scroll_owed) {
    move_cursor(drawing, {0, view.size.row - 1}, MoveFor::acting);
  }
  finish_drawing(drawing, !show, out);
  if (show && on_view && view.cursor_shown != true) {
    vt::show_cursor(out);
    view.cursor_shown = true;
  }
}

void shift_view_up(TerminalView& view, const ScreenBuffer& model, const GlyphSet& glyphs,
                   RowShift shift, std::string& out) {
  const Placement placed = placement_of(view, model);
  // The shifted rows as the terminal shows them.
  const int first = std::max(shift.top - placed.window.top, 0);
  const int last = std::min(shift.bottom - placed.window.top, placed.rows - 1);
  if (first > last) return;
  const RowSpan changed{first + placed.window.top, last + placed.window.top};
  const bool known = !view.fresh && view.window == model.window &&
                     std::all_of(view.row_known.begin() + first, view.row_known.begin() + last + 1,
                                 [](char row) { return row != 0; });
  if (!known || shift.rows > last - first) {
    draw_cells(view, model, glyphs, changed, out);
    return;
  }

  Drawing drawing = start_drawing(view, model, glyphs);
  const int width = view.size.column;
  const bool whole_screen = first == 0 && last == view.size.row - 1;
  TerminalView before = view;
  if (whole_screen) {
    // Line feeds on the bottom row, so that the rows leaving the top go into the terminal's
    // scroll-back as any scrolling output would. A cursor waiting to wrap off the bottom-right
    // cell owes the one row: the next character pays it and joins the rows.
    const bool owe = shift.rows == 1 && drawing.autowrap && !view.scroll_owed &&
                     view.cursor.known && view.cursor.wrap_pending &&
                     view.cursor.at == Coord{width - 1, last};
    if (owe) {
      view.scroll_owed = true;
      view.cursor.at.row = last - 1;
    } else {
      move_cursor(drawing, {0, last}, MoveFor::acting);
      for (int row = 0; row < shift.rows; ++row)
        vt::line_feed(drawing.out);
    }
  } else {
    // A scroll region limits the scroll to these rows (it homes the cursor, both on and off).
    vt::set_scroll_region(drawing.out, first, last);
    view.cursor = {};
    move_cursor(drawing, {0, last}, MoveFor::acting);
    for (int row = 0; row < shift.rows; ++row)
      vt::line_feed(drawing.out);
    vt::reset_scroll_region(drawing.out);
    view.cursor = {};
  }
  const auto row_start = [&](int row) {
    return view.cells.begin() + static_cast<long>(index_of(view.size, {0, row}));
  };
  std::copy(row_start(first + shift.rows), row_start(last + 1), row_start(first));
  std::fill(row_start(last + 1 - shift.rows), row_start(last + 1), shown_blank);
  draw_rows(drawing, model, {first, last});

  if (!whole_screen) {
    // Drawing the rows again may be the shorter way.
    TerminalView redrawn = before;
    Drawing redrawing = start_drawing(redrawn, model, glyphs);
    draw_rows(redrawing, model, {first, last});
    if (cost(redrawing.out) <= cost(drawing.out)) {
      finish_drawing(redrawing, false, out);
      view = std::move(redrawn);
      return;
    }
  }
  finish_drawing(drawing, false, out);
}

MirroredScreen make_mirrored_screen(Coord size, GlyphSet glyphs) {
  MirroredScreen screen{make_screen_buffer(size), {}, std::move(glyphs), {}, {}};
  start_view(screen.view, size);
  return screen;
}

void follow_terminal_size(MirroredScreen& screen, Coord size, bool resized) {
  if (size == screen.view.size && !resized) return;
  fit_window(screen.model, size);
  lose_view(screen.view, size);
  // The bytes dropped may have shown or hidden the cursor.
  if (!screen.unsent.empty()) screen.view.cursor_shown.reset();
  screen.unsent.clear();
}

void mirror_write_cells(MirroredScreen& screen, Coord at, std::string_view bytes,
                        Attribute attribute) {
  write_cells(screen.model, at, bytes, attribute);
  mark_changed(screen, {at.row, at.row});
}

void mirror_fill_cells(MirroredScreen& screen, Coord start, int count, unsigned char byte,
                       Attribute attribute) {
  fill_cells(screen.model, start, count, byte, attribute);
  mark_changed(screen, rows_of(start, count, screen.model.size.column));
}

void mirror_scroll_cells(MirroredScreen& screen, Rect source, Coord destination,
                         unsigned char fill_byte, Attribute fill_attribute) {
  draw_cells(screen.view, screen.model, screen.glyphs, screen.changed, screen.unsent);
  screen.changed = {};
  const std::optional<RowShift> shift =
      scroll_cells(screen.model, source, destination, fill_byte, fill_attribute);
  if (shift) {
    shift_view_up(screen.view, screen.model, screen.glyphs, *shift, screen.unsent);
  } else {
    mark_changed(screen, {0, screen.model.size.row - 1});
  }
}

void bring_up_to_date(MirroredScreen& screen) {
  bring_view_to(screen.view, screen.model, screen.glyphs, screen.changed, screen.unsent);
  screen.changed = {};
}

}  // namespace platform
