#include "console/screen.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <string>

#include "console/failure.h"

namespace {

using platform::Attribute;
using platform::Coord;

// What cursor operations report as the screen's size in stream mode, where there is no screen.
constexpr int fallback_columns = 80;
constexpr int fallback_rows = 25;

// Text is stored in runs of at most this many bytes, each run in pieces cut at the right edge.
constexpr std::size_t run_capacity = 1024;
constexpr int tab_stop = 8;  // tab stops at buffer columns 0, 8, 16, ...
constexpr char blank = ' ';

// The control characters that act; every other byte is stored as a glyph.
constexpr char bell = '\a';
constexpr char backspace = '\b';
constexpr char tab = '\t';
constexpr char line_feed = '\n';
constexpr char carriage_return = '\r';

platform::Device& device(Console& console) {
  return *console.device;
}

// The screen as the device found it, kept in the record: a buffer of at least one cell, the cursor
// and the window inside it. No screen is stream mode: from then on bytes go out as they are.
void take_screen(Console& console, const std::optional<platform::ScreenInfo>& info) {
  if (!info) {
    console.stream_mode = true;
    console.screen = {};
    console.sent_cursor.reset();
    return;
  }
  const Coord size{std::max(info->size.column, 1), std::max(info->size.row, 1)};
  const auto inside_rows = [&](int row) { return std::clamp(row, 0, size.row - 1); };
  const int top = inside_rows(info->window.top);
  console.screen = {
      .size = size,
      .window = {std::clamp(info->window.left, 0, size.column - 1), top,
                 std::clamp(info->window.right, 0, size.column - 1),
                 std::clamp(info->window.bottom, top, size.row - 1)},
      .cursor = {std::clamp(info->cursor.column, 0, size.column - 1), inside_rows(info->cursor.row)},
      .cursor_visible = info->cursor_visible,
      .attribute = info->attribute};
  // What the device shows now.
  console.sent_cursor = SentCursor{info->cursor, info->cursor_visible};
}

// Once a write has failed, nothing more goes out: what follows would leave a gap in the output.
void write_stream(Console& console, std::string_view bytes) {
  if (console.failure.stream == FailedStream::output) return;
  while (!bytes.empty()) {
    const platform::Transfer written = device(console).write_stream(bytes.data(), bytes.size());
    if (written.stop == platform::Stop::failed)
      note_failure(console, FailedStream::output, written.error);
    if (written.count == 0) return;  // a failed write drops the rest
    bytes.remove_prefix(written.count);
  }
}

// Fixes the text area, the first time it is needed, where the window is and as tall, and gives its
// height. It moves only when scrolling takes it down the buffer; a window that moves to follow the
// cursor leaves it where it is. (A blank screen of another size starts anew.)
int fix_text_area(Console& console) {
  if (console.area_height == 0) {
    const platform::Rect& window = console.screen.window;
    console.area_top = window.top;
    console.area_height = in_stream_mode(console) ? fallback_rows : window.bottom - window.top + 1;
  }
  return console.area_height;
}

// Buffer rows of the text area, both inclusive.
struct AreaRows {
  int top = 0;
  int bottom = 0;
  int height() const { return bottom - top + 1; }
};

// The text area's rows, kept inside a buffer of `buffer_rows` (a failed query assumes a smaller
// one than the real buffer).
AreaRows area_rows(Console& console, int buffer_rows) {
  const int height = fix_text_area(console);
  const int last_row = std::max(buffer_rows - 1, 0);
  const int top = std::clamp(console.area_top, 0, last_row);
  const int bottom = std::clamp(console.area_top + height - 1, top, last_row);
  return {top, bottom};
}

bool inside(const ScreenState& screen, Coord cell) {
  return cell.column >= 0 && cell.row >= 0 && cell.column < screen.size.column &&
         cell.row < screen.size.row;
}

// What every screen operation keeps of the console's record: a text area and a cursor inside the
// buffer, a window inside it, and at most one kind of line still owed.
[[maybe_unused]] bool screen_state_holds(const Console& console) {
  if (console.area_top < 0 || console.area_height < 0) return false;
  if (console.pending_line_end && console.wrapped_to) return false;
  if (console.stream_mode) return true;
  const ScreenState& screen = console.screen;
  return inside(screen, screen.cursor) && inside(screen, {screen.window.left, screen.window.top}) &&
         inside(screen, {screen.window.right, screen.window.bottom}) &&
         screen.window.left <= screen.window.right && screen.window.top <= screen.window.bottom;
}

// One console-mode write: the values taken at its start, and how far it has got.
struct ScreenWrite {
  Console& console;
  platform::Device& device;
  Coord buffer;         // columns and rows of the screen buffer
  Attribute attribute;  // what stored and blanked cells take
  AreaRows area;
  // The area is as tall as the window: scrolling uses the rows below the area first, then shifts
  // the whole buffer, and the window follows the area. Otherwise only the area's rows shift.
  bool area_is_window = false;
  // The window's own columns, kept when it follows the area down the buffer.
  int window_left = 0;
  int window_right = 0;
  Coord p;  // the write position; its row may lie below the area until a scroll
  // P came to its cell by wrapping off the end of the row above: text stored there goes on with
  // that row's line.
  bool wrapped = false;
  bool area_moved = false;
  bool ended_with_text = false;  // the last byte other than BEL was stored text or a TAB
  std::string run{};             // collected text not yet stored

  int width() const { return buffer.column; }
};

ScreenWrite begin_write(Console& console) {
  const ScreenState& screen = console.screen;
  const AreaRows area = area_rows(console, screen.size.row);
  const int window_height = screen.window.bottom - screen.window.top + 1;
  return ScreenWrite{.console = console,
                     .device = device(console),
                     .buffer = screen.size,
                     .attribute = screen.attribute,
                     .area = area,
                     .area_is_window = area.height() == window_height,
                     .window_left = screen.window.left,
                     .window_right = screen.window.right,
                     .p = screen.cursor,
                     .wrapped = console.wrapped_to == screen.cursor};
}

void blank_rows(ScreenWrite& write, int first, int last) {
  write.device.fill_cells({0, first}, (last - first + 1) * write.width(), blank, write.attribute);
}

// Shifts rows first..last up by n (0 < n < their count); the bottom n of them end blank.
void shift_rows_up(ScreenWrite& write, int first, int last, int n) {
  write.device.scroll_cells({0, first + n, write.width() - 1, last}, {0, first}, blank,
                            write.attribute);
  // The scroll blanks only the source rows the moved block leaves uncovered; when n is more than
  // half the rows, the rows between the moved block and the source are blanked here.
  const int count = last - first + 1;
  if (2 * n > count) blank_rows(write, last - n + 1, first + n - 1);
}

// Moves the area down over rows the buffer has below it, at most n rows; returns how far.
int move_area_down(ScreenWrite& write, int n) {
  const int moved = std::min(n, write.buffer.row - 1 - write.area.bottom);
  if (moved <= 0) return 0;
  write.area.top += moved;
  write.area.bottom += moved;
  write.area_moved = true;
  return moved;
}

// Every row of the buffer scrolled off its top by n rows (n at least its height), blank rows
// coming in from below: on a terminal the rows go into its scroll-back, as they go one by one.
void scroll_all_off(ScreenWrite& write, int n) {
  write.device.scroll_cells({0, n, write.width() - 1, n + write.buffer.row - 1}, {0, 0}, blank,
                            write.attribute);
}

// Brings the write position back to the area's bottom row; freed rows are blank.
void scroll(ScreenWrite& write) {
  int n = write.p.row - write.area.bottom;
  if (write.area_is_window) {
    n -= move_area_down(write, n);
    if (n >= write.buffer.row && write.area.top == 0) {
      scroll_all_off(write, n);  // the area is the whole buffer, as a terminal's screen is
    } else if (n >= write.buffer.row) {
      blank_rows(write, write.area.top, write.area.bottom);
    } else if (n > 0) {
      shift_rows_up(write, 0, write.buffer.row - 1, n);
    }
  } else if (n >= write.area.height()) {
    blank_rows(write, write.area.top, write.area.bottom);
  } else {
    shift_rows_up(write, write.area.top, write.area.bottom, n);
  }
  write.p.row = write.area.bottom;
}

void scroll_if_below_area(ScreenWrite& write) {
  if (write.p.row > write.area.bottom) scroll(write);
}

// Storing a character in the last column wraps the write position to the next row; nothing
// scrolls until something is stored there.
void advance(ScreenWrite& write, int cells) {
  write.p.column += cells;
  write.wrapped = write.p.column >= write.width();
  if (write.wrapped) write.p = {0, write.p.row + 1};
}

// Stores the collected run, one piece per row it reaches.
void store_run(ScreenWrite& write) {
  std::string_view rest = write.run;
  while (!rest.empty()) {
    scroll_if_below_area(write);
    const auto room = static_cast<std::size_t>(write.width() - write.p.column);
    const std::string_view piece = rest.substr(0, room);
    write.device.write_cells(write.p, piece, write.attribute);
    if (write.wrapped && write.p.column == 0) write.device.set_row_wraps(write.p.row - 1, true);
    advance(write, static_cast<int>(piece.size()));
    rest.remove_prefix(piece.size());
  }
  write.run.clear();
}

// The column the write position reaches once the collected run is stored.
int column_after_run(const ScreenWrite& write) {
  const auto cells = static_cast<std::size_t>(write.p.column) + write.run.size();
  return static_cast<int>(cells % static_cast<std::size_t>(write.width()));
}

void collect(ScreenWrite& write, char byte, std::size_t count) {
  if (write.run.size() + count > run_capacity) store_run(write);
  write.run.append(count, byte);
}

void process_byte(ScreenWrite& write, char byte) {
  switch (byte) {
    case bell:
      beep(write.console);  // at once; text collected before it is stored later
      return;
    case tab:
      collect(write, blank,
              static_cast<std::size_t>(tab_stop - column_after_run(write) % tab_stop));
      write.ended_with_text = true;
      return;
    case backspace:
      store_run(write);
      if (write.p.column > 0) --write.p.column;
      break;
    case line_feed:
      store_run(write);
      // A line end ends the line: the row no longer goes on at the next, though longer text may
      // have wrapped off it before (an answer shortened by a row).
      if (write.p.row <= write.area.bottom) write.device.set_row_wraps(write.p.row, false);
      write.p = {0, write.p.row + 1};
      break;
    case carriage_return:
      store_run(write);
      write.p.column = 0;
      break;
    default:
      collect(write, byte, 1);
      write.ended_with_text = true;
      return;
  }
  write.ended_with_text = false;
  write.wrapped = false;
}

void carry_out_pending_line_end(ScreenWrite& write) {
  if (!write.console.pending_line_end) return;
  write.console.pending_line_end = false;
  write.p = {0, write.p.row + 1};
  write.wrapped = true;
  scroll_if_below_area(write);
}

// Settles the write position and returns the cell to show the cursor on. Text that wrapped off the
// bottom-right cell does not scroll yet: the line end is owed to the next write, and the cursor
// stays on that last cell.
Coord end_of_write(ScreenWrite& write) {
  write.console.wrapped_to.reset();
  if (write.ended_with_text && write.p == Coord{0, write.area.bottom + 1}) {
    write.console.pending_line_end = true;
    return {write.width() - 1, write.area.bottom};
  }
  scroll_if_below_area(write);
  if (write.wrapped) write.console.wrapped_to = write.p;
  return write.p;
}

// The window follows an area that moved down the buffer, keeping its own columns.
void show_area(ScreenWrite& write) {
  const platform::Rect window{write.window_left, write.area.top, write.window_right,
                              write.area.bottom};
  write.device.set_window(window);
  write.console.screen.window = window;
}

}  // namespace

void start_console(Console& console) {
  if (console.started) return;
  console.started = true;
  const platform::Start start = device(console).start();
  console.input = start.input;
  console.keeps_journal = start.screen.has_value() && start.blank_after_resize;
  take_screen(console, start.screen);
}

void send_cursor(Console& console) {
  if (!console.started || in_stream_mode(console)) return;
  const SentCursor cursor{console.screen.cursor, console.screen.cursor_visible};
  if (console.sent_cursor == cursor) return;
  device(console).set_cursor(cursor.cell, cursor.visible);
  console.sent_cursor = cursor;
}

bool in_stream_mode(const Console& console) {
  return console.stream_mode;
}

void blank_text_area(Console& console) {
  fix_text_area(console);
  console.pending_line_end = false;
  console.wrapped_to.reset();
  if (in_stream_mode(console)) return;
  ScreenState& screen = console.screen;
  const AreaRows area = area_rows(console, screen.size.row);
  for (int row = area.bottom; row >= area.top; --row)
    device(console).fill_cells({0, row}, screen.size.column, blank, screen.attribute);
  screen.cursor = {0, area.top};
}

void take_resized_screen(Console& console, const std::optional<platform::ScreenInfo>& screen,
                         bool blank) {
  take_screen(console, screen);
  if (!blank && !in_stream_mode(console)) return;
  console.area_top = 0;
  console.area_height = 0;
  console.pending_line_end = false;
  console.wrapped_to.reset();
}

void write_raw(Console& console, std::string_view bytes, Force force) {
  start_console(console);
  if (in_stream_mode(console)) {
    write_stream(console, bytes);
    return;
  }
  if (bytes.empty() && force == Force::no) return;  // a pending line end stays pending
  ScreenWrite write = begin_write(console);
  carry_out_pending_line_end(write);
  for (const char byte : bytes)
    process_byte(write, byte);
  store_run(write);
  console.screen.cursor = end_of_write(write);
  if (write.area_moved) {
    console.area_top = write.area.top;
    show_area(write);
  }
  assert(screen_state_holds(console));
}

void put_text(Console& console, std::string_view text, LineEnd line_end) {
  if (!text.empty()) write_raw(console, text);
  if (line_end == LineEnd::yes) write_raw(console, "\r\n");
}

TextCell cursor_position(Console& console) {
  start_console(console);
  if (in_stream_mode(console)) return {};
  const ScreenState& screen = console.screen;
  const AreaRows area = area_rows(console, screen.size.row);
  if (console.pending_line_end) return {screen.size.column, area.height()};
  return {screen.cursor.column + 1, screen.cursor.row + 1 - area.top};
}

CursorMove set_cursor(Console& console, int row, int column, Visibility visibility) {
  start_console(console);
  const bool row_outside = row != keep_row && (row < 1 || row > fix_text_area(console));
  const bool column_outside =
      column != keep_column && (column < 1 || column > screen_size(console).columns);
  if (row_outside || column_outside) {
    row = keep_row;
    column = keep_column;
  }
  if (row == keep_row || column == keep_column) {
    const TextCell current = cursor_position(console);
    if (row == keep_row) row = current.row;
    if (column == keep_column) column = current.column;
  }
  console.pending_line_end = false;
  CursorMove move{false, row, column};
  if (in_stream_mode(console)) return move;
  ScreenState& screen = console.screen;
  move.was_visible = screen.cursor_visible;
  if (visibility != Visibility::keep) screen.cursor_visible = visibility == Visibility::show;
  // A cell the buffer lacks (the text area reaching past a buffer made smaller) keeps the cursor
  // where it is, as a screen refuses it.
  const Coord cell{column - 1, console.area_top + row - 1};
  if (inside(screen, cell)) screen.cursor = cell;
  assert(screen_state_holds(console));
  return move;
}

// The rows are the text area's: the rows the line editor lays text out in and scrolls at the foot
// of, whatever the window's height is now.
ScreenSize screen_size(Console& console) {
  start_console(console);
  if (in_stream_mode(console)) return {fallback_columns, fallback_rows};
  return {console.screen.size.column, fix_text_area(console)};
}

void continue_past_bottom_right(Console& console) {
  console.pending_line_end = true;
  write_raw(console, {}, Force::yes);
}

void beep(Console& console) {
  start_console(console);
  send_cursor(console);
  device(console).beep();
}
