// The platform console the program talks to: one screen buffer of cells with a window onto it and a
// cursor, a keyboard that delivers key codes, and the standard streams as plain bytes.
//
// Three devices stand behind this interface, each in a folder of its own: the POSIX terminal
// (posix/terminal.h), which keeps a model of the screen and mirrors it onto the terminal; the
// Windows console (windows/windows_console.h), where the console keeps the buffer; and the
// in-memory console of the tests (tests/support/memory_console.h). What they share is here: the
// interface, and the screen buffer (screen_buffer.h) for the devices that keep one.
//
// The console above keeps the screen it writes in its own record: it asks the device what the
// screen is at the start and after a resize, and tells it everything else. A device may hold back
// what it is told until the program waits for input (a key, or standard input as a stream): every
// device shows the screen once per wait, in as few writes as it can.
//
// A screen may change size at any moment (a terminal is resized). The program learns of it only
// when it waits: the read answers Stop::resized, and the console takes the new size from
// resized_screen() before it reads again.
//
// Every call answers by one convention: an action answers nothing (what the device cannot do, it
// does not do, and a failure of the screen shows at the next wait); a read or a write answers a
// Transfer; the screen's shape is answered as a ScreenInfo, none when there is no screen.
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

// The screen as it is found: at the start, and after a resize.
struct ScreenInfo {
  Coord size;                   // columns and rows of the whole buffer
  Coord cursor;                 // the cell the cursor stands on
  Rect window;                  // the part of the buffer on view
  Attribute attribute = default_attribute;  // the attribute new text takes
  bool cursor_visible = true;
};

// What standard input is, and so how the answers to the questions arrive.
enum class Input {
  keyboard,  // keys, one by one: each answer is typed in the program's line editor
  // Lines that the input shows and edits itself (a terminal that cannot move the cursor): each
  // answer is its next line, and the line end is on the screen already.
  edited_lines,
  stream,  // a file or a pipe: the numbers are read item by item, without questions
};

// What a device is, settled once at start().
struct Start {
  Input input = Input::stream;
  std::optional<ScreenInfo> screen;  // none when standard output is not a screen
  // After a resize the screen is blank and of its new size, and the console writes it again (a
  // terminal); otherwise the screen keeps what it holds (the Windows console keeps its buffer).
  bool blank_after_resize = false;
};

// How a transfer of bytes or key codes stopped.
enum class Stop {
  none,     // it moved what there was to move
  ended,    // the input has ended: nothing more will ever come
  failed,   // the read or write failed (`error` says why): nothing more will ever come or go
  resized,  // nothing was read: the screen has been resized; resized_screen() tells its new shape
  screen_failed,  // nothing was read: the screen could not be shown (`error` says why)
};

// What a call that moves bytes or key codes answers.
struct Transfer {
  std::size_t count = 0;  // bytes or key codes moved
  Stop stop = Stop::none;
  int error = 0;  // with Stop::failed and Stop::screen_failed: an errno value
  friend bool operator==(const Transfer&, const Transfer&) = default;
};

// 0 to 255: a character. Otherwise a key without a character: its extended number * 256 + 255.
using KeyCode = std::int32_t;

class Device {
 public:
  virtual ~Device() = default;

  // First contact, made once, before any other call. When standard input is a keyboard it is
  // switched to key-by-key reading; the system keeps its own signal keys, so Ctrl+C still ends the
  // process.
  virtual Start start() = 0;

  // --- The screen, told what it shows. Without a screen these change nothing; cells outside the
  // buffer are dropped.

  // Stores the bytes as cells of one row from `at` on, in `attribute`.
  virtual void write_cells(Coord at, std::string_view bytes, Attribute attribute) = 0;

  // Sets `count` cells, from `start` on and row after row, to `byte` in `attribute`; stops at the
  // end of the buffer.
  virtual void fill_cells(Coord start, int count, unsigned char byte, Attribute attribute) = 0;

  // Moves the cells of `source` (clipped to the buffer) so that its top-left cell lands on
  // `destination` (what falls outside the buffer is lost). Cells of `source` that the moved block
  // does not cover afterwards are set to `fill_byte` in `fill_attribute`. Whole rows from wholly
  // below the buffer are blank rows in the fill: moved up, they scroll every row from the
  // destination down off the screen (on a terminal, into its scroll-back).
  virtual void scroll_cells(Rect source, Coord destination, unsigned char fill_byte,
                            Attribute fill_attribute) = 0;

  // Puts the cursor on `cell`, shown or hidden. The console tells it only when the screen is about
  // to be shown: before a wait, a bell, and the end.
  virtual void set_cursor(Coord cell, bool visible) = 0;

  // Shows `window` of the buffer. A screen that is all window (a terminal) has nothing to move.
  virtual void set_window(Rect /*window*/) {}

  // Whether the text of `row` goes on at the start of the next row: it wrapped off the row's last
  // cell, so the two rows are one line; a line end written on the row ends that. Filling a row
  // whole, or scrolling it away, ends it too. A screen that keeps rows as rows (the Windows
  // console, whose copy is by rows) has nothing to keep.
  virtual void set_row_wraps(int /*row*/, bool /*wraps*/) {}

  // Sounds the bell without holding up the program, the screen as it is shown first.
  virtual void beep() = 0;

  // The screen as it is after a read answered Stop::resized; none when it can no longer be shown.
  virtual std::optional<ScreenInfo> resized_screen() = 0;

  // --- The keyboard.

  // Moves at most `room` key codes into `into`; input beyond `room` stays where it is for a later
  // call. When none is waiting it shows the screen and sleeps until one comes, the screen is
  // resized (Stop::resized) or cannot be shown (Stop::screen_failed). Once the keyboard has gone
  // (no key can ever come), every call answers that it ended, or the failure of the read that found
  // it gone.
  virtual Transfer read_keys(KeyCode* into, int room) = 0;

  // --- The standard streams as bytes: output when it is not a screen, input when it is not a
  // keyboard.

  // Writes what it can of the bytes: how many were written, or the failure.
  virtual Transfer write_stream(const char* bytes, std::size_t count) = 0;

  // Reads what is there, at most `room` bytes; when nothing is, shows the screen and sleeps until
  // some bytes come, the data ends, the read fails (a read that would block is waited for, one
  // interrupted by a signal is made again), or the screen is resized or cannot be shown.
  virtual Transfer read_stream(char* into, std::size_t room) = 0;

  // --- The end.

  // Shows the screen now, the last one, which no wait follows. 0 when everything written to
  // standard output has gone out; otherwise the error (an errno value) of the first write that
  // failed.
  virtual int finish() = 0;
};

}  // namespace platform
