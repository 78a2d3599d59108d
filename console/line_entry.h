// Line entry: a prompt, then one line typed and edited by the user in the line editor.
#pragma once

#include <optional>
#include <string>

#include "console/console.h"
#include "console/screen.h"

// What the line editor works with while one line is typed.
struct EditState {
  std::string text;          // every byte 32 to 255
  int pos = 0;               // insertion point, 0 to text.size()
  TextCell cursor;           // the cell of the insertion point, as far as the editor knows
  int columns = 0;           // C: columns of the text area, read again at every key
  int rows = 0;              // H: rows of the text area, likewise
  bool was_visible = false;  // the cursor's visibility when the line began, given back at its end
};

// Writes a question: a line end still owed by earlier output first, then the prompt, and "? " when
// `suffix` is set.
void ask(Console& console, std::string_view prompt, QuestionSuffix suffix);

// The line editor in its three parts, as read_line runs them and as the journal repeats them: the
// start at the cursor, one key cycle (the key acted on by the editor's key table), and the end,
// which leaves the cursor after the text and returns the text. A key's row length of 0 stands for
// the present width of the screen; edit_key returns the key with the row length it used, or none
// for a key outside the key table, which changed nothing.
EditState begin_edit(Console& console);
std::optional<EditKey> edit_key(Console& console, EditState& state, EditKey key);
std::string finish_edit(Console& console, EditState& state);
