// Key events of the Windows console to key codes: the grey keys, the keypad in both NumLock states,
// the keys that must insert nothing, characters of other layouts, and Alt with keypad digits.
#include "platform/windows/windows_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/key_codes.h"

namespace {

using platform::ConsoleKeyEvent;
using platform::KeyCode;
using platform::KeypadComposition;

constexpr std::uint32_t alt = platform::left_alt_pressed;
constexpr std::uint32_t alt_gr = platform::right_alt_pressed | platform::left_ctrl_pressed;
constexpr std::uint32_t ctrl = platform::left_ctrl_pressed;
constexpr std::uint32_t shift = platform::shift_pressed;
constexpr std::uint32_t grey = platform::enhanced_key;
constexpr std::uint32_t num_lock = platform::num_lock_on;

// Virtual keys used below.
constexpr int vk_tab = 0x09;
constexpr int vk_return = 0x0D;
constexpr int vk_menu = 0x12;
constexpr int vk_left = 0x25;
constexpr int vk_delete = 0x2E;
constexpr int vk_f1 = 0x70;
constexpr int vk_numpad0 = 0x60;

struct KeyCase {
  const char* name;
  ConsoleKeyEvent event;
  std::optional<KeyCode> code;
};

ConsoleKeyEvent press(int virtual_key, int scan_code, unsigned char character,
                      std::uint32_t modifiers, int own_character) {
  return {.pressed = true,
          .repeat_count = 1,
          .virtual_key = virtual_key,
          .scan_code = scan_code,
          .character = character,
          .modifiers = modifiers,
          .own_character = own_character};
}

TEST(WindowsKeys, EachPressGivesTheCodeOfItsKey) {
  const std::vector<KeyCase> cases = {
      // Grey keys: the editing keys, alone or with Shift; with Ctrl or Alt codes the editor ignores.
      {"Left", press(vk_left, 0x4B, 0, grey, 0), platform::key_left},
      {"Right", press(0x27, 0x4D, 0, grey, 0), platform::key_right},
      {"Home", press(0x24, 0x47, 0, grey, 0), platform::key_home},
      {"End", press(0x23, 0x4F, 0, grey, 0), platform::key_end},
      {"Up", press(0x26, 0x48, 0, grey, 0), platform::key_up},
      {"Down", press(0x28, 0x50, 0, grey, 0), platform::key_down},
      {"Delete", press(vk_delete, 0x53, 0, grey, 0), platform::key_delete},
      {"Shift+Left", press(vk_left, 0x4B, 0, grey | shift, 0), platform::key_left},
      {"Ctrl+Left", press(vk_left, 0x4B, 0, grey | ctrl, 0), platform::key_ctrl_left},
      {"Alt+Left", press(vk_left, 0x4B, 0, grey | alt, 0), platform::extended_key(0x9B)},
      {"Page Up", press(0x21, 0x49, 0, grey, 0), platform::key_page_up},
      {"Insert", press(0x2D, 0x52, 0, grey, 0), platform::key_insert},
      {"grey key not in the table", press(0x2C, 0x37, 0, grey, 0), std::nullopt},
      {"keypad Enter without its character", press(vk_return, 0x1C, 0, grey, 0), 13},
      {"keypad Enter", press(vk_return, 0x1C, '\r', grey, '\r'), 13},
      {"keypad / with Ctrl, no character", press(0x6F, 0x35, 0, grey | ctrl, 0),
       platform::extended_key(0x95)},
      // The keypad: NumLock off acts as the grey keys, NumLock on types the digit.
      {"keypad 4, NumLock off", press(vk_left, 0x4B, 0, 0, 0), platform::key_left},
      {"keypad ., NumLock off", press(vk_delete, 0x53, 0, 0, 0), platform::key_delete},
      {"keypad 5, NumLock off", press(0x0C, 0x4C, 0, 0, 0), platform::key_keypad_5},
      {"keypad 4, NumLock on", press(vk_numpad0 + 4, 0x4B, '4', num_lock, '4'), '4'},
      {"keypad ., NumLock on", press(0x6E, 0x53, '.', num_lock, '.'), '.'},
      // Keys that insert nothing.
      {"Shift+Tab", press(vk_tab, 0x0F, '\t', shift, '\t'), platform::key_shift_tab},
      {"Ctrl+Tab", press(vk_tab, 0x0F, 0, ctrl, '\t'), std::nullopt},
      {"Alt+q", press('Q', 0x10, 'q', alt, 'Q'), platform::extended_key(0x10)},
      {"Alt+Q", press('Q', 0x10, 'Q', alt | shift, 'Q'), platform::extended_key(0x10)},
      {"Alt+1", press('1', 0x02, '1', alt, '1'), platform::extended_key(0x78)},
      {"Alt+Enter", press(vk_return, 0x1C, '\r', alt, '\r'), platform::key_alt_enter},
      {"Alt+Esc", press(0x1B, 0x01, 0x1B, alt, 0x1B), platform::key_alt_escape},
      {"Alt+Backspace", press(0x08, 0x0E, 0x08, alt, 0x08), platform::key_alt_backspace},
      {"F1", press(vk_f1, 0x3B, 0, 0, 0), platform::key_f1},
      {"Shift+F1", press(vk_f1, 0x3B, 0, shift, 0), platform::extended_key(0x54)},
      {"Alt+F4", press(vk_f1 + 3, 0x3E, 0, alt, 0), platform::key_close},
      {"F12", press(0x7B, 0x58, 0, 0, 0), platform::key_f12},
      {"Ctrl+2", press('2', 0x03, 0, ctrl, '2'), std::nullopt},
      {"Shift alone", press(0x10, 0x2A, 0, shift, 0), std::nullopt},
      // Characters: their own code, control characters included.
      {"a", press('A', 0x1E, 'a', 0, 'A'), 'a'},
      {"Shift+a", press('A', 0x1E, 'A', shift, 'A'), 'A'},
      {"Tab", press(vk_tab, 0x0F, '\t', 0, '\t'), platform::key_tab},
      {"Enter", press(vk_return, 0x1C, '\r', 0, '\r'), platform::key_enter},
      {"Ctrl+Enter", press(vk_return, 0x1C, '\n', ctrl, '\r'), platform::key_line_feed},
      {"Esc", press(0x1B, 0x01, 0x1B, 0, 0x1B), platform::key_escape},
      {"Ctrl+Backspace", press(0x08, 0x0E, 0x7F, ctrl, 0x08), 127},
      {"Ctrl+D", press('D', 0x20, 0x04, ctrl, 'D'), 4},
      // A character of another layout, and one typed with AltGr: not the key's own, so it is
      // typed.
      {"e acute on the [ key", press(0xDB, 0x1A, 0xE9, 0, 0xE9), 0xE9},
      {"AltGr+q gives @", press('Q', 0x10, '@', alt_gr, 'Q'), '@'},
      {"scan code above the table, a character", press(0xE2, 0x59, '<', 0, '<'), '<'},
      {"scan code above the table, none", press(0xE2, 0x59, 0, 0, 0), std::nullopt},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(platform::lookup_key_code(c.event), c.code) << c.name;
  }
}

// Alt with any key of the main block that types a character (but the space bar) gives a code the
// editor ignores, whatever character the layout puts on the key: the key's own character with Alt
// inserts nothing. The keypad's operators likewise.
TEST(WindowsKeys, AltWithAnyCharacterKeyInsertsNothing) {
  std::vector<int> character_keys = {0x37, 0x4A, 0x4E, 0x56};  // keypad *, - and +; the 102nd key
  for (const auto& [first, last] : {std::pair{0x02, 0x0D}, std::pair{0x10, 0x1B},
                                    std::pair{0x1E, 0x29}, std::pair{0x2B, 0x35}}) {
    for (int scan_code = first; scan_code <= last; ++scan_code)
      character_keys.push_back(scan_code);
  }
  EXPECT_EQ(character_keys.size(), 51u);
  for (const int scan_code : character_keys) {
    for (const int character : {int{'a'}, int{'1'}, int{'-'}, int{'\\'}, int{'<'}, int{'#'}, 0xE9}) {
      const std::optional<KeyCode> code =
          platform::lookup_key_code(press(0x41, scan_code, static_cast<unsigned char>(character),
                                          alt, character));
      EXPECT_TRUE(code && *code > 255) << "scan code " << scan_code << ", character " << character;
    }
  }
}

// What a run of events gives, event after event.
std::vector<KeyCode> codes_of(const std::vector<ConsoleKeyEvent>& events) {
  KeypadComposition composition;
  std::vector<KeyCode> codes;
  for (const ConsoleKeyEvent& event : events) {
    if (const auto code = platform::translate_key_event(event, composition)) codes.push_back(*code);
  }
  return codes;
}

ConsoleKeyEvent release(ConsoleKeyEvent event) {
  event.pressed = false;
  return event;
}

// Alt held, the digits pressed and released on the keypad, then Alt released.
std::vector<ConsoleKeyEvent> alt_keypad(const std::string& digits) {
  const ConsoleKeyEvent alt_key = press(vk_menu, 0x38, 0, alt | num_lock, 0);
  std::vector<ConsoleKeyEvent> events{alt_key};
  for (const char digit : digits) {
    const ConsoleKeyEvent key = press(vk_numpad0 + (digit - '0'), 0x52, 0, alt | num_lock, 0);
    events.push_back(key);
    events.push_back(release(key));
  }
  ConsoleKeyEvent let_go = release(alt_key);
  let_go.modifiers = num_lock;
  events.push_back(let_go);
  return events;
}

TEST(WindowsKeys, AltWithKeypadDigitsEntersACharacterWhenAltIsLetGo) {
  EXPECT_EQ(codes_of(alt_keypad("65")), std::vector<KeyCode>{'A'});
  EXPECT_EQ(codes_of(alt_keypad("065")), std::vector<KeyCode>{'A'});
  EXPECT_EQ(codes_of(alt_keypad("13")), std::vector<KeyCode>{13});
  // Taken modulo 256: 322 is 'B', 256 is code 0 (which the editor ignores).
  EXPECT_EQ(codes_of(alt_keypad("322")), std::vector<KeyCode>{'B'});
  EXPECT_EQ(codes_of(alt_keypad("256")), std::vector<KeyCode>{0});
  // However many digits: 10^30 + 65 is 65 modulo 256 only if 10^30 is 0 modulo 256, which it is.
  EXPECT_EQ(codes_of(alt_keypad("1000000000000000000000000000065")), std::vector<KeyCode>{'A'});
  EXPECT_EQ(codes_of(alt_keypad("99999999999999999999")),
            std::vector<KeyCode>{255});  // 10^20 - 1, which is -1 modulo 256
  // Alt alone gives nothing, and neither do only zeros.
  EXPECT_EQ(codes_of(alt_keypad("")), std::vector<KeyCode>{});
  EXPECT_EQ(codes_of(alt_keypad("00")), std::vector<KeyCode>{});
}

TEST(WindowsKeys, AnotherKeyWithAltEndsTheComposition) {
  std::vector<ConsoleKeyEvent> events = alt_keypad("65");
  // Alt+q between the digits and the release: its own code, and nothing composed.
  events.insert(events.end() - 1, press('Q', 0x10, 'q', alt, 'Q'));
  EXPECT_EQ(codes_of(events), std::vector<KeyCode>{platform::extended_key(0x10)});
  // Ctrl with Alt is not Alt alone: the keypad digits compose nothing then.
  std::vector<ConsoleKeyEvent> with_ctrl = alt_keypad("65");
  for (ConsoleKeyEvent& event : with_ctrl) {
    if (event.modifiers & alt) event.modifiers |= ctrl;
  }
  EXPECT_EQ(codes_of(with_ctrl), std::vector<KeyCode>{});
}

TEST(WindowsKeys, PressesGiveOneCodeEachAndRepeatCountZeroGivesNone) {
  ConsoleKeyEvent key = press('A', 0x1E, 'a', 0, 'A');
  key.repeat_count = 5;
  EXPECT_EQ(codes_of({key, key, release(key)}), (std::vector<KeyCode>{'a', 'a'}));
  key.repeat_count = 0;
  EXPECT_EQ(codes_of({key, release(key)}), std::vector<KeyCode>{});
}

}  // namespace
