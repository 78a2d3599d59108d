// The journal of the screen: what the calculator has given it since it was last cleared (its
// texts, its questions and the keys of their answers), so that a screen that takes another size can
// be written again as a screen of that size would show it had it had that size from the start.
// The line editor decides where each key's echo goes from the screen's size, so it is the keys
// that are kept, not what they wrote. Nothing is kept when standard output is not a screen.
#pragma once

#include <optional>
#include <string_view>

#include "console/console.h"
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

// When the screen has taken another size: a blank buffer of that size, and in it what the journal
// holds written again. Returns the line editor's state for the question being answered at the
// keyboard, as it now stands on the screen; none when there is no such question or no new size.
std::optional<EditState> lay_out_again_if_resized(Console& console);
