// The console as the calculator sees it: its four operations, on the one state record of the run
// (console_state.h). None reports an error; the two that read answer no value only when the input
// has ended for good (standard input at its end) or a standard stream has failed (`failure` says
// which), after which the program has nothing left to do.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console_state.h"

void clear_screen(Console& console);
void write_text(Console& console, std::string_view text, LineEnd line_end);
std::optional<std::string> read_line(Console& console, std::string_view prompt,
                                     QuestionSuffix suffix, LineEnd line_end);
std::optional<float> read_number(Console& console, std::string_view prompt);

// At the end of the program: the screen's last bytes sent out now. Answers 0, or the error that
// kept standard output from taking them or earlier output.
int finish_output(Console& console);
