#include "console/console.h"

#include "console/editor.h"
#include "console/failure.h"
#include "console/journal.h"
#include "console/keyboard.h"
#include "console/stream_source.h"
#include "platform/key_codes.h"

namespace {

// From a file or a pipe a line only answers the yes/no question, whose answers are one byte long:
// the start of a line decides it, and a line longer than this is no answer whatever follows. So
// only the start is kept, and memory stays flat however long the line.
constexpr std::size_t stream_line_kept = 256;
// A line typed at a terminal that edits it itself answers any question, and is whole: a terminal
// holds no longer line than this.
constexpr std::size_t typed_line_kept = 4096;

bool ends_line(platform::KeyCode key) {
  return key == platform::key_enter || key == platform::key_line_feed;
}

// What the line editor came to: the line typed, on Enter; or no line, when the user ended the input
// (`input_ended`), the keyboard went away or a standard stream failed.
struct EditedLine {
  std::optional<std::string> text;
  bool input_ended = false;
};

// Lets the user type and edit one line, starting at the cursor, until Enter (which is not part of
// the line) or the end-of-input key on an empty line. A screen that takes another size meanwhile is
// laid out again with the line on it, and the editing goes on there.
EditedLine edit_line(Console& console) {
  EditState state = begin_edit(console);
  for (;;) {
    if (stream_failed(console)) return {};  // the echo could not be written
    const TakenKey taken = take_key(console);
    if (taken.resized) {
      if (std::optional<EditState> laid_out = take_resize(console)) state = std::move(*laid_out);
      continue;
    }
    // No key will come: the keyboard has gone, or the echo could not be shown.
    if (!taken.key) return {};
    const platform::KeyCode code = *taken.key;
    // Keys that change nothing are left out of the journal: a screen laid out again would not
    // miss them.
    const KeyResult result = edit_key(console, state, {code, 0});
    if (result.bell) beep(console);
    if (result.acted) note_key(console, result.key);
    if (ends_line(code)) break;
    if (result.acted && code == platform::key_end_of_input) {
      finish_edit(console, state);
      return {.text = std::nullopt, .input_ended = true};
    }
  }
  return {.text = finish_edit(console, state)};
}

}  // namespace

std::optional<std::string> read_line(Console& console, std::string_view prompt,
                                     QuestionSuffix suffix, LineEnd line_end) {
  start_console(console);
  if (stream_failed(console)) return std::nullopt;
  const platform::Input input = console.input;
  const bool typed = input == platform::Input::keyboard;
  note_question(console, prompt, suffix, line_end, typed);
  ask(console, prompt, suffix);
  // A keyboard gets the line editor; a terminal that edits its lines itself, a file or a pipe
  // gives its next line, with nothing echoed by the program.
  EditedLine line;
  if (typed) {
    line = edit_line(console);
  } else {
    line.text = take_line(
        console, input == platform::Input::edited_lines ? typed_line_kept : stream_line_kept);
    line.input_ended = !line.text;
  }
  if (!line.text) {
    // The input ended at the question: its line is ended as after an answer, so that what comes
    // next (the shell's prompt, a message) starts a line of its own. A keyboard that went away
    // and a failed stream leave nothing to write to.
    if (line.input_ended && line_end == LineEnd::yes && !stream_failed(console)) {
      put_text(console, "", LineEnd::yes);
      note_answered(console);
    }
    return std::nullopt;
  }
  // A line typed at the terminal ended with its echoed line end, unless the input ended instead
  // (the end-of-file key after some text), which echoes nothing.
  const bool echoed_line_end = input == platform::Input::edited_lines && !console.stream.ended;
  if (line_end == LineEnd::yes && !echoed_line_end) put_text(console, "", LineEnd::yes);
  note_answered(console);
  return line.text;
}
