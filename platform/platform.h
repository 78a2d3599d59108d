// The platform console the program talks to: one screen buffer of cells with a window onto it and a
// cursor, a keyboard that delivers key codes, and the standard streams as plain bytes.
//
// Two implementations stand behind this interface: MemoryConsole, a screen buffer in memory that
// tests can make any size and inspect, and Terminal, which keeps such a buffer as its model and
// mirrors it onto a POSIX terminal. The console layer above is written against this interface only.
//
// A screen may change size at any moment (a terminal is resized). The buffer keeps its size until
// the console asks for a new one with renew_buffer(), so that no operation ever sees two sizes.
//
// The layers, bottom up, and the record each keeps:
//   screen_buffer.*   ScreenBuffer: rows of cells, the cursor, the window. Each ScreenRow keeps the
//                     wrap (`wraps`: its text goes on at the start of the next row).
//   screen_mirror.*   MirroredScreen: a ScreenBuffer (the model) and a TerminalView, what the
//                     terminal shows: its cells, each row's wrap as the terminal holds it, its
//                     cursor with the terminal's pending line end (a character went into a row's
//                     last column and the next one goes to the next row).
//   buffer_device.h   the screen operations below, for the devices that keep a buffer.
//   terminal.*        Terminal: a MirroredScreen, the keyboard's settings and key decoder; what its
//                     signal handlers share with it is in terminal_signals.*.
//   memory_console.*  MemoryConsole: a ScreenBuffer and scripted streams, for the tests.
// The same names hold in every layer: the size (Coord size, columns and rows), the cursor (a Coord,
// 0-based), the wrap (`wraps`), the pending line end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// A cell of the screen buffer, 0-based.
struct Coord {
  int column = 0;
  int row = 0;
  friend bool operator==(const Coord&, const Coord&) = default;
};

// A rectangle of cells, all four edges inclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// No screen is taken to be larger than this; a larger terminal shows the program in this much of
// it.
inline constexpr Coord largest_screen{2048, 1024};

// Colours of a cell. The program never changes them; it writes in whatever attribute is current.
using Attribute = std::uint16_t;
inline constexpr Attribute default_attribute = 7;  // light grey on black

struct ScreenInfo {
  Coord size;           // columns and rows of the whole buffer
  Coord cursor;         // the cell the cursor stands on
  Rect window;          // the part of the buffer on view
  Attribute attribute;  // the attribute new text takes
};

// What standard input is, and so how the answers to the questions arrive.
enum class Input {
  keyboard,     // a terminal read key by key: each answer is typed in the line editor
  typed_lines,  // a terminal that edits and echoes each line itself (one that cannot move the
                // cursor): each answer is its next line, and the line end is on the screen already
  stream,       // a file or a pipe: the numbers are read item by item, without questions
};

// How a transfer of bytes or key codes stopped.
enum class Stop {
  none,          // it moved what there was to move (perhaps nothing yet)
  ended,         // the input has ended: nothing more will ever come
  failed,        // the call failed (`error` says why): nothing more will ever come or go
  screen_first,  // nothing was read: the screen needs seeing to first (it was resized while the
                 // input kept the program waiting, or it cannot be written)
};

// What a call that moves bytes or key codes answers.
struct Transfer {
  std::size_t count = 0;  // bytes or key codes moved
  Stop stop = Stop::none;
  int error = 0;  // with Stop::failed: an errno value
  friend bool operator==(const Transfer&, const Transfer&) = default;
};

// 0 to 255: a character. Otherwise a key without a character: its extended number * 256 + 255.
using KeyCode = std::int32_t;

// One convention for every call: a query answers its value (none when there is no screen); an
// action that can fail answers 0 or an errno value saying why it did nothing; a transfer answers a
// Transfer. Nothing is answered on the side (errno is never read after a call).
class Device {
 public:
  virtual ~Device() = default;

  // First contact, made once, before any other call. When standard input is a keyboard it is
  // switched to key-by-key reading; the system keeps its own signal keys, so Ctrl+C still ends the
  // process.
  virtual void start() = 0;

  // --- The screen buffer. When standard output is not a screen, screen_info() has no value and the
  // other screen operations change nothing.

  virtual std::optional<ScreenInfo> screen_info() = 0;

  // Stores the bytes as cells of one row from `at` on, in `attribute`. Cells that would fall
  // outside the buffer are dropped. An error when the write failed as a whole.
  virtual int write_cells(Coord at, std::string_view bytes, Attribute attribute) = 0;

  // Whether the text of `row` goes on at the start of the next row: it wrapped off the row's last
  // cell, so the two rows are one line; a line end written on the row ends that. Filling a row
  // whole, or scrolling it away, ends it too.
  virtual void set_row_wraps(int row, bool wraps) = 0;

  // Sets `count` cells, from `start` on and row after row, to `byte` in `attribute`; stops at the
  // end of the buffer.
  virtual void fill_cells(Coord start, int count, unsigned char byte, Attribute attribute) = 0;

  // Moves the cells of `source` (clipped to the buffer) so that its top-left cell lands on
  // `destination` (what falls outside the buffer is lost). Cells of `source` that the moved block
  // does not cover afterwards are set to `fill_byte` in `fill_attribute`.
  virtual void scroll_cells(Rect source, Coord destination, unsigned char fill_byte,
                            Attribute fill_attribute) = 0;

  // Moves the cursor; EINVAL, and the cursor stays, when the cell is outside the buffer.
  virtual int set_cursor_position(Coord cell) = 0;

  virtual std::optional<bool> cursor_visible() = 0;
  virtual void set_cursor_visible(bool visible) = 0;

  // Shows `window` of the buffer; EINVAL, and nothing moves, when it does not lie inside the
  // buffer or the screen cannot move its window.
  virtual int set_window(Rect window) = 0;

  // Sounds the bell without holding up the program.
  virtual void beep() = 0;

  // Whether the screen has taken another size than its buffer's. Cheap enough to ask at every step.
  virtual bool screen_resized() = 0;

  // Replaces the buffer by a blank one of the screen's present size, all window, with the cursor
  // visible in its top-left cell.
  virtual void renew_buffer() = 0;

  // --- Standard output as a byte stream (used when it is not a screen).

  // Writes what it can of the bytes: how many were written, or the failure.
  virtual Transfer write_stream(const char* bytes, std::size_t count) = 0;

  // Sends the screen to standard output now, as it would go out at the next wait; for the end of
  // the program, whose last screen nothing waits after.
  virtual void present() = 0;

  // 0 while everything written to standard output has gone out; otherwise the error (an errno
  // value) of the first write that failed, after which the screen is not written again. A screen's
  // bytes go out while the program waits (wait_for_keys(), read_stream()), so that is when a
  // failure of the screen shows here.
  virtual int output_error() = 0;

  // --- The keyboard.

  // What standard input is, settled at start().
  virtual Input input() = 0;

  // Moves at most `room` waiting key codes into `into` without blocking; input beyond `room` stays
  // where it is for a later call. Once the keyboard has gone (no key can ever come), every call
  // answers that it ended, or the failure of the read that found it gone.
  virtual Transfer read_keys(KeyCode* into, int room) = 0;

  // Sleeps until a key may be waiting, the screen has been resized, or `timeout_ms` milliseconds
  // have passed (-1: no limit). May return early, and does not wait at all once the screen cannot
  // be written; callers look again.
  virtual void wait_for_keys(int timeout_ms) = 0;

  // --- Standard input as a byte stream (used when it is not a keyboard).

  // Blocks until some bytes are there, and reads them into `into`; or the end of the data, the
  // failure (a read that would block is waited for, one interrupted by a signal is made again),
  // or Stop::screen_first (ask again once the screen is seen to).
  virtual Transfer read_stream(char* into, std::size_t room) = 0;
};

}  // namespace platform
