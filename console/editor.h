// The line editor: one line typed at the cursor, key by key, on the screen output below it. It
// reads no keys and never waits: whoever owns the answer hands it each key, and writes the screen
// again when the screen changes size (the editor's state then comes from the journal).
#pragma once

#include <string>
#include <string_view>

#include "console/console_state.h"
#include "console/screen.h"

// What the line editor works with while one line is typed.
struct EditState {
  std::string text;          // every byte 32 to 255
  int pos = 0;               // insertion point, 0 to text.size()
  TextCell cursor;           // the cell of the insertion point, as far as the editor knows
  int columns = 0;           // C: columns of the text area, read again at every key
  int rows = 0;              // H: rows of the text area, likewise
  bool was_visible = false;  // the cursor's visibility when the line began, given back at its end
  // The question ended in the bottom-right cell, its line end owed: it stays in view until the
  // answer's first key, which carries the line end out and starts the answer on a row of its own.
  bool line_end_owed = false;
};

// What one key did.
struct KeyResult {
  // The key is in the key table, or it was the first and carried out the question's owed line
  // end; any other key changed nothing.
  bool acted = false;
  EditKey key;         // the key, with the row length it used
  bool bell = false;   // the key asks for the bell (Delete with nothing after the insertion point)
};

// Writes a question: a line end still owed by earlier output first, then the prompt, and "? " when
// `suffix` is set.
void ask(Console& console, std::string_view prompt, QuestionSuffix suffix);

// The line editor in its three parts: the start at the cursor, one key cycle (the key acted on by
// the editor's key table), and the end, which leaves the cursor after the text and returns the
// text. A key's row length of 0 stands for the present width of the screen. The editor never
// sounds the bell itself: a key written again after a resize must not sound it twice.
EditState begin_edit(Console& console);
KeyResult edit_key(Console& console, EditState& state, EditKey key);
std::string finish_edit(Console& console, EditState& state);
