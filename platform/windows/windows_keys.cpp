#include "platform/windows/windows_keys.h"

#include <array>
#include <cstddef>

namespace platform {
namespace {

// The codes the PC keyboard gives a key in its four columns. A value below 256 is a character;
// from 256 on it is an extended number times 256 (its low byte is not used).
struct KeyRow {
  std::uint16_t plain;
  std::uint16_t shift;
  std::uint16_t ctrl;
  std::uint16_t alt;
};

constexpr std::uint16_t x(int number) {
  return static_cast<std::uint16_t>(number << 8);
}

// Grey keys (enhanced) without a character, by scan code.
struct EnhancedRow {
  int scan_code;
  KeyRow codes;
};
constexpr std::array<EnhancedRow, 12> enhanced_keys{{
    {0x1C, {0x0D, 0x0D, 0x0A, x(0xA6)}},            // keypad Enter
    {0x35, {'/', '?', x(0x95), x(0xA4)}},           // keypad /
    {0x47, {x(0x47), x(0x47), x(0x77), x(0x97)}},  // Home
    {0x48, {x(0x48), x(0x48), x(0x8D), x(0x98)}},  // Up
    {0x49, {x(0x49), x(0x49), x(0x84), x(0x99)}},  // Page Up
    {0x4B, {x(0x4B), x(0x4B), x(0x73), x(0x9B)}},  // Left
    {0x4D, {x(0x4D), x(0x4D), x(0x74), x(0x9D)}},  // Right
    {0x4F, {x(0x4F), x(0x4F), x(0x75), x(0x9F)}},  // End
    {0x50, {x(0x50), x(0x50), x(0x91), x(0xA0)}},  // Down
    {0x51, {x(0x51), x(0x51), x(0x76), x(0xA1)}},  // Page Down
    {0x52, {x(0x52), x(0x52), x(0x92), x(0xA2)}},  // Insert
    {0x53, {x(0x53), x(0x53), x(0x93), x(0xA3)}},  // Delete
}};

// Every key of the PC keyboard by scan code, 0 to 0x58. Control characters in the Ctrl column are
// what the key types with Ctrl; 0 where the keyboard gives nothing.
constexpr std::array<KeyRow, 0x59> scan_code_keys{{
    {0, 0, 0, 0},                                   // 00
    {0x1B, 0x1B, 0x1B, x(0x01)},                    // 01 Esc
    {'1', '!', 0, x(0x78)},                         // 02
    {'2', '@', x(0x03), x(0x79)},                   // 03
    {'3', '#', 0, x(0x7A)},                         // 04
    {'4', '$', 0, x(0x7B)},                         // 05
    {'5', '%', 0, x(0x7C)},                         // 06
    {'6', '^', 0x1E, x(0x7D)},                      // 07
    {'7', '&', 0, x(0x7E)},                         // 08
    {'8', '*', 0, x(0x7F)},                         // 09
    {'9', '(', 0, x(0x80)},                         // 0A
    {'0', ')', 0, x(0x81)},                         // 0B
    {'-', '_', 0x1F, x(0x82)},                      // 0C
    {'=', '+', 0, x(0x83)},                         // 0D
    {0x08, 0x08, 0x7F, x(0x0E)},                    // 0E Backspace
    {0x09, x(0x0F), x(0x94), x(0x0F)},              // 0F Tab
    {'q', 'Q', 0x11, x(0x10)},                      // 10
    {'w', 'W', 0x17, x(0x11)},                      // 11
    {'e', 'E', 0x05, x(0x12)},                      // 12
    {'r', 'R', 0x12, x(0x13)},                      // 13
    {'t', 'T', 0x14, x(0x14)},                      // 14
    {'y', 'Y', 0x19, x(0x15)},                      // 15
    {'u', 'U', 0x15, x(0x16)},                      // 16
    {'i', 'I', 0x09, x(0x17)},                      // 17
    {'o', 'O', 0x0F, x(0x18)},                      // 18
    {'p', 'P', 0x10, x(0x19)},                      // 19
    {'[', '{', 0x1B, x(0x1A)},                      // 1A
    {']', '}', 0x1D, x(0x1B)},                      // 1B
    {0x0D, 0x0D, 0x0A, x(0x1C)},                    // 1C Enter
    {0, 0, 0, 0},                                   // 1D Ctrl
    {'a', 'A', 0x01, x(0x1E)},                      // 1E
    {'s', 'S', 0x13, x(0x1F)},                      // 1F
    {'d', 'D', 0x04, x(0x20)},                      // 20
    {'f', 'F', 0x06, x(0x21)},                      // 21
    {'g', 'G', 0x07, x(0x22)},                      // 22
    {'h', 'H', 0x08, x(0x23)},                      // 23
    {'j', 'J', 0x0A, x(0x24)},                      // 24
    {'k', 'K', 0x0B, x(0x25)},                      // 25
    {'l', 'L', 0x0C, x(0x26)},                      // 26
    {';', ':', 0, x(0x27)},                         // 27
    {'\'', '"', 0, x(0x28)},                        // 28
    {'`', '~', 0, x(0x29)},                         // 29
    {0, 0, 0, 0},                                   // 2A left Shift
    {'\\', '|', 0x1C, x(0x2B)},                     // 2B
    {'z', 'Z', 0x1A, x(0x2C)},                      // 2C
    {'x', 'X', 0x18, x(0x2D)},                      // 2D
    {'c', 'C', 0x03, x(0x2E)},                      // 2E
    {'v', 'V', 0x16, x(0x2F)},                      // 2F
    {'b', 'B', 0x02, x(0x30)},                      // 30
    {'n', 'N', 0x0E, x(0x31)},                      // 31
    {'m', 'M', 0x0D, x(0x32)},                      // 32
    {',', '<', 0, x(0x33)},                         // 33
    {'.', '>', 0, x(0x34)},                         // 34
    {'/', '?', 0, x(0x35)},                         // 35
    {0, 0, 0, 0},                                   // 36 right Shift
    {'*', '*', x(0x96), x(0x37)},                   // 37 keypad *
    {0, 0, 0, 0},                                   // 38 Alt
    {' ', ' ', ' ', ' '},                           // 39 Space
    {0, 0, 0, 0},                                   // 3A Caps Lock
    {x(0x3B), x(0x54), x(0x5E), x(0x68)},           // 3B F1
    {x(0x3C), x(0x55), x(0x5F), x(0x69)},           // 3C F2
    {x(0x3D), x(0x56), x(0x60), x(0x6A)},           // 3D F3
    {x(0x3E), x(0x57), x(0x61), x(0x6B)},           // 3E F4
    {x(0x3F), x(0x58), x(0x62), x(0x6C)},           // 3F F5
    {x(0x40), x(0x59), x(0x63), x(0x6D)},           // 40 F6
    {x(0x41), x(0x5A), x(0x64), x(0x6E)},           // 41 F7
    {x(0x42), x(0x5B), x(0x65), x(0x6F)},           // 42 F8
    {x(0x43), x(0x5C), x(0x66), x(0x70)},           // 43 F9
    {x(0x44), x(0x5D), x(0x67), x(0x71)},           // 44 F10
    {0, 0, 0, 0},                                   // 45 Num Lock
    {0, 0, 0, 0},                                   // 46 Scroll Lock
    {x(0x47), '7', x(0x77), 0},                     // 47 keypad 7 / Home
    {x(0x48), '8', x(0x8D), 0},                     // 48 keypad 8 / Up
    {x(0x49), '9', x(0x84), 0},                     // 49 keypad 9 / Page Up
    {'-', '-', x(0x8E), x(0x4A)},                   // 4A keypad -
    {x(0x4B), '4', x(0x73), 0},                     // 4B keypad 4 / Left
    {x(0x4C), '5', x(0x8F), 0},                     // 4C keypad 5
    {x(0x4D), '6', x(0x74), 0},                     // 4D keypad 6 / Right
    {'+', '+', x(0x90), x(0x4E)},                   // 4E keypad +
    {x(0x4F), '1', x(0x75), 0},                     // 4F keypad 1 / End
    {x(0x50), '2', x(0x91), 0},                     // 50 keypad 2 / Down
    {x(0x51), '3', x(0x76), 0},                     // 51 keypad 3 / Page Down
    {x(0x52), '0', x(0x92), 0},                     // 52 keypad 0 / Insert
    {x(0x53), '.', x(0x93), 0},                     // 53 keypad . / Delete
    {0, 0, 0, 0},                                   // 54 SysRq
    {0, 0, 0, 0},                                   // 55
    // The key beside left Shift on 102-key keyboards: with Alt, its scan code, as the keys the
    // PC keyboard gave no Alt code of its own (keypad *, - and +).
    {'\\', '|', 0, x(0x56)},                        // 56
    {x(0x85), x(0x87), x(0x89), x(0x8B)},           // 57 F11
    {x(0x86), x(0x88), x(0x8A), x(0x8C)},           // 58 F12
}};

enum class Column { plain, shift, ctrl, alt };

Column column_of(std::uint32_t modifiers) {
  if ((modifiers & (left_alt_pressed | right_alt_pressed)) != 0) return Column::alt;
  if ((modifiers & (left_ctrl_pressed | right_ctrl_pressed)) != 0) return Column::ctrl;
  if ((modifiers & shift_pressed) != 0) return Column::shift;
  return Column::plain;
}

int entry(const KeyRow& row, Column column) {
  switch (column) {
    case Column::plain:
      return row.plain;
    case Column::shift:
      return row.shift;
    case Column::ctrl:
      return row.ctrl;
    case Column::alt:
      return row.alt;
  }
  return 0;
}

constexpr KeyCode with_low_byte_255(int value) {
  return value | 0xFF;
}

std::optional<KeyCode> character_or_none(unsigned char character) {
  if (character == 0) return std::nullopt;
  return character;
}

int case_swapped(int character) {
  if (character >= 'a' && character <= 'z') return character - 'a' + 'A';
  if (character >= 'A' && character <= 'Z') return character - 'A' + 'a';
  return character;
}

bool alt_alone(std::uint32_t modifiers) {
  return (modifiers & (left_alt_pressed | right_alt_pressed)) != 0 &&
         (modifiers & (left_ctrl_pressed | right_ctrl_pressed | shift_pressed)) == 0;
}

bool keypad_digit(int virtual_key) {
  return virtual_key >= virtual_key_numpad_0 && virtual_key <= virtual_key_numpad_9;
}

// Only the value modulo 256 is ever entered, and whether it is 0: a long run of digits is kept
// small without changing either.
int add_digit(int value, int digit) {
  const int next = value * 10 + digit;
  return next >= 256 ? 256 + next % 256 : next;
}

}  // namespace

std::optional<KeyCode> lookup_key_code(const ConsoleKeyEvent& event) {
  const Column column = column_of(event.modifiers);
  const int a = event.character;
  if ((event.modifiers & enhanced_key) != 0 && a == 0) {
    for (const EnhancedRow& row : enhanced_keys) {
      if (row.scan_code != event.scan_code) continue;
      const int value = entry(row.codes, column);
      if (value == 0 && column != Column::plain) return std::nullopt;
      return value < 256 ? value : with_low_byte_255(value);
    }
    return std::nullopt;
  }
  if (event.scan_code < 0 || event.scan_code >= static_cast<int>(scan_code_keys.size()))
    return character_or_none(event.character);
  const int own = event.own_character & 0xFFFF;
  const KeyRow& row = scan_code_keys[static_cast<std::size_t>(event.scan_code)];
  const int candidate = column == Column::plain && a != 0 ? own : entry(row, column);
  if (candidate >= 256 && (a == own || a == case_swapped(own))) return with_low_byte_255(candidate);
  return character_or_none(event.character);
}

std::optional<KeyCode> translate_key_event(const ConsoleKeyEvent& event,
                                           KeypadComposition& composition) {
  if (event.pressed && event.repeat_count == 0) return std::nullopt;
  const std::optional<KeyCode> code =
      event.pressed ? lookup_key_code(event) : std::optional<KeyCode>{};
  if (alt_alone(event.modifiers)) {
    if (keypad_digit(event.virtual_key)) {
      if (event.pressed)
        composition.value =
            add_digit(composition.value, event.virtual_key - virtual_key_numpad_0);
      return code;
    }
    if (code) composition.value = 0;
    return code;
  }
  if (!code && composition.value != 0) {
    const KeyCode composed = composition.value % 256;
    composition.value = 0;
    return composed;
  }
  if (code) composition.value = 0;
  return code;
}

}  // namespace platform
