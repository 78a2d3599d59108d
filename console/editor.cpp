#include "console/editor.h"

#include <algorithm>
#include <cassert>

#include "platform/key_codes.h"

namespace {

// The cell n text positions after `from` (before it when n is negative), rows of `columns` cells.
TextCell cell_after(TextCell from, int n, int columns) {
  const int index = (from.column - 1) + n;
  int rows_down = index / columns;
  if (index % columns < 0) --rows_down;  // round towards minus infinity
  return {index - rows_down * columns + 1, from.row + rows_down};
}

// Moves the cursor n text positions along the line from state.cursor, row after row; the cell just
// past the bottom-right cell scrolls the text area up by one row.
void move_cursor_by(Console& console, EditState& state, int n);

// What the editor keeps between keys: the insertion point inside the text, text of printable bytes
// only, and, on a screen, the cursor on a cell of the text area as the screen reports it.
[[maybe_unused]] bool edit_state_holds(const EditState& state, bool on_screen) {
  const bool printable = std::all_of(state.text.begin(), state.text.end(), [](char byte) {
    return static_cast<unsigned char>(byte) >= 32;
  });
  if (!printable || state.pos < 0 || state.pos > static_cast<int>(state.text.size())) return false;
  return !on_screen || (state.columns >= 1 && state.rows >= 1 && state.cursor.column >= 1 &&
                        state.cursor.column <= state.columns && state.cursor.row >= 1 &&
                        state.cursor.row <= state.rows);
}

void hide(Console& console) {
  set_cursor(console, keep_row, keep_column, Visibility::hide);
}

// Removes `count` characters at the insertion point, redraws the tail moved left over blanks, and
// puts the cursor back on the insertion point's cell.
void delete_characters(Console& console, EditState& state, int count) {
  hide(console);
  state.text.erase(static_cast<std::size_t>(state.pos), static_cast<std::size_t>(count));
  write_raw(console, std::string_view(state.text).substr(static_cast<std::size_t>(state.pos)));
  write_raw(console, std::string(static_cast<std::size_t>(count), ' '));
  set_cursor(console, state.cursor.row, state.cursor.column, Visibility::keep);
}

// Inserts `characters` at the insertion point, redraws from there to the end of the text and puts
// the cursor after the new characters, also when the redraw has scrolled the text area.
void insert_characters(Console& console, EditState& state, std::string_view characters) {
  hide(console);
  const TextCell start = state.cursor;
  const int old_length = static_cast<int>(state.text.size());
  const int inserted = static_cast<int>(characters.size());
  state.text.insert(static_cast<std::size_t>(state.pos), characters);
  write_raw(console, std::string_view(state.text).substr(static_cast<std::size_t>(state.pos)));
  const TextCell after_write = cursor_position(console);

  const int tail = old_length - state.pos;
  const TextCell end_of_text = cell_after(start, inserted + tail, state.columns);
  const bool scrolled = end_of_text.row > state.rows + 1 ||
                        (end_of_text.row == state.rows + 1 && end_of_text.column > 1);
  if (tail > 0 && scrolled) {
    // The text area moved up under the text: step back over the old tail from where the write
    // ended.
    state.cursor = after_write;
    move_cursor_by(console, state, -tail);
  } else {
    state.cursor = start;
    move_cursor_by(console, state, inserted);
  }
  state.pos += inserted;
}

// What a key did: nothing (a key outside the key table), its edit, or nothing but ask for the bell.
enum class KeyEffect { ignored, edited, bell };

// Acts on one key by the editor's key table.
KeyEffect act_on_key(Console& console, EditState& state, EditKey edit_key) {
  const int length = static_cast<int>(state.text.size());
  const int row_length = edit_key.row_length;
  switch (edit_key.code) {
    case platform::key_tab:
      insert_characters(console, state,
                        std::string(static_cast<std::size_t>(8 - state.pos % 8), ' '));
      return KeyEffect::edited;
    case platform::key_backspace:
      if (state.pos > 0) {
        move_cursor_by(console, state, -1);
        --state.pos;
        delete_characters(console, state, 1);
      }
      return KeyEffect::edited;
    case platform::key_delete:
      if (state.pos == length) return KeyEffect::bell;  // nothing to delete
      delete_characters(console, state, 1);
      return KeyEffect::edited;
    case platform::key_escape:
      move_cursor_by(console, state, -state.pos);
      state.pos = 0;
      if (length > 0) delete_characters(console, state, length);
      return KeyEffect::edited;
    case platform::key_left:
      if (state.pos > 0) {
        move_cursor_by(console, state, -1);
        --state.pos;
      }
      return KeyEffect::edited;
    case platform::key_right:
      if (state.pos < length) {
        move_cursor_by(console, state, 1);
        ++state.pos;
      }
      return KeyEffect::edited;
    case platform::key_home:
      move_cursor_by(console, state, -state.pos);
      state.pos = 0;
      return KeyEffect::edited;
    case platform::key_end:
      move_cursor_by(console, state, length - state.pos);
      state.pos = length;
      return KeyEffect::edited;
    case platform::key_up:
      if (state.pos >= row_length) {
        move_cursor_by(console, state, -row_length);
        state.pos -= row_length;
      }
      return KeyEffect::edited;
    case platform::key_down:
      if (state.pos + row_length <= length) {
        move_cursor_by(console, state, row_length);
        state.pos += row_length;
      }
      return KeyEffect::edited;
    case platform::key_enter:
    case platform::key_line_feed:
      return KeyEffect::edited;  // the line is finished after the key cycle
    case platform::key_end_of_input:
      // Ends the input after the key cycle, but only where nothing has been typed, as in a shell:
      // on a line with text it is ignored.
      return state.text.empty() ? KeyEffect::edited : KeyEffect::ignored;
    default:
      if (edit_key.code < 32 || edit_key.code > 255) return KeyEffect::ignored;
      const char character = static_cast<char>(edit_key.code);
      insert_characters(console, state, std::string_view(&character, 1));
      return KeyEffect::edited;
  }
}

void move_cursor_by(Console& console, EditState& state, int n) {
  state.cursor = cell_after(state.cursor, n, state.columns);
  // On a stream cursor moves have no effect, and this one must not leave a line end in the output.
  if (!in_stream_mode(console) && state.cursor.row == state.rows + 1 && state.cursor.column == 1) {
    // Just past the bottom-right cell: the text area scrolls and the line goes on in the last row.
    set_cursor(console, state.rows, state.columns, Visibility::keep);
    continue_past_bottom_right(console);
    return;
  }
  // A cell above or below the text area is refused, and the cursor stays where it is. (Row 0 is
  // no exception: it would put the cursor on the row it is on, on a cell that is not the insertion
  // point's.)
  if (state.cursor.row < 1 || state.cursor.row > state.rows) return;
  set_cursor(console, state.cursor.row, state.cursor.column, Visibility::keep);
}

}  // namespace

void ask(Console& console, std::string_view prompt, QuestionSuffix suffix) {
  write_raw(console, {}, Force::yes);  // a line end still owed by earlier output comes first
  put_text(console, prompt, LineEnd::no);
  if (suffix == QuestionSuffix::yes) put_text(console, "? ", LineEnd::no);
}

EditState begin_edit(Console& console) {
  // A question that ends in the bottom-right cell leaves its line end owed, with the cursor on that
  // cell. On a screen of one row, carrying it out now would scroll the question away before it is
  // ever seen: it is carried out at the first key instead.
  EditState state;
  state.line_end_owed = console.pending_line_end;
  state.was_visible = set_cursor(console, keep_row, keep_column, Visibility::show).was_visible;
  return state;
}

KeyResult edit_key(Console& console, EditState& state, EditKey key) {
  const bool carries_line_end = state.line_end_owed;
  if (carries_line_end) {
    // The answer starts on a row of its own, not over the question's last character.
    state.line_end_owed = false;
    continue_past_bottom_right(console);
  }
  state.cursor = cursor_position(console);
  const ScreenSize size = screen_size(console);
  state.columns = size.columns;
  state.rows = size.rows;
  if (key.row_length == 0) key.row_length = state.columns;
  assert(edit_state_holds(state, !in_stream_mode(console)));
  const KeyEffect effect = act_on_key(console, state, key);
  set_cursor(console, keep_row, keep_column, Visibility::show);
  return {.acted = effect != KeyEffect::ignored || carries_line_end,
          .key = key,
          .bell = effect == KeyEffect::bell};
}

std::string finish_edit(Console& console, EditState& state) {
  state.cursor = cursor_position(console);
  move_cursor_by(console, state, static_cast<int>(state.text.size()) - state.pos);
  set_cursor(console, keep_row, keep_column,
             state.was_visible ? Visibility::show : Visibility::hide);
  return state.text;
}
