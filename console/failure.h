// Failures of the standard streams: the first one is kept in the console record, and the console
// does nothing more after it, so that the dialogue can end on it and say why.
#pragma once

#include "console/console_state.h"

// Keeps the failure, unless one is kept already.
void note_failure(Console& console, FailedStream stream, int error);

// Whether a standard stream has failed. The screen's bytes go out while the program waits, so a
// failure of the screen is known once a wait has said so.
bool stream_failed(const Console& console);
