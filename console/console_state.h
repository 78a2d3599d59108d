// The console's one state record, for the whole run, and the types it is made of. Every part of
// the console works on it: screen output, line entry, number entry and keyboard reading. The
// calculator reaches it only through the four operations of console.h.
//
// The files of the console, bottom up; each calls only the ones above it in this list:
//   console_state.h  this record
//   failure.*        the first failure of a standard stream (Console::failure)
//   screen.*         screen output: text into the text area, wrapping and scrolling, the cursor;
//                    keeps the screen as written (Console::screen), the text area, the pending line
//                    end and where a wrap left the write position (Console::wrapped_to)
//   editor.*         the line editor: one key at a time on the screen (EditState)
//   journal.*        what the screen was given, and the screen written again at another size
//                    (Console::journal); resize_taken(), the one place a new size is taken
//   keyboard.*       the key queue (Console::keys)
//   stream_source.*  standard input as bytes (Console::stream)
//   console.cpp, line_entry.cpp, number_entry.cpp: the four operations of console.h
// Text cells are 1-based (TextCell: column and row of the text area); the platform's are 0-based
// (Coord).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

// Key codes typed ahead of the line editor, oldest first. A ring of 512 slots holds 511 codes.
struct KeyQueue {
  static constexpr int slots = 512;
  std::array<platform::KeyCode, slots> codes{};
  int oldest = 0;     // slot of the oldest code
  int next_free = 0;  // slot the next code goes to; equal to `oldest` when empty
};

// Standard input read as a stream of bytes, through a buffer of our own. Bytes are taken one at a
// time; the last byte taken can be given back and is then taken again first.
struct StreamSource {
  std::array<char, 4096> buffer{};
  std::size_t next = 0;  // index of the next byte to take
  std::size_t end = 0;   // bytes in the buffer
  bool ended = false;    // the end of the data has been seen
};

// Whether a line end ("\r\n") follows: after a written text, or after a typed answer.
enum class LineEnd { no, yes };
// Whether the question suffix "? " follows a question's prompt.
enum class QuestionSuffix { no, yes };

// A key the line editor acted on, as the journal keeps it. Up and Down move by a row of the screen:
// they keep the row's length when they were typed, so that a screen of another width moves the
// answer's insertion point as far as it moved then.
struct EditKey {
  platform::KeyCode code = 0;
  int row_length = 0;
};

// One thing the calculator gave the screen, kept so that the screen can be written again at
// another size.
struct JournalEntry {
  enum class Kind { clear, text, question };
  Kind kind = Kind::text;
  std::string text{};  // the text written, or the question's prompt
  QuestionSuffix suffix = QuestionSuffix::no;
  LineEnd line_end = LineEnd::no;  // after the text, or after the answer
  bool typed = false;              // question: answered in the line editor, with `keys`
  std::vector<EditKey> keys{};
  bool answered = false;  // question: the answer is in and its line end written
  int line_feeds = 0;     // line feeds written so far: each takes the cursor down a row
};

// What the screen has been given since it was last cleared, oldest first; entries far enough back
// that no screen could show what they wrote are dropped.
struct Journal {
  std::vector<JournalEntry> entries;
  long line_feeds = 0;  // written by all the entries
};

// A standard stream that failed: which one, and why.
enum class FailedStream { none, input, output };
struct StreamFailure {
  FailedStream stream = FailedStream::none;
  int error = 0;  // an errno value
};

// The screen as the console has written it: the device is told every change, and shows it at the
// next wait. Asked of the device only at the start and after a resize.
struct ScreenState {
  platform::Coord size;    // columns and rows of the screen buffer
  platform::Rect window;   // the part of the buffer on view
  platform::Coord cursor;  // where the cursor stands
  bool cursor_visible = true;
  platform::Attribute attribute = platform::default_attribute;  // what text is written in
};

// The cursor as the device was last told it (see send_cursor()).
struct SentCursor {
  platform::Coord cell;
  bool visible = true;
  friend bool operator==(const SentCursor&, const SentCursor&) = default;
};

struct Console {
  platform::Device* device = nullptr;  // the platform console; set before the first operation
  bool started = false;                // first use done
  platform::Input input = platform::Input::stream;  // what standard input is, from the start

  // Screen output.
  bool stream_mode = false;  // standard output is not a screen: bytes go out as they are
  ScreenState screen;        // the screen as written; nothing in stream mode
  std::optional<SentCursor> sent_cursor;  // none until the device is first told
  int area_top = 0;               // buffer row of the text area's top, taken with its height
  int area_height = 0;            // rows of the text area, fixed at first need; 0 until then
  bool pending_line_end = false;  // text wrapped off the bottom-right cell; the line end is owed
  // Where the last write left the write position by wrapping off the end of a row: text written
  // there next goes on with that row's line.
  std::optional<platform::Coord> wrapped_to;

  // Everything written to the screen, to be written again when it takes another size; kept only
  // for a screen that is blank after a resize.
  bool keeps_journal = false;
  Journal journal;

  // Keyboard reading.
  KeyQueue keys;

  // Number entry and the yes/no question when standard input is not a keyboard.
  StreamSource stream;

  // The first failure of standard input or output. The console does nothing more after it: the
  // reading operations answer no value, and nothing more is written.
  StreamFailure failure;
};
