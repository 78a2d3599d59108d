// Keyboard reading: key codes from the platform's keyboard, kept in the key queue until the line
// editor takes them. Keys typed ahead of a question stay queued for it.
#pragma once

#include <optional>

#include "console/console_state.h"

// The oldest queued key, taken from the queue; or none, because the screen was resized while the
// program waited (`resized`: take the new size, then ask again) or because none ever will come
// (the keyboard ended, or its read failed or the screen could not be shown, which is noted as the
// console's failure).
struct TakenKey {
  std::optional<platform::KeyCode> key;
  bool resized = false;
};

// Takes the oldest queued key. When none is queued, the device is told the cursor and the program
// waits until keys come, and takes in as many as the queue has room for.
TakenKey take_key(Console& console);
