// Number entry: read_number, the number typed at a question or the next one on standard input.
// Which characters form the number and what value they denote is the number syntax's.
#pragma once

#include "console/console_state.h"
#include "console/number_syntax.h"

// Skips the blanks before an item on standard input, collects it and consumes the delimiter after
// it, through the one stream source of the run: what this read leaves unread, or gives back, is
// where the next read begins.
Item next_item(Console& console);
