// The journal of the screen: what the calculator has given it since it was last cleared (its
// texts, its questions and the keys of their answers), so that a screen that takes another size can
// be written again as a screen of that size would show it had it had that size from the start.
// The line editor decides where each key's echo goes from the screen's size, so it is the keys
// that are kept, not what they wrote. Nothing is kept when standard output is not a screen, nor
// for a screen that keeps what it holds through a resize (the Windows console).
#pragma once

#include <optional>
#include <string_view>

#include "console/console_state.h"
#include "console/editor.h"

// What the calculator gives the screen, noted as it comes.
void note_clear(Console& console);
void note_text(Console& console, std::string_view text, LineEnd line_end);
// A question whose answer is typed in the line editor (`typed`) or read from the input stream.
void note_question(Console& console, std::string_view prompt, QuestionSuffix suffix,
                   LineEnd line_end, bool typed);
// A key that the line editor acted on in the answer to the last question.
void note_key(Console& console, EditKey key);
// The last question's answer is in, and its line end written when asked for.
void note_answered(Console& console);

// The one place a new size is taken, after a wait that answered that the screen was resized: the
// screen's new shape from the device and, where the device's screen is blank after a resize, what
// the journal holds written again at that size. Returns the line editor's state for the question
// being answered at the keyboard, as it now stands on the screen; none when there is no such
// question or nothing was written again (the screen kept what it held, and the editor goes on from
// the record).
std::optional<EditState> take_resize(Console& console);
