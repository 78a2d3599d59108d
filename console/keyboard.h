// Keyboard reading: key codes from the platform's keyboard, kept in the key queue until the line
// editor takes them. Keys typed ahead of a question stay queued for it.
#pragma once

#include <optional>

#include "console/console.h"

// The oldest queued key, taken from the queue; or none, because none has come yet or because none
// ever will (`keyboard_gone`: the keyboard ended, or its read failed, which is noted as the
// console's failure).
struct TakenKey {
  std::optional<platform::KeyCode> key;
  bool keyboard_gone = false;
};

// Takes the oldest queued key, taking waiting keys in first when none is queued.
TakenKey take_key(Console& console);
