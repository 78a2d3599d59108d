// Keyboard reading: key codes from the platform's keyboard, kept in the key queue until the line
// editor takes them. Keys typed ahead of a question stay queued for it.
#pragma once

#include <optional>

#include "console/console.h"

// Whether a key is queued, taking waiting keys in first when none is.
bool key_waiting(Console& console);

// Takes the oldest queued key (taking waiting keys in first when none is); none when there is none.
std::optional<platform::KeyCode> take_key(Console& console);
