// Key events of the Windows console to key codes. Pure: the event comes as a plain record, with the
// key's own character already looked up in the keyboard layout, so that the translation is tested
// on any system.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace platform {

// Modifier and lock states of a key event, as the console reports them (dwControlKeyState).
inline constexpr std::uint32_t right_alt_pressed = 0x0001;
inline constexpr std::uint32_t left_alt_pressed = 0x0002;
inline constexpr std::uint32_t right_ctrl_pressed = 0x0004;
inline constexpr std::uint32_t left_ctrl_pressed = 0x0008;
inline constexpr std::uint32_t shift_pressed = 0x0010;
inline constexpr std::uint32_t num_lock_on = 0x0020;
inline constexpr std::uint32_t enhanced_key = 0x0100;

// Virtual keys of the numeric keypad's digits, 0 to 9.
inline constexpr int virtual_key_numpad_0 = 0x60;
inline constexpr int virtual_key_numpad_9 = 0x69;

struct ConsoleKeyEvent {
  bool pressed = true;
  int repeat_count = 1;
  int virtual_key = 0;
  int scan_code = 0;
  unsigned char character = 0;  // what the key typed in the console's code page; 0 for none
  std::uint32_t modifiers = 0;
  // The key's own character in the keyboard layout, with no modifier (0 for none).
  int own_character = 0;
};

// What is kept from one event to the next: the character code built from keypad digits typed
// while Alt alone is held, entered when Alt is let go.
struct KeypadComposition {
  int value = 0;
};

// The key code of a key press by the two tables, or none.
std::optional<KeyCode> lookup_key_code(const ConsoleKeyEvent& event);

// The key code one event gives, if any: a key press gives its code, the release of Alt after keypad
// digits gives the composed character. A press with a repeat count of 0 gives nothing.
std::optional<KeyCode> translate_key_event(const ConsoleKeyEvent& event,
                                           KeypadComposition& composition);

}  // namespace platform
