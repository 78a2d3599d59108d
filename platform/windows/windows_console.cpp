#include "platform/windows/windows_console.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/key_codes.h"
#include "platform/stream_io.h"
#include "platform/windows/windows_errors.h"

namespace platform {
namespace {

// --- What the control handler shares with the console.
//
// The system calls the handler on a thread of its own and gives it nothing but the event, so this
// record is file-static: the handler raises the flag and wakes the waiting program, nothing else.
struct ControlRecord {
  std::atomic<bool> close_requested{false};
  HANDLE wake = nullptr;  // an event the program waits on beside the keyboard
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
constexpr int events_per_read = 128;

}  // namespace

// The system ends the process once the handler has answered the close.
int on_console_control(unsigned long control_type) {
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
  if (handler_installed_) SetConsoleCtrlHandler(control_handler, FALSE);
}

void WindowsConsole::start() {
  input_handle_ = GetStdHandle(STD_INPUT_HANDLE);
  output_handle_ = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (input_handle_ != nullptr && input_handle_ != INVALID_HANDLE_VALUE &&
      GetConsoleMode(input_handle_, &mode)) {
    // The system, not the line editor, acts on Ctrl+C; left on at the end.
    SetConsoleMode(input_handle_, mode | ENABLE_PROCESSED_INPUT);
    input_ = Input::keyboard;
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  screen_ = output_handle_ != nullptr && output_handle_ != INVALID_HANDLE_VALUE &&
            GetConsoleScreenBufferInfo(output_handle_, &info);
}

void WindowsConsole::install_control_handler() {
  if (handler_installed_) return;
  handler_installed_ = true;
  if (control.wake == nullptr) control.wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(control_handler, TRUE);
}

std::optional<ScreenInfo> WindowsConsole::screen_info() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!screen_ || !GetConsoleScreenBufferInfo(output_handle_, &info)) return std::nullopt;
  return ScreenInfo{
      .size = {info.dwSize.X, info.dwSize.Y},
      .cursor = {info.dwCursorPosition.X, info.dwCursorPosition.Y},
      .window = {info.srWindow.Left, info.srWindow.Top, info.srWindow.Right, info.srWindow.Bottom},
      .attribute = info.wAttributes};
}

int WindowsConsole::write_cells(Coord at, std::string_view bytes, Attribute attribute) {
  if (!screen_) return EBADF;
  if (bytes.empty()) return 0;
  std::vector<CHAR_INFO> cells(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    cells[i].Char.AsciiChar = bytes[i];
    cells[i].Attributes = attribute;
  }
  const int count = static_cast<int>(bytes.size());
  // The console drops what falls outside the buffer.
  SMALL_RECT target = small_rect({at.column, at.row, at.column + count - 1, at.row});
  if (!WriteConsoleOutputA(output_handle_, cells.data(), {static_cast<SHORT>(count), 1}, {0, 0},
                           &target))
    return errno_for_windows_error(GetLastError());
  return 0;
}

// The console keeps no lines of its own to join: a copy of its window is by rows.
void WindowsConsole::set_row_wraps(int, bool) {}

void WindowsConsole::fill_cells(Coord start, int count, unsigned char byte, Attribute attribute) {
  if (!screen_ || count <= 0) return;
  DWORD filled = 0;
  FillConsoleOutputAttribute(output_handle_, attribute, static_cast<DWORD>(count), coord(start),
                             &filled);
  FillConsoleOutputCharacterA(output_handle_, static_cast<CHAR>(byte), static_cast<DWORD>(count),
                              coord(start), &filled);
}

void WindowsConsole::scroll_cells(Rect source, Coord destination, unsigned char fill_byte,
                                  Attribute fill_attribute) {
  if (!screen_) return;
  const SMALL_RECT from = small_rect(source);
  CHAR_INFO fill;
  fill.Char.AsciiChar = static_cast<CHAR>(fill_byte);
  fill.Attributes = fill_attribute;
  ScrollConsoleScreenBufferA(output_handle_, &from, nullptr, coord(destination), &fill);
}

int WindowsConsole::set_cursor_position(Coord cell) {
  return screen_ && SetConsoleCursorPosition(output_handle_, coord(cell)) ? 0 : EINVAL;
}

std::optional<bool> WindowsConsole::cursor_visible() {
  CONSOLE_CURSOR_INFO info;
  if (!screen_ || !GetConsoleCursorInfo(output_handle_, &info)) return std::nullopt;
  return info.bVisible != FALSE;
}

void WindowsConsole::set_cursor_visible(bool visible) {
  CONSOLE_CURSOR_INFO info;
  if (!screen_ || !GetConsoleCursorInfo(output_handle_, &info)) return;
  info.bVisible = visible ? TRUE : FALSE;
  SetConsoleCursorInfo(output_handle_, &info);
}

int WindowsConsole::set_window(Rect window) {
  const SMALL_RECT shown = small_rect(window);
  return screen_ && SetConsoleWindowInfo(output_handle_, TRUE, &shown) ? 0 : EINVAL;
}

void WindowsConsole::beep() {
  const HANDLE tone = CreateThread(nullptr, 0, sound_tone, nullptr, 0, nullptr);
  if (tone != nullptr) CloseHandle(tone);
}

// The console keeps its buffer when the window changes size: nothing has to be laid out again.
bool WindowsConsole::screen_resized() {
  return false;
}

void WindowsConsole::renew_buffer() {}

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

int WindowsConsole::output_error() {
  return output_error_;
}

Input WindowsConsole::input() {
  return input_;
}

Transfer WindowsConsole::read_keys(KeyCode* into, int room) {
  if (input_ != Input::keyboard) return {.stop = Stop::ended};
  if (keyboard_gone_) return *keyboard_gone_;
  install_control_handler();
  int taken = 0;
  if (room > 0 && control.close_requested.exchange(false)) into[taken++] = key_close;
  // Events stay in the console while the queue has no room for what they may give.
  INPUT_RECORD events[events_per_read];
  while (taken < room) {
    DWORD waiting = 0;
    if (!PeekConsoleInputA(input_handle_, events, 1, &waiting)) {
      keyboard_gone_ =
          Transfer{.stop = Stop::failed, .error = errno_for_windows_error(GetLastError())};
      break;
    }
    if (waiting == 0) break;
    DWORD read = 0;
    const DWORD wanted = static_cast<DWORD>(std::min(room - taken, events_per_read));
    if (!ReadConsoleInputA(input_handle_, events, wanted, &read)) {
      keyboard_gone_ =
          Transfer{.stop = Stop::failed, .error = errno_for_windows_error(GetLastError())};
      break;
    }
    for (DWORD i = 0; i < read; ++i) {
      if (events[i].EventType != KEY_EVENT) continue;  // mouse, focus, menu, buffer size
      if (const std::optional<KeyCode> code =
              translate_key_event(key_event(events[i].Event.KeyEvent), composition_))
        into[taken++] = *code;
    }
  }
  if (taken == 0 && keyboard_gone_) return *keyboard_gone_;
  return {.count = static_cast<std::size_t>(taken)};
}

void WindowsConsole::wait_for_keys(int timeout_ms) {
  if (input_ != Input::keyboard || keyboard_gone_) return;
  install_control_handler();
  // The console's input handle is signalled while events wait in it; the handler's event wakes the
  // program for the close key.
  const HANDLE waited[] = {input_handle_, control.wake};
  const DWORD count = control.wake != nullptr ? 2 : 1;
  WaitForMultipleObjects(count, waited, FALSE, timeout_ms < 0 ? INFINITE : timeout_ms);
}

Transfer WindowsConsole::read_stream(char* into, std::size_t room) {
  return read_some(0, into, room);
}

}  // namespace platform
