#include "platform/windows/windows_console.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "platform/stream_io.h"
#include "platform/windows/windows_errors.h"

namespace platform {
namespace {

// --- What the control handler shares with the console.
//
// The system calls the handler on a thread of its own and gives it nothing but the event, so this
// record is file-static: the handler gives the input mode back, raises the flag and wakes the
// waiting program, nothing else.
struct ControlRecord {
  std::atomic<bool> close_requested{false};
  HANDLE wake = nullptr;  // an event the program waits on beside the keyboard
  // The input mode to give back before the system ends the process; set before the handler is.
  HANDLE input = nullptr;
  std::atomic<bool> mode_changed{false};
  DWORD own_mode = 0;
};
ControlRecord control;

BOOL WINAPI control_handler(DWORD type) {
  return on_console_control(type);
}

COORD coord(Coord cell) {
  return {static_cast<SHORT>(cell.column), static_cast<SHORT>(cell.row)};
}

SMALL_RECT small_rect(Rect rect) {
  return {static_cast<SHORT>(rect.left), static_cast<SHORT>(rect.top),
          static_cast<SHORT>(rect.right), static_cast<SHORT>(rect.bottom)};
}

Coord size_of(const SMALL_RECT& window) {
  return {window.Right - window.Left + 1, window.Bottom - window.Top + 1};
}

// The key event as the translation takes it, with the key's own character from the keyboard layout.
ConsoleKeyEvent key_event(const KEY_EVENT_RECORD& key) {
  return {.pressed = key.bKeyDown != FALSE,
          .repeat_count = key.wRepeatCount,
          .virtual_key = key.wVirtualKeyCode,
          .scan_code = key.wVirtualScanCode,
          .character = static_cast<unsigned char>(key.uChar.AsciiChar),
          .modifiers = key.dwControlKeyState,
          .own_character =
              static_cast<int>(MapVirtualKeyA(key.wVirtualKeyCode, MAPVK_VK_TO_CHAR) & 0xFFFF)};
}

// The tone blocks its caller for as long as it sounds; a thread of its own sounds it.
DWORD WINAPI sound_tone(LPVOID) {
  Beep(1000, 250);
  return 0;
}

// The most events read at once: each gives at most one key code.
constexpr DWORD events_per_read = 128;

// A wait this long leaves the user time to have resized the window.
constexpr ULONGLONG while_to_resize_ms = 100;

// The input mode while the program runs: processed input and window input, and of the user's own
// settings only the editing ones of the console's window (quick edit, insert), which the program
// does not touch.
DWORD mode_while_running(DWORD own) {
  constexpr DWORD kept = ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE;
  return ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | (own & kept);
}

void give_mode_back() {
  if (control.mode_changed.exchange(false)) SetConsoleMode(control.input, control.own_mode);
}

}  // namespace

// The system ends the process once the handler has answered the close.
int on_console_control(unsigned long control_type) {
  give_mode_back();
  switch (control_type) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      control.close_requested = true;
      if (control.wake != nullptr) SetEvent(control.wake);
      return TRUE;
    default:
      return FALSE;
  }
}

WindowsConsole::~WindowsConsole() {
  give_mode_back();
  if (handler_installed_) SetConsoleCtrlHandler(control_handler, FALSE);
  if (tone_ != nullptr) CloseHandle(tone_);
}

Start WindowsConsole::start() {
  input_handle_ = GetStdHandle(STD_INPUT_HANDLE);
  output_handle_ = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (input_handle_ != nullptr && input_handle_ != INVALID_HANDLE_VALUE &&
      GetConsoleMode(input_handle_, &mode)) {
    control.input = input_handle_;
    control.own_mode = mode;
    control.mode_changed = SetConsoleMode(input_handle_, mode_while_running(mode)) != FALSE;
    input_ = Input::keyboard;
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  screen_ = output_handle_ != nullptr && output_handle_ != INVALID_HANDLE_VALUE &&
            GetConsoleScreenBufferInfo(output_handle_, &info);
  return {.input = input_, .screen = ask_screen(), .blank_after_resize = false};
}

std::optional<ScreenInfo> WindowsConsole::ask_screen() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!screen_ || !GetConsoleScreenBufferInfo(output_handle_, &info)) return std::nullopt;
  CONSOLE_CURSOR_INFO cursor{};
  if (GetConsoleCursorInfo(output_handle_, &cursor)) {
    cursor_size_ = cursor.dwSize;
  } else {
    cursor.bVisible = TRUE;
  }
  buffer_size_ = {info.dwSize.X, info.dwSize.Y};
  text_attribute_ = info.wAttributes;
  window_size_ = size_of(info.srWindow);
  cells_.size = buffer_size_;
  cursor_ = shown_cursor_ = {info.dwCursorPosition.X, info.dwCursorPosition.Y};
  cursor_visible_ = shown_cursor_visible_ = cursor.bVisible != FALSE;
  return ScreenInfo{
      .size = buffer_size_,
      .cursor = cursor_,
      .window = {info.srWindow.Left, info.srWindow.Top, info.srWindow.Right, info.srWindow.Bottom},
      .attribute = info.wAttributes,
      .cursor_visible = cursor_visible_};
}

void WindowsConsole::write_cells(Coord at, std::string_view bytes, Attribute attribute) {
  if (screen_) batch_write(cells_, at, bytes, attribute);
}

void WindowsConsole::fill_cells(Coord start, int count, unsigned char byte, Attribute attribute) {
  if (screen_) batch_fill(cells_, start, count, byte, attribute);
}

void WindowsConsole::scroll_cells(Rect source, Coord destination, unsigned char fill_byte,
                                  Attribute fill_attribute) {
  if (!screen_) return;
  // Whole rows from wholly below the buffer are blank rows: the console has none to move, and the
  // rows from the destination down end blank.
  const bool whole_rows = source.left <= 0 && source.right >= buffer_size_.column - 1 &&
                          destination.column == 0 && source.bottom >= source.top;
  if (whole_rows && source.top >= buffer_size_.row && destination.row >= 0) {
    batch_fill(cells_, destination, (buffer_size_.row - destination.row) * buffer_size_.column,
               fill_byte, fill_attribute);
    return;
  }
  // The console moves what it holds: cells gathered where a move of part rows takes cells from or
  // to must be there first.
  if (needs_writing_before(cells_, source, destination)) write_gathered_cells();
  const SMALL_RECT from = small_rect(source);
  CHAR_INFO fill;
  fill.Char.AsciiChar = static_cast<CHAR>(fill_byte);
  fill.Attributes = fill_attribute;
  ScrollConsoleScreenBufferA(output_handle_, &from, nullptr, coord(destination), &fill);
  batch_scroll(cells_, source, destination);
}

void WindowsConsole::set_cursor(Coord cell, bool visible) {
  if (!screen_) return;
  if (cell.column >= 0 && cell.row >= 0 && cell.column < buffer_size_.column &&
      cell.row < buffer_size_.row)
    cursor_ = cell;
  cursor_visible_ = visible;
}

void WindowsConsole::set_window(Rect window) {
  if (screen_) window_ = window;
}

void WindowsConsole::write_gathered_cells() {
  write_blocks(take_blocks(cells_));
}

void WindowsConsole::write_blocks(const std::vector<CellBlock>& blocks) {
  for (const CellBlock& block : blocks) {
    std::vector<CHAR_INFO> cells(block.cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      cells[i].Char.AsciiChar = static_cast<CHAR>(block.cells[i].byte);
      cells[i].Attributes = block.cells[i].attribute;
    }
    SMALL_RECT area = small_rect(block.area);
    const COORD size{static_cast<SHORT>(area.Right - area.Left + 1),
                     static_cast<SHORT>(area.Bottom - area.Top + 1)};
    WriteConsoleOutputA(output_handle_, cells.data(), size, {0, 0}, &area);
  }
}

// A run of printable ASCII in the attribute the console writes in, in the cursor's row from the
// cursor on, short of the last column, with the cursor to go right after it: what typing at the
// end of an answer gathers. The console's own write at the cursor stores it and moves the cursor
// in one call.
bool WindowsConsole::is_typed_run(const std::vector<CellBlock>& blocks) const {
  if (blocks.size() != 1 || window_ || cursor_visible_ != shown_cursor_visible_) return false;
  const Rect& area = blocks[0].area;
  if (area.top != area.bottom || area.top != shown_cursor_.row ||
      area.left != shown_cursor_.column || area.right >= buffer_size_.column - 1 ||
      cursor_ != Coord{area.right + 1, area.top})
    return false;
  return std::all_of(blocks[0].cells.begin(), blocks[0].cells.end(), [&](const Cell& cell) {
    return cell.byte >= 32 && cell.byte < 127 && cell.attribute == text_attribute_;
  });
}

void WindowsConsole::show_screen() {
  if (!screen_) return;
  const std::vector<CellBlock> blocks = take_blocks(cells_);
  if (is_typed_run(blocks)) {
    std::string text;
    for (const Cell& cell : blocks[0].cells)
      text.push_back(static_cast<char>(cell.byte));
    DWORD written = 0;
    WriteConsoleA(output_handle_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    shown_cursor_ = cursor_;
    return;
  }
  write_blocks(blocks);
  if (window_) {
    const SMALL_RECT shown = small_rect(*window_);
    SetConsoleWindowInfo(output_handle_, TRUE, &shown);
    window_.reset();
  }
  if (cursor_visible_ != shown_cursor_visible_) {
    const CONSOLE_CURSOR_INFO info{cursor_size_, cursor_visible_ ? TRUE : FALSE};
    SetConsoleCursorInfo(output_handle_, &info);
    shown_cursor_visible_ = cursor_visible_;
  }
  if (cursor_ != shown_cursor_) {
    SetConsoleCursorPosition(output_handle_, coord(cursor_));
    shown_cursor_ = cursor_;
  }
}

bool WindowsConsole::screen_took_another_size() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!screen_ || !GetConsoleScreenBufferInfo(output_handle_, &info)) return false;
  return Coord{info.dwSize.X, info.dwSize.Y} != buffer_size_ ||
         size_of(info.srWindow) != window_size_;
}

void WindowsConsole::beep() {
  // One tone at a time: a bell while one sounds adds nothing.
  if (tone_ != nullptr) {
    if (WaitForSingleObject(tone_, 0) == WAIT_TIMEOUT) return;
    CloseHandle(tone_);
  }
  tone_ = CreateThread(nullptr, 0, sound_tone, nullptr, 0, nullptr);
}

std::optional<ScreenInfo> WindowsConsole::resized_screen() {
  show_screen();  // what was told before, where it was told
  return ask_screen();
}

Transfer WindowsConsole::write_stream(const char* bytes, std::size_t count) {
  DWORD written = 0;
  const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
  if (!WriteFile(output_handle_, bytes, asked, &written, nullptr)) {
    const int error = errno_for_windows_error(GetLastError());
    if (output_error_ == 0) output_error_ = error;
    return {.stop = Stop::failed, .error = error};
  }
  return {.count = written};
}

int WindowsConsole::finish() {
  show_screen();
  return output_error_;
}

void WindowsConsole::install_control_handler() {
  if (handler_installed_) return;
  handler_installed_ = true;
  if (control.wake == nullptr) control.wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(control_handler, TRUE);
}

int WindowsConsole::take_waiting_events(KeyCode* into, int room) {
  int taken = 0;
  INPUT_RECORD events[events_per_read];
  while (taken < room && events_ != Events::none) {
    DWORD wanted = std::min<DWORD>(static_cast<DWORD>(room - taken), events_per_read);
    if (events_ == Events::unknown) {
      // Asked, so that the read below cannot block.
      DWORD waiting = 0;
      if (!GetNumberOfConsoleInputEvents(input_handle_, &waiting)) {
        keyboard_gone_ =
            Transfer{.stop = Stop::failed, .error = errno_for_windows_error(GetLastError())};
        break;
      }
      if (waiting == 0) {
        events_ = Events::none;
        break;
      }
      wanted = std::min(wanted, waiting);
    }
    // Events stay in the console while the queue has no room for what they may give.
    DWORD read = 0;
    if (!ReadConsoleInputA(input_handle_, events, wanted, &read)) {
      keyboard_gone_ =
          Transfer{.stop = Stop::failed, .error = errno_for_windows_error(GetLastError())};
      break;
    }
    // Fewer than asked for: none is left. As many: some may be, and the next read asks first.
    events_ = read < wanted ? Events::none : Events::unknown;
    for (DWORD i = 0; i < read; ++i) {
      if (events[i].EventType == WINDOW_BUFFER_SIZE_EVENT) resize_noted_ = true;
      if (events[i].EventType != KEY_EVENT) continue;  // mouse, focus, menu
      if (const std::optional<KeyCode> code =
              translate_key_event(key_event(events[i].Event.KeyEvent), composition_))
        into[taken++] = *code;
    }
  }
  return taken;
}

Transfer WindowsConsole::read_keys(KeyCode* into, int room) {
  if (input_ != Input::keyboard) return {.stop = Stop::ended};
  if (room <= 0) return {};
  install_control_handler();
  for (;;) {
    int taken = 0;
    if (control.close_requested.exchange(false)) into[taken++] = key_close;
    if (!keyboard_gone_) taken += take_waiting_events(into + taken, room - taken);
    if (taken > 0) return {.count = static_cast<std::size_t>(taken)};
    if (keyboard_gone_) return *keyboard_gone_;
    // A buffer made another size says so by an event. A window made taller or shorter does not:
    // after the program has waited a while, time enough for the user to resize it, its shape is
    // looked at too. Keys that come quickly are shown without that look.
    if (resize_noted_ || (looks_at_shape_ && screen_took_another_size())) {
      resize_noted_ = false;
      looks_at_shape_ = false;
      return {.stop = Stop::resized};
    }
    looks_at_shape_ = false;
    // Nothing is waiting: the screen is shown, then the program sleeps until an event comes. The
    // console's input handle is signalled while events wait in it; the handler's event wakes the
    // program for the close key.
    show_screen();
    const HANDLE waited[] = {input_handle_, control.wake};
    const DWORD count = control.wake != nullptr ? 2 : 1;
    const ULONGLONG slept_from = GetTickCount64();
    const DWORD woken = WaitForMultipleObjects(count, waited, FALSE, INFINITE);
    looks_at_shape_ = GetTickCount64() - slept_from >= while_to_resize_ms;
    switch (woken) {
      case WAIT_OBJECT_0:
        events_ = Events::waiting;
        break;
      case WAIT_OBJECT_0 + 1:
        break;  // the close key
      default:
        // A wait that fails would fail again at once: the keyboard is gone.
        keyboard_gone_ =
            Transfer{.stop = Stop::failed, .error = errno_for_windows_error(GetLastError())};
        break;
    }
  }
}

Transfer WindowsConsole::read_stream(char* into, std::size_t room) {
  show_screen();
  return read_some(0, into, room);
}

}  // namespace platform
